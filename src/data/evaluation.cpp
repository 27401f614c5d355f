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
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

ReadingResult ReadingResult::evaluate(std::optional<double> volume, double deadStockMt, double dens,
                                      double temp, double wcfOffset) {
    ReadingResult result;
    result.density = DensityCalculator::calculate(dens, temp);
    result.deadStockMt = deadStockMt;
    result.quantity = Quantity::of(result.density, volume, wcfOffset);
    return result;
}

ReadingResult ReadingResult::of(const Reading& reading, const Tank& tank) {
    return evaluate(reading.vol, tank.deadStockMt, reading.dens, reading.temp, reading.wcfOff);
}

std::optional<double> ReadingResult::usableMt() const {
    if (!quantity)
        return std::nullopt;
    const double usable = roundHalfUp(quantity->metricTons - deadStockMt, 3);
    return ifFinite(usable < 0 ? 0.0 : usable);
}

bool ReadingResult::belowDeadStock() const {
    return quantity && deadStockMt > 0 && quantity->metricTons < deadStockMt;
}

DipInput::DipInput(Tank tank, std::optional<std::int64_t> dip, std::optional<double> temp,
                   std::optional<double> dens, double wcfOffset)
    : tank_(std::move(tank)), dip_(dip), temp_(temp), dens_(dens), wcfOffset_(wcfOffset) {
    if (dip_)
        volume_ = tank_.volumeAt(static_cast<double>(*dip_));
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
    return dip_ && volume_.volume && result_ && result_->quantity;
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

std::optional<double> ReceiptResult::_rawMt() const {
    if (!beforeResult.quantity || !afterResult.quantity)
        return std::nullopt;
    return ifFinite(
        roundHalfUp(afterResult.quantity->metricTons - beforeResult.quantity->metricTons, 3));
}

std::optional<double> ReceiptResult::quantityMt() const {
    const auto raw = _rawMt();
    if (!raw)
        return std::nullopt;
    return roundHalfUp(*raw * _sign(), 3);
}

std::optional<double> ReceiptResult::quantityNetL() const {
    if (!beforeResult.quantity || !afterResult.quantity)
        return std::nullopt;
    return ifFinite((afterResult.quantity->netVolume - beforeResult.quantity->netVolume) * _sign());
}

double ReceiptResult::quantityObservedL() const {
    return (after.vol - before.vol) * _sign();
}

std::optional<double> ReceiptResult::differenceMt() const {
    const auto quantity = quantityMt();
    if (!quantity || !supplierMt)
        return std::nullopt;
    return ifFinite(roundHalfUp(*quantity - *supplierMt, 3));
}

std::optional<double> ReceiptResult::differencePct() const {
    const auto difference = differenceMt();
    if (!difference || *supplierMt == 0)
        return std::nullopt;
    return ifFinite(*difference / *supplierMt * 100);
}

bool ReceiptResult::directionMismatch() const {
    const auto raw = _rawMt();
    return raw && !(*raw * _sign() > 0);
}

std::optional<double> TankStock::fill() const {
    if (!tank.capacityMt || !(*tank.capacityMt > 0) || !result || !result->quantity)
        return std::nullopt;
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
