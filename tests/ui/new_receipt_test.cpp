#include "data/evaluation.h"
#include "screen_test.h"
#include "ui/screens/receipt_result_card.h"
#include "ui/widgets/labels.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// A receipt result between two dips of 850 kg/m³ at 15 °C (VCF 1, WCF 0.8489), so that the
// masses are the litres × 0.8489 / 1000.
ReceiptResult resultOf(ReceiptKind kind, double beforeL, double afterL,
                       std::optional<double> stated) {
    ReceiptResult result;
    result.kind = kind;
    result.before.vol = beforeL;
    result.after.vol = afterL;
    result.beforeResult = ReadingResult::evaluate(beforeL, 0, 850, 15, kDefaultWcfOffset);
    result.afterResult = ReadingResult::evaluate(afterL, 0, 850, 15, kDefaultWcfOffset);
    result.supplierMt = stated;
    return result;
}

// What the card shows for the stated quantity against the measured one. 703,499 L is
// 597.200 MT; the difference is measured minus stated.
TEST(ReceiptResultCardTest, TheDifferenceFromTheDocument) {
    const struct {
        const char* name;
        ReceiptKind kind;
        double beforeL;
        double afterL;
        std::optional<double> stated;
        const char* quantity;
        const char* difference; // nullptr: no party figure and no difference shown
    } cases[] = {
        {"a shortfall", ReceiptKind::receipt, 0, 703499, 600, "597.200",
         "\u22122.800 MT (-0.47 %)"},
        {"more than stated", ReceiptKind::receipt, 0, 703499, 597, "597.200",
         "+0.200 MT (+0.03 %)"},
        {"as stated", ReceiptKind::receipt, 0, 703499, 597.2, "597.200", "0.000 MT (0.00 %)"},
        {"a stated 0 has no percentage", ReceiptKind::receipt, 0, 703499, 0, "597.200",
         "+597.200 MT (\u2014)"},
        {"nothing stated", ReceiptKind::receipt, 0, 703499, std::nullopt, "597.200", nullptr},
        {"a transfer counts the fall", ReceiptKind::transfer, 703499, 0, 600, "597.200",
         "\u22122.800 MT (-0.47 %)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceiptResult result = resultOf(c.kind, c.beforeL, c.afterL, c.stated);
        ReceiptResultCard card(result, c.kind);
        EXPECT_EQ(part<BigValue>(&card, "receiptQuantity")->value(), QString::fromUtf8(c.quantity));
        EXPECT_TRUE(shown(&card, "receiptMasses"));
        EXPECT_EQ(shown(&card, "receiptDifference"), c.difference != nullptr);
        if (!c.difference)
            continue;
        EXPECT_EQ(part<LabeledValue>(&card, "receiptDifferenceValue")->valueLabel()->text(),
                  QString::fromUtf8(c.difference));
        EXPECT_EQ(part<LabeledValue>(&card, "receiptStated")->labelLabel()->text(),
                  c.kind == ReceiptKind::transfer ? QStringLiteral("Receiver")
                                                  : QStringLiteral("Supplier"));
    }
}

// Without a result the card asks for both dips and shows no figures; a result given later
// fills the same card.
TEST(ReceiptResultCardTest, UpdatesInPlace) {
    ReceiptResultCard card(std::nullopt, ReceiptKind::transfer);
    EXPECT_EQ(text(&card, "receiptResultCaption"), QStringLiteral("QUANTITY TRANSFERRED"));
    EXPECT_EQ(part<BigValue>(&card, "receiptQuantity")->value(), QStringLiteral("—"));
    EXPECT_EQ(text(&card, "receiptLitres"), QStringLiteral("Enter both dips to see the quantity."));
    EXPECT_FALSE(shown(&card, "receiptMasses"));
    EXPECT_FALSE(shown(&card, "receiptDifference"));

    card.setResult(resultOf(ReceiptKind::receipt, 100000, 703499, 600), ReceiptKind::receipt);
    EXPECT_EQ(text(&card, "receiptResultCaption"), QStringLiteral("QUANTITY RECEIVED"));
    EXPECT_EQ(text(&card, "receiptLitres"),
              QStringLiteral("603,499 L @15 °C · 603,499 L observed"));
    EXPECT_EQ(part<LabeledValue>(&card, "receiptBeforeMass")->valueLabel()->text(),
              QStringLiteral("84.890 MT"));
    EXPECT_EQ(part<LabeledValue>(&card, "receiptAfterMass")->valueLabel()->text(),
              QStringLiteral("597.200 MT"));
    EXPECT_TRUE(shown(&card, "receiptDifference"));
}

} // namespace
} // namespace korvane
