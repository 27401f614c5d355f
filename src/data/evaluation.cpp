/*
 * Turns tank readings into masses and builds the larger results on them: a dip being entered, a
 * receipt or transfer between two readings, its measuring tolerance, and a site's stock totals.
 * Readings are evaluated through ReadingResult, which passes density and temperature to
 * DensityCalculator and the resulting density with the volume to Quantity. ReceiptResult subtracts
 * two such evaluations, and ReceiptTolerance repeats that subtraction with one input shifted at a
 * time. A missing input travels as an empty optional from step to step, while the site totals
 * count it as zero.
 */
#include "data/evaluation.h"

#include "engine/rounding.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Figures derived from finite ones can still overflow: a backup may hold any number, and a
// supplier figure near zero makes any difference an infinite share of it. Such a figure is no
// result.
std::optional<double> ifFinite(double value) {
    // Rejects NaN as well as both infinities, so a caller tests one optional instead of checking
    // the number.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

ReadingResult ReadingResult::evaluate(std::optional<double> volume, double deadStockMt, double dens,
                                      double temp, double wcfOffset) {
    return withDensity(DensityCalculator::calculate(dens, temp), volume, deadStockMt, wcfOffset);
}

ReadingResult ReadingResult::withDensity(DensityResult density, std::optional<double> volume,
                                         double deadStockMt, double wcfOffset) {
    ReadingResult result;
    result.density = std::move(density);
    result.deadStockMt = deadStockMt;
    // Reads the density from `result`, since the parameter was moved from two lines above.
    result.quantity = Quantity::of(result.density, volume, wcfOffset);
    return result;
}

ReadingResult ReadingResult::of(const Reading& reading, const Tank& tank) {
    return evaluate(reading.vol, tank.deadStockMt, reading.dens, reading.temp, reading.wcfOff);
}

std::optional<double> ReadingResult::usableMt() const {
    if (!quantity)
        return std::nullopt;
    // Rounds first, then limits to zero: 12.3 MT over a dead stock of 15 gives -2.7 and so 0,
    // while a missing quantity stays absent and is not shown as 0.
    const double usable = roundHalfUp(quantity->metricTons - deadStockMt, 3);
    return ifFinite(usable < 0 ? 0.0 : usable);
}

bool ReadingResult::belowDeadStock() const {
    // A mass exactly at the dead stock is not below it, and a tank with a dead stock of 0 cannot
    // be below it.
    return quantity && deadStockMt > 0 && quantity->metricTons < deadStockMt;
}

DipInput::DipInput(Tank tank, std::optional<std::int64_t> dip, std::optional<double> temp,
                   std::optional<double> dens, double wcfOffset)
    : tank_(std::move(tank)), dip_(dip), temp_(temp), dens_(dens), wcfOffset_(wcfOffset) {
    // Works on `tank_`, because the parameter has been moved from. Without a dip `volume_` keeps
    // its default state.
    if (dip_)
        volume_ = tank_.volumeAt(static_cast<double>(*dip_));
    // The volume is not required here: density results are available before a dip is entered, only
    // without a quantity.
    if (temp_ && dens_ && *dens_ > 0)
        result_ =
            ReadingResult::evaluate(volume_.volume, tank_.deadStockMt, *dens_, *temp_, wcfOffset_);
}

std::optional<std::string> DipInput::dipError() const {
    if (volume_.error.empty())
        return std::nullopt;
    return volume_.error;
}

bool DipInput::canSave() const {
    // A present `result_` implies that temperature and density were given, so these checks cover
    // each optional that toReading() unwraps.
    return dip_ && volume_.volume && result_ && result_->quantity;
}

Reading DipInput::toReading(std::string id, const DateTime& at) const {
    Reading reading;
    reading.id = std::move(id);
    reading.tankId = tank_.id;
    reading.at = at;
    // value() throws std::bad_optional_access if an input is missing, so canSave() has to hold
    // before this call.
    reading.dip = dip_.value();
    reading.temp = temp_.value();
    reading.dens = roundHalfUp(dens_.value(), 1);
    reading.vol = volume_.volume.value();
    reading.wcfOff = wcfOffset_;
    reading.createdAt = Clock::now();
    return reading;
}

ReceiptResult ReceiptResult::of(const Receipt& receipt, const Tank& tank, const Reading& before,
                                const Reading& after) {
    ReceiptResult result;
    result.kind = receipt.kind;
    result.before = before;
    result.after = after;
    result.beforeResult = ReadingResult::of(before, tank);
    result.afterResult = ReadingResult::of(after, tank);
    result.supplierMt = receipt.supplierMt;
    return result;
}

std::optional<double> ReceiptResult::rawMt() const {
    if (!beforeResult.quantity || !afterResult.quantity)
        return std::nullopt;
    // Keeps the physical sign: a tank going from 120.5 to 100.25 MT gives -20.25, for a receipt as
    // well as a transfer.
    return ifFinite(
        roundHalfUp(afterResult.quantity->metricTons - beforeResult.quantity->metricTons, 3));
}

std::optional<double> ReceiptResult::quantityMt() const {
    const auto raw = rawMt();
    if (!raw)
        return std::nullopt;
    // The sign turns the expected direction positive: a transfer with a raw change of -20.25 MT
    // yields 20.25.
    return roundHalfUp(*raw * sign(), 3);
}

std::optional<double> ReceiptResult::quantityNetL() const {
    if (!beforeResult.quantity || !afterResult.quantity)
        return std::nullopt;
    return ifFinite((afterResult.quantity->netVolume - beforeResult.quantity->netVolume) * sign());
}

double ReceiptResult::quantityObservedL() const {
    // Uses the stored volumes directly, so it gives a figure even when either reading has no
    // quantity.
    return (after.vol - before.vol) * sign();
}

std::optional<double> ReceiptResult::differenceMt() const {
    const auto quantity = quantityMt();
    if (!quantity || !supplierMt)
        return std::nullopt;
    return ifFinite(roundHalfUp(*quantity - *supplierMt, 3));
}

std::optional<double> ReceiptResult::differencePct() const {
    const auto difference = differenceMt();
    // A present difference implies a present `supplierMt`, which makes the dereference valid. Zero
    // is excluded as it would be the divisor.
    if (!difference || *supplierMt == 0)
        return std::nullopt;
    // Relative to the document, not the measurement: 20.25 measured against 20 gives 0.25 MT, or
    // 1.25 %.
    return ifFinite(*difference / *supplierMt * 100);
}

bool ReceiptResult::directionMismatch() const {
    const auto raw = rawMt();
    // Without a raw change this is false, so an unevaluated receipt is not reported as moving the
    // wrong way.
    return raw && !(*raw * sign() > 0);
}

namespace {

// The reading with one input moved by `step` (in its error's units and sign); absent when the
// chart cannot give the volume of a moved dip.
std::optional<Reading> moved(const Reading& reading, const Tank& tank,
                             ReceiptTolerance::Input input, double step) {
    Reading copy = reading;
    switch (input) {
    case ReceiptTolerance::Input::dip: {
        // The chart's slope at the dip: its litres over the millimetre moved, laid on the
        // volume the reading keeps.
        const DipVolume at = tank.volumeAt(static_cast<double>(reading.dip));
        const DipVolume to = tank.volumeAt(static_cast<double>(reading.dip) + step);
        if (!at.volume || !to.volume)
            return std::nullopt;
        // The dip is a whole number of millimetres, so `step` must be whole too; a fraction would
        // be cut off here but still count in the chart lookup above.
        copy.dip = reading.dip + static_cast<std::int64_t>(step);
        // Only the chart's difference is applied: with 50000 L at the dip, 50040 L one millimetre
        // up and 50010 L stored, the moved volume is 50050 L. Any gap between stored and chart
        // volume therefore does not enter the tolerance.
        copy.vol = reading.vol + (*to.volume - *at.volume);
        break;
    }
    case ReceiptTolerance::Input::temperature:
        copy.temp = reading.temp + step;
        break;
    case ReceiptTolerance::Input::density:
        copy.dens = reading.dens + step;
        break;
    }
    return copy;
}

double errorOf(ReceiptTolerance::Input input) {
    switch (input) {
    case ReceiptTolerance::Input::dip:
        return static_cast<double>(kDipErrorMm);
    case ReceiptTolerance::Input::temperature:
        return kTempErrorC;
    case ReceiptTolerance::Input::density:
        return kDensityErrorKgM3;
    }
    return 0;
}

} // namespace

ReceiptTolerance ReceiptTolerance::of(const Receipt& receipt, const Tank& tank,
                                      const Reading& before, const Reading& after) {
    ReceiptTolerance tolerance;
    // The unshifted quantity is the base that each shifted evaluation is compared with; without it
    // there are no terms at all.
    const std::optional<double> quantity =
        ReceiptResult::of(receipt, tank, before, after).quantityMt();
    if (!quantity)
        return tolerance;
    bool complete = true;
    double sumOfSquares = 0;
    // The nesting of these loops fixes the order of `terms` that the header promises.
    for (const bool atAfter : {false, true}) {
        for (const Input input : {Input::dip, Input::temperature, Input::density}) {
            std::optional<double> change;
            for (const double sign : {1.0, -1.0}) {
                const Reading& reading = atAfter ? after : before;
                const std::optional<Reading> other =
                    moved(reading, tank, input, sign * errorOf(input));
                // One side is enough: at an end of the chart the dip can still be moved the other
                // way.
                if (!other)
                    continue;
                const std::optional<double> q =
                    (atAfter ? ReceiptResult::of(receipt, tank, before, *other)
                             : ReceiptResult::of(receipt, tank, *other, after))
                        .quantityMt();
                // Changes of +0.040 and -0.038 MT give a term of 0.040.
                if (q)
                    change = std::max(change.value_or(0.0), std::fabs(*q - *quantity));
            }
            if (!change) {
                // A missing term withholds the total, which would otherwise come out too small,
                // but the remaining terms are still collected.
                complete = false;
                continue;
            }
            tolerance.terms.push_back({input, atAfter, *change});
            sumOfSquares += *change * *change;
        }
    }
    if (complete)
        tolerance.mt = ifFinite(roundHalfUp(std::sqrt(sumOfSquares), 3));
    return tolerance;
}

ReceiptTolerance ReceiptTolerance::of(const ReceiptResult& result, const Tank& tank) {
    // Kind and document quantity are the only receipt fields that ReceiptResult::of reads, so this
    // partial receipt gives the same evaluation.
    Receipt receipt;
    receipt.kind = result.kind;
    receipt.supplierMt = result.supplierMt;
    return of(receipt, tank, result.before, result.after);
}

bool ReceiptTolerance::within(double differenceMt) const {
    // Both figures have 3 decimals; compared in thousandths so that a difference shown equal to
    // the tolerance is within it.
    return mt && std::llround(std::fabs(differenceMt) * 1000) <= std::llround(*mt * 1000);
}

std::optional<double> TankStock::fill() const {
    if (!tank.capacityMt || !(*tank.capacityMt > 0) || !result || !result->quantity)
        return std::nullopt;
    // An overfull tank shows as full: 120 MT in a capacity of 100 gives 1.
    return std::clamp(result->quantity->metricTons / *tank.capacityMt, 0.0, 1.0);
}

double PlantStock::totalMt() const {
    double total = 0;
    for (const auto& s : stocks)
        if (s.result && s.result->quantity)
            total += s.result->quantity->metricTons;
    return total;
}

double PlantStock::usableMt() const {
    double total = 0;
    for (const auto& s : stocks)
        if (s.result)
            total += s.result->usableMt().value_or(0.0);
    return total;
}

double PlantStock::deadMt() const {
    double total = 0;
    for (const auto& s : stocks)
        if (s.reading)
            total += s.tank.deadStockMt;
    return total;
}

bool PlantStock::hasAnyReading() const {
    return std::any_of(stocks.begin(), stocks.end(),
                       [](const TankStock& s) { return s.reading.has_value(); });
}

} // namespace korvane
