#include "data/evaluation.h"
#include "support/records.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane {
namespace {

Tank tankWithChart(double deadStockMt = 0, std::optional<double> capacityMt = std::nullopt) {
    Tank tank = records::tank("t1", "p1", "T1", records::straightChart(3, 1000, 20000));
    tank.deadStockMt = deadStockMt;
    tank.capacityMt = capacityMt;
    return tank;
}

// A reading whose quantity is close to `mt` metric tons: 850.0 kg/m³ at 15 °C gives VCF 1 and
// WCF 0.8489, so the volume sets the mass.
Reading readingOfMass(double mt, std::string id = "r") {
    return records::reading(std::move(id), "t1", DateTime::local(2024, 3, 5, 8),
                            std::round(mt * 1000 / 0.8489));
}

TEST(DipInput, ConvertsTheDipAndDecidesWhetherItCanBeSaved) {
    const Tank noChart = records::tank("bare");
    const DipInput bare(noChart, 500, 15.0, 850.0, 0.0011);
    EXPECT_EQ(bare.dipError(), "No calibration chart for this tank.");
    EXPECT_FALSE(bare.volume());
    ASSERT_TRUE(bare.result()); // the density part is still shown
    EXPECT_EQ(bare.result()->density.density15, 850.0);
    EXPECT_FALSE(bare.result()->quantity);
    EXPECT_FALSE(bare.canSave());

    const DipInput good(tankWithChart(), 500, 15.0, 850.0, 0.0011);
    EXPECT_FALSE(good.dipError());
    EXPECT_EQ(good.volume(), 10000.0);
    EXPECT_TRUE(good.canSave());

    EXPECT_FALSE(DipInput(tankWithChart(), 500, 15.0, 0.0, 0.0011).result()); // density 0
    EXPECT_FALSE(DipInput(tankWithChart(), 500, std::nullopt, 850.0, 0.0011).result());
    EXPECT_FALSE(DipInput(tankWithChart(), std::nullopt, 15.0, 850.0, 0.0011).canSave());

    const DipInput outside(tankWithChart(), 2500, 15.0, 850.0, 0.0011);
    EXPECT_EQ(outside.dipError(), "Dip 2500 mm is outside the chart (0\u20132000 mm).");
    EXPECT_FALSE(outside.canSave());

    const DipInput outOfRange(tankWithChart(), 500, 15.0, 700.0, 0.0011);
    ASSERT_TRUE(outOfRange.result());
    EXPECT_FALSE(outOfRange.result()->quantity);
    EXPECT_FALSE(outOfRange.result()->density.warnings.empty());
    EXPECT_FALSE(outOfRange.canSave());
}

TEST(ReadingResult, UsesTheReadingsOwnWcfOffsetAndDeadStock) {
    Reading reading = readingOfMass(10);
    reading.wcfOff = 0.0;
    const auto result = ReadingResult::of(reading, tankWithChart());
    ASSERT_TRUE(result.quantity);
    EXPECT_EQ(result.quantity->wcf, 0.85);

    const struct {
        double deadStock, mass;
        double usable;
        bool below;
    } cases[] = {{5.0, 4.2, 0.0, true}, {0.0, 4.2, 4.2, false}, {1.0, 4.2, 3.2, false}};
    for (const auto& c : cases) {
        ReadingResult r;
        r.quantity = QuantityResult{0, 0, c.mass};
        r.deadStockMt = c.deadStock;
        EXPECT_EQ(r.usableMt(), c.usable) << c.deadStock;
        EXPECT_EQ(r.belowDeadStock(), c.below) << c.deadStock;
    }
    EXPECT_FALSE(ReadingResult{}.usableMt());
}

ReceiptResult receiptOf(ReceiptKind kind, double beforeMt, double afterMt,
                        std::optional<double> document) {
    ReceiptResult result;
    result.kind = kind;
    result.before.vol = 1000;
    result.after.vol = 3000;
    result.beforeResult.quantity = QuantityResult{8000, 0.85, beforeMt};
    result.afterResult.quantity = QuantityResult{30000, 0.85, afterMt};
    result.supplierMt = document;
    return result;
}

TEST(ReceiptResult, QuantitiesDifferencesAndDirection) {
    const auto receipt = receiptOf(ReceiptKind::receipt, 10.0, 25.5, 15.6);
    EXPECT_EQ(receipt.quantityMt(), 15.5);
    EXPECT_FALSE(receipt.directionMismatch());
    EXPECT_EQ(receipt.differenceMt(), -0.1);
    EXPECT_NEAR(*receipt.differencePct(), -0.641, 0.001);
    EXPECT_EQ(receipt.quantityNetL(), 22000);
    EXPECT_EQ(receipt.quantityObservedL(), 2000);

    const auto transfer = receiptOf(ReceiptKind::transfer, 25.5, 10.0, std::nullopt);
    EXPECT_EQ(transfer.quantityMt(), 15.5);
    EXPECT_FALSE(transfer.directionMismatch());
    EXPECT_FALSE(transfer.differenceMt());

    const auto wrongWay = receiptOf(ReceiptKind::receipt, 25.5, 10.0, 15.5);
    EXPECT_EQ(wrongWay.quantityMt(), -15.5);
    EXPECT_TRUE(wrongWay.directionMismatch());
    EXPECT_TRUE(receiptOf(ReceiptKind::receipt, 10.0, 10.0, 1.0).directionMismatch()); // zero
    EXPECT_FALSE(receiptOf(ReceiptKind::receipt, 10.0, 11.0, 0.0).differencePct());

    auto incomplete = receiptOf(ReceiptKind::receipt, 10.0, 25.5, 15.6);
    incomplete.afterResult.quantity.reset();
    EXPECT_FALSE(incomplete.quantityMt());
    EXPECT_FALSE(incomplete.quantityNetL());
    EXPECT_FALSE(incomplete.differenceMt());
    EXPECT_FALSE(incomplete.differencePct());
    EXPECT_FALSE(incomplete.directionMismatch());
    EXPECT_EQ(incomplete.quantityObservedL(), 2000);
}

// Any number may come from a backup, and a supplier figure near zero makes any difference an
// infinite share of it: a figure that overflows is absent, never infinite.
TEST(ReceiptResult, FiguresThatWouldOverflowAreAbsent) {
    const auto tiny = receiptOf(ReceiptKind::receipt, 10.0, 25.5, 1e-320);
    EXPECT_EQ(tiny.differenceMt(), 15.5);
    EXPECT_FALSE(tiny.differencePct());

    const double huge = 1.7e308;
    const auto apart = receiptOf(ReceiptKind::receipt, -huge, huge, 1.0);
    EXPECT_FALSE(apart.quantityMt());
    EXPECT_FALSE(apart.differenceMt());
    EXPECT_FALSE(apart.directionMismatch());
    auto netApart = apart;
    netApart.beforeResult.quantity->netVolume = -huge;
    netApart.afterResult.quantity->netVolume = huge;
    EXPECT_FALSE(netApart.quantityNetL());

    ReadingResult deadStock;
    deadStock.quantity = QuantityResult{0, 0, huge};
    deadStock.deadStockMt = -huge;
    EXPECT_FALSE(deadStock.usableMt());

    // A reading whose volume is too large has no quantity, and says so.
    Reading reading = readingOfMass(10);
    reading.temp = -10;
    reading.vol = 1.7976931348623157e308;
    const ReadingResult result = ReadingResult::of(reading, tankWithChart());
    EXPECT_FALSE(result.quantity);
    EXPECT_EQ(result.density.warnings.back(), kVolumeTooLarge);
}

TEST(PlantStock, FillAndTotals) {
    TankStock full;
    full.tank = tankWithChart(2.0, 50.0);
    full.reading = readingOfMass(60);
    full.result = ReadingResult::of(*full.reading, full.tank);
    EXPECT_EQ(full.fill(), 1.0);

    TankStock noCapacity = full;
    noCapacity.tank.capacityMt.reset();
    EXPECT_FALSE(noCapacity.fill());

    TankStock empty;
    empty.tank = tankWithChart(3.0);

    const PlantStock none{{empty, empty}};
    EXPECT_EQ(none.totalMt(), 0);
    EXPECT_EQ(none.usableMt(), 0);
    EXPECT_EQ(none.deadMt(), 0); // dead stock counts only for tanks with a reading
    EXPECT_FALSE(none.hasAnyReading());

    const PlantStock some{{full, empty, noCapacity}};
    const double mass = full.result->quantity->metricTons;
    EXPECT_EQ(some.totalMt(), mass + mass);
    EXPECT_EQ(some.deadMt(), 4.0);
    EXPECT_EQ(some.usableMt(), *full.result->usableMt() * 2);
    EXPECT_TRUE(some.hasAnyReading());
}

} // namespace
} // namespace korvane
