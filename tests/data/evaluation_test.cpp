#include "data/evaluation.h"
#include "support/records.h"

#include <cmath>
#include <gtest/gtest.h>
#include <tuple>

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

// A receipt worked out by hand. The chart rises 100 L per mm (0 → 200,000 L over 2,000 mm);
// before 500 mm (50,000 L), after 1,500 mm (150,000 L), both 950.0 kg/m³ at 15 °C, where Table
// 53B gives the observed density and Table 54B a VCF of 1: WCF 0.9500 − 0.0011 = 0.9489, masses
// 47.445 and 142.335 MT, quantity 94.890 MT.
//  - dip ±1 mm = ±100 L: 50,100 × 0.9489 / 1000 = 47.540 (49,900: 47.350), 150,100: 142.430
//    (149,900: 142.240): 0.095 MT at each reading;
//  - density ±0.5: WCF 0.9494 (0.9484): 47.470 (47.420), 142.410 (142.260): 0.025 before,
//    0.075 after;
//  - temperature 15.25 °C: α = 186.9696 / 950² + 0.4862 / 950 = 7.1896e-4 per °C, VCF =
//    exp(−α·0.25·(1 + 0.8·α·0.25)) = 0.99982 → 0.9998, ρ15 = 950 / 0.99982 = 950.17 → 950.2,
//    WCF 0.9491: 49,990 L → 47.446, 149,970 L → 142.337; 14.75 °C: VCF 1.0002, ρ15 949.8, WCF
//    0.9487: 50,010 L → 47.444, 150,030 L → 142.333: 0.001 before, 0.002 after.
// √(2 × 0.095² + 0.025² + 0.075² + 0.001² + 0.002²) = √0.024305 = 0.1559 → 0.156 MT.
TEST(ReceiptTolerance, CombinesEachMeasurementsErrorAsARootSumOfSquares) {
    const Tank tank = records::tank("t1", "p1", "T1", records::straightChart(3, 1000, 100000));
    Reading before = records::reading("b", "t1", DateTime::local(2024, 3, 5, 8), 50000, 950);
    before.dip = 500;
    Reading after = records::reading("a", "t1", DateTime::local(2024, 3, 5, 11), 150000, 950);
    after.dip = 1500;
    const Receipt receipt = records::receipt("c", "p1", "t1", "b", "a");
    ASSERT_EQ(ReceiptResult::of(receipt, tank, before, after).quantityMt(), 94.890);

    const ReceiptTolerance tolerance = ReceiptTolerance::of(receipt, tank, before, after);
    using Input = ReceiptTolerance::Input;
    const std::tuple<Input, bool, double> expected[] = {
        {Input::dip, false, 0.095},        {Input::temperature, false, 0.001},
        {Input::density, false, 0.025},    {Input::dip, true, 0.095},
        {Input::temperature, true, 0.002}, {Input::density, true, 0.075},
    };
    ASSERT_EQ(tolerance.terms.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tolerance.terms[i].input, std::get<0>(expected[i]));
        EXPECT_EQ(tolerance.terms[i].after, std::get<1>(expected[i]));
        EXPECT_NEAR(tolerance.terms[i].mt, std::get<2>(expected[i]), 1e-9);
    }
    EXPECT_EQ(tolerance.mt, 0.156);
    EXPECT_TRUE(tolerance.within(-0.156)); // shown equal: within
    EXPECT_FALSE(tolerance.within(0.157));

    // At the chart's top the dip can only be read one way lower: that side alone counts.
    Reading full = after;
    full.dip = 2000;
    full.vol = 200000;
    const ReceiptTolerance top = ReceiptTolerance::of(receipt, tank, before, full);
    ASSERT_TRUE(top.mt);
    EXPECT_NEAR(top.terms[3].mt, 0.095, 1e-9);

    // Without a chart the dip's error is not known, and so neither is the tolerance.
    EXPECT_FALSE(ReceiptTolerance::of(receipt, records::tank("t1"), before, after).mt);
    EXPECT_FALSE(ReceiptTolerance().within(0));
}

} // namespace
} // namespace korvane
