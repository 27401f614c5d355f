#pragma once

#include "data/models.h"
#include "engine/calculator.h"
#include "engine/quantity.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The evaluation of one reading against its tank: density at 15 °C, VCF, quantity and the mass
// above dead stock. Computed on demand, never stored.
struct ReadingResult {
    DensityResult density;
    // Absent without a full density result or a volume, or when it would not be finite.
    std::optional<QuantityResult> quantity;
    double deadStockMt = 0;

    static ReadingResult evaluate(std::optional<double> volume, double deadStockMt, double dens,
                                  double temp, double wcfOffset);
    // The same from a density result already worked out for the reading's density and
    // temperature (by code that meets the same pair many times).
    static ReadingResult withDensity(DensityResult density, std::optional<double> volume,
                                     double deadStockMt, double wcfOffset);
    // With the WCF offset stored in the reading, not the plant's present one.
    static ReadingResult of(const Reading& reading, const Tank& tank);

    // The mass above dead stock, never negative; absent without a quantity.
    std::optional<double> usableMt() const;
    bool belowDeadStock() const;
};

// A dip being entered: converts the dip through the tank's chart and evaluates what is there so
// far, and decides whether it can be saved.
class DipInput {
public:
    DipInput(Tank tank, std::optional<std::int64_t> dip, std::optional<double> temp,
             std::optional<double> dens, double wcfOffset);

    const Tank& tank() const { return tank_; }
    std::optional<std::int64_t> dip() const { return dip_; }
    std::optional<double> temp() const { return temp_; }
    std::optional<double> dens() const { return dens_; }
    double wcfOffset() const { return wcfOffset_; }

    std::optional<double> volume() const { return volume_.volume; }
    // Why the dip gives no volume; absent when it does or when there is no dip.
    std::optional<std::string> dipError() const;
    // Present with temperature and a density above 0, even without a volume.
    const std::optional<ReadingResult>& result() const { return result_; }
    bool canSave() const;
    // The reading to store for an input that canSave(), taken at `at`: its dip and temperature,
    // the density rounded half-up to 1 decimal, the chart volume and the WCF offset it was read
    // with, created now.
    Reading toReading(std::string id, const DateTime& at) const;

private:
    Tank tank_;
    std::optional<std::int64_t> dip_;
    std::optional<double> temp_;
    std::optional<double> dens_;
    double wcfOffset_;
    DipVolume volume_;
    std::optional<ReadingResult> result_;
};

// A receipt (oil in) or transfer (oil out) measured by the readings before and after, compared
// with the document. Quantities count positive in the expected direction.
struct ReceiptResult {
    ReceiptKind kind = ReceiptKind::receipt;
    Reading before;
    Reading after;
    ReadingResult beforeResult;
    ReadingResult afterResult;
    std::optional<double> supplierMt;

    static ReceiptResult of(const Receipt& receipt, const Tank& tank, const Reading& before,
                            const Reading& after);

    std::optional<double> quantityMt() const;
    std::optional<double> quantityNetL() const;
    double quantityObservedL() const;
    // Measured minus document.
    std::optional<double> differenceMt() const;
    std::optional<double> differencePct() const;
    // The mass did not move the expected way (zero included).
    bool directionMismatch() const;

    int sign() const { return kind == ReceiptKind::transfer ? -1 : 1; }
    std::optional<double> rawMt() const;
};

// What the measurements themselves allow a receipt's quantity to be off by. Each reading
// carries three errors of its own: the dip read to ±kDipErrorMm (worth the chart's litres over
// that millimetre at the dip), the thermometer to ±kTempErrorC (one table row) and the
// hydrometer to ±kDensityErrorKgM3. The six are independent, so they combine as the root of
// the sum of their squares. Each term is the change of the quantity when that one input is moved
// by its error and the receipt is evaluated again exactly as ReceiptResult does (the larger of
// the changes up and down, where either side can be evaluated).
inline constexpr std::int64_t kDipErrorMm = 1;
inline constexpr double kTempErrorC = 0.25;
inline constexpr double kDensityErrorKgM3 = 0.5;

struct ReceiptTolerance {
    enum class Input { dip, temperature, density };
    struct Term {
        Input input;
        bool after; // at the after reading; else at the before reading
        double mt;  // the change of the quantity, MT
    };

    std::vector<Term> terms; // before dip, temperature, density, then the same after
    // The root sum of squares to 3 decimals; absent when the quantity is, or when some input
    // cannot be moved either way (no chart at the dip, a dip at both chart ends).
    std::optional<double> mt;

    static ReceiptTolerance of(const Receipt& receipt, const Tank& tank, const Reading& before,
                               const Reading& after);
    // The same for a result worked out already (a receipt still being entered).
    static ReceiptTolerance of(const ReceiptResult& result, const Tank& tank);
    // Whether a difference lies within the tolerance (false without one).
    bool within(double differenceMt) const;
};

// The stock of one tank on one day.
struct TankStock {
    Tank tank;
    std::optional<Reading> reading;      // the reading in force on the day
    std::optional<ReadingResult> result; // its evaluation
    bool carriedForward = false;         // the reading is from an earlier day

    // Mass over capacity, limited to 0…1; absent without a capacity above 0 or a quantity.
    std::optional<double> fill() const;
};

// The stock of the site on one day, one entry per active tank. Totals are plain sums.
struct PlantStock {
    std::vector<TankStock> stocks;

    double totalMt() const;
    double usableMt() const;
    // Dead stock of the tanks that have a reading.
    double deadMt() const;
    bool hasAnyReading() const;
};

} // namespace korvane
