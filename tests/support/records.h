#pragma once

// The records that tests and benchmarks build again and again, made in one call, and how a test
// failure prints a record. A test that needs a field the builders leave at its default sets it
// on the result, so that each case shows only what matters to it.

#include "data/json.h"
#include "data/models.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace korvane {

namespace records {

// A site with a company name; everything else as a new site has it.
inline Plant plant(std::string id = "p1", std::string name = "Acme") {
    Plant plant;
    plant.id = std::move(id);
    plant.name = std::move(name);
    return plant;
}

// A chart of `rows` rows from 0 mm, `step` mm apart, each row `litres` more than the one below.
inline ChartData straightChart(int rows, double step, double litres) {
    ChartData chart;
    for (int i = 0; i < rows; ++i)
        chart.points.push_back({step * i, litres * i});
    return chart;
}

// A tank of the site `plantId`, with `chart` when one is given.
inline Tank tank(std::string id, std::string plantId = "p1", std::string name = {},
                 std::optional<ChartData> chart = std::nullopt) {
    Tank tank;
    tank.id = std::move(id);
    tank.plantId = std::move(plantId);
    tank.name = std::move(name);
    tank.chart = std::move(chart);
    return tank;
}

// A dip of tank `tankId` at `at`: `vol` litres of `dens` kg/m³ at `temp` °C. At 15 °C and
// 850 kg/m³ the VCF is 1 and, with the default offset, the WCF 0.8489: the volume is the net
// volume and V × 0.8489 / 1000 the mass in metric tons.
inline Reading reading(std::string id, std::string tankId, DateTime at, double vol = 10000,
                       double dens = 850, double temp = 15) {
    Reading reading;
    reading.id = std::move(id);
    reading.tankId = std::move(tankId);
    reading.at = at;
    reading.temp = temp;
    reading.dens = dens;
    reading.vol = vol;
    return reading;
}

// A receipt (or transfer) into tank `tankId` of site `plantId`, between the readings with the
// ids `before` and `after`.
inline Receipt receipt(std::string id, std::string plantId, std::string tankId, std::string before,
                       std::string after, ReceiptKind kind = ReceiptKind::receipt) {
    Receipt receipt;
    receipt.id = std::move(id);
    receipt.plantId = std::move(plantId);
    receipt.tankId = std::move(tankId);
    receipt.before = std::move(before);
    receipt.after = std::move(after);
    receipt.kind = kind;
    return receipt;
}

// The stored JSON text of a record: what a failed comparison prints, so that the field that
// differs can be read off.
template <class Record>
std::string jsonText(const Record& record) {
    try {
        JsonWriter out;
        record.toJson(out);
        return out.take();
    } catch (const DataError& error) {
        return std::string("(no JSON form: ") + error.what() + ")";
    }
}

} // namespace records

// Found by GoogleTest through the records' namespace. A test file that compares records includes
// this header: the printer GoogleTest builds for a type must be the same in every file of a
// program.
inline void PrintTo(const Plant& record, std::ostream* out) {
    *out << records::jsonText(record);
}
inline void PrintTo(const ChartData& record, std::ostream* out) {
    *out << records::jsonText(record);
}
inline void PrintTo(const Tank& record, std::ostream* out) {
    *out << records::jsonText(record);
}
inline void PrintTo(const Reading& record, std::ostream* out) {
    *out << records::jsonText(record);
}
inline void PrintTo(const Receipt& record, std::ostream* out) {
    *out << records::jsonText(record);
}
inline void PrintTo(const AppSettings& record, std::ostream* out) {
    *out << records::jsonText(record);
}

} // namespace korvane
