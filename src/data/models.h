#pragma once

#include "data/date_time.h"
#include "data/seam.h"
#include "engine/quantity.h"
#include "engine/tank_chart.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace korvane {

class JsonWriter;

// Records of the system and their JSON form. The JSON forms are an external format (the stored
// collections and backup files): keys, key order and defaults are fixed. Every fromJson raises
// DataError for a value of the wrong JSON type or a missing id.
//
// Records are equal when every field is: figures compare exactly, since a record read back from
// its JSON (or a backup) has to be the very one that was written, not one close to it.

enum class DensityUnit { kgM3, gCm3 };
enum class ReceiptKind { receipt, transfer };

std::string_view densityUnitName(DensityUnit unit);
std::string_view receiptKindName(ReceiptKind kind);

inline constexpr std::string_view kDefaultReceiptTitle = "RECEIPT REPORT";

struct Plant {
    std::string id;
    std::string name; // company or organisation
    std::string site;
    std::string address; // printed on reports
    double wcfOffset = kDefaultWcfOffset;
    std::string receiptTitle{kDefaultReceiptTitle};

    // The label for page headers: site and company, or whichever of them there is.
    std::string headerLabel() const;

    void toJson(JsonWriter& out) const;
    static Plant fromJson(const simdjson::dom::element& json);

    bool operator==(const Plant&) const = default;
};

struct ChartData {
    std::vector<ChartPoint> points; // dips ascending
    std::vector<double> fraction;   // litres for 1 … 9 mm above a main-table row
    std::optional<double> fractionThresholdMm;
    std::string sourceName;
    DateTime importedAt = Clock::now();

    TankChart toTankChart() const;
    // Only for charts with at least one point.
    double minVolume() const { return points.front().volume; }
    double maxVolume() const { return points.back().volume; }
    // The median dip step (the upper middle one for an even count); 0 with fewer than two points.
    double typicalStep() const;

    void toJson(JsonWriter& out) const;
    static ChartData fromJson(const simdjson::dom::element& json);

    bool operator==(const ChartData&) const = default;
};

struct Tank {
    std::string id;
    std::string plantId;
    std::string name;
    std::optional<double> capacityMt;
    double deadStockMt = 0;
    std::int64_t sortOrder = 0;
    std::optional<ChartData> chart;

    // Absent when the tank has no chart.
    std::optional<TankChart> tankChart() const;
    // "No calibration chart for this tank." without a usable chart, or the chart's refusal.
    DipVolume volumeAt(double dip) const;

    void toJson(JsonWriter& out) const;
    static Tank fromJson(const simdjson::dom::element& json);

    bool operator==(const Tank&) const = default;
};

inline constexpr std::string_view kTagReceiptBefore = "receipt-before";
inline constexpr std::string_view kTagReceiptAfter = "receipt-after";

struct ReadingVersion;

// The earlier versions of a reading, oldest first. Few readings are ever corrected, and a large
// site holds some hundred thousand of them: an empty list costs one pointer. Copies are deep.
class ReadingVersions {
public:
    ReadingVersions() noexcept;
    ~ReadingVersions();
    ReadingVersions(const ReadingVersions& other);
    ReadingVersions(ReadingVersions&& other) noexcept;
    ReadingVersions& operator=(const ReadingVersions& other);
    ReadingVersions& operator=(ReadingVersions&& other) noexcept;

    bool empty() const { return !list_; }
    std::size_t size() const;
    std::span<const ReadingVersion> all() const;
    const ReadingVersion& back() const;
    void push_back(ReadingVersion version);

    bool operator==(const ReadingVersions& other) const;

private:
    std::unique_ptr<std::vector<ReadingVersion>> list_; // never an empty vector
};

struct Reading {
    std::string id;
    std::string tankId;
    DateTime at = DateTime::local(2000, 1, 1);
    std::int64_t dip = 0; // mm
    double temp = 0;      // °C as entered
    double dens = 0;      // kg/m³, 1 decimal
    double vol = 0;       // litres from the chart at that dip
    double wcfOff = kDefaultWcfOffset;
    DateTime createdAt = Clock::now();
    std::optional<DateTime> editedAt;
    std::string editReason;
    std::string tag; // "", kTagReceiptBefore or kTagReceiptAfter
    // What the reading held before each of its corrections and, for a deleted reading, last the
    // state it was deleted in. Only the store adds to it; nothing ever changes or removes one.
    ReadingVersions versions;

    // How many times the reading was corrected, as far as is known: its kept versions, and one
    // more when its oldest known state was itself a correction (one made before versions were
    // kept).
    std::size_t corrections() const;
    // A deleted reading keeps its place in the store's deleted readings only.
    bool deleted() const;

    // "versions" is written only when there are some, so that a reading without them has the
    // same form as ever.
    void toJson(JsonWriter& out) const;
    // The same without "versions", which the store keeps apart from the readings in force.
    void toJsonWithoutVersions(JsonWriter& out) const;
    static Reading fromJson(const simdjson::dom::element& json);

    bool operator==(const Reading&) const = default;
};

// One earlier state of a reading: the reading with all its fields as it was (without versions of
// its own), when it stopped being in force and the reason given. In JSON, the reading's keys
// followed by "replaced", "replaceReason" and "deleted".
struct ReadingVersion {
    Reading reading;
    DateTime replacedAt; // when a correction replaced it, or it was deleted
    std::string reason;  // the reason given for that
    bool deleted = false;

    void toJson(JsonWriter& out) const;
    static ReadingVersion fromJson(const simdjson::dom::element& json);

    bool operator==(const ReadingVersion&) const = default;
};

struct Receipt {
    std::string id;
    std::string plantId;
    std::string tankId;
    std::string before; // Reading.id of the dip before
    std::string after;  // Reading.id of the dip after
    ReceiptKind kind = ReceiptKind::receipt;
    std::string supplier; // or receiver, for a transfer
    std::string carrier;
    std::string reference;
    std::string formNo;
    std::optional<double> supplierMt; // the document's quantity
    std::string note;
    DateTime createdAt = Clock::now();

    // "Receiver" for a transfer, "Supplier" for a receipt.
    std::string_view partyLabel() const;

    void toJson(JsonWriter& out) const;
    static Receipt fromJson(const simdjson::dom::element& json);

    bool operator==(const Receipt&) const = default;
};

struct AppSettings {
    bool setupDone = false;
    std::string themeMode = "system"; // "light", "dark" or "system"
    DensityUnit densityUnit = DensityUnit::kgM3;
    std::optional<std::string> activePlantId;
    std::optional<DateTime> lastBackupAt;

    void toJson(JsonWriter& out) const;
    static AppSettings fromJson(const simdjson::dom::element& json);

    bool operator==(const AppSettings&) const = default;
};

// A new identifier: the present time in microseconds in base 36, then a random number below
// 2^20 in base 36.
std::string newId();
// The random source of newId: the system's, unless a test replaces it.
Seam<std::uint32_t()>& idRandomSeam();

// The form number that follows `formNo` ("FD/0099" → "FD/0100"); empty when it has no digits or
// its last run of digits, or that number plus one, does not fit in a signed 64-bit number.
std::string nextFormNo(std::string_view formNo);

} // namespace korvane
