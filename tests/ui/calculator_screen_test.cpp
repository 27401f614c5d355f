/*
 * Types into the calculator screen's named fields and reads its labels, cards and warning boxes
 * back as text. The fixture gives each test a fresh in-memory store; a test prepares settings or a
 * site if it needs them, calls open(), then enter() or type(). The screen gets the store through
 * the notifier, so a setting changed later must show without the test touching the screen. Most
 * figures rest on one sample: 30 °C, 850.0 kg/m³ and 10,000 L.
 */
#include "data/store.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/calculator_screen.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"

#include <QTest>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

const QString kDash = QStringLiteral("\u2014");

class CalculatorScreenTest : public ::testing::Test {
protected:
    // The order of these members matters: the notifier is built from the store and the screen from
    // the notifier, and destruction runs the other way round, so the screen goes before what it
    // refers to.
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier{*store};
    std::unique_ptr<CalculatorScreen> owned;
    CalculatorScreen* screen = nullptr;

    // Kept apart from the fixture's construction so that a test can fill the store first. Until it
    // is called `screen` is null, and the helpers below that read the screen must not be used.
    CalculatorScreen& open() {
        owned = std::make_unique<CalculatorScreen>(notifier);
        screen = owned.get();
        return *screen;
    }

    // Sets all three fields each time: a volume left out is typed as an empty text, which clears
    // the one from an earlier call.
    void enter(const QString& temperature, const QString& density, const QString& volume = {}) {
        type(screen, "temperatureField", temperature);
        type(screen, "densityField", density);
        type(screen, "volumeField", volume);
    }

    bool quantityShown() const { return shown(screen, "quantityCard"); }
    // The cast is to a reference, so a widget of this name that is not a BigValue throws instead
    // of giving an empty text.
    QString mass() const {
        return dynamic_cast<BigValue&>(*screen->findChild<QWidget*>(QStringLiteral("massValue")))
            .value();
    }
    // The texts of the shown warning boxes of one kind ("warningNotice" or "warningError").
    QStringList warnings(const char* kind) const {
        QStringList texts;
        // The search by name also finds boxes that are hidden. isVisibleTo() asks whether a box
        // would show if the screen did, so it works in tests that never show the screen.
        for (QWidget* box : screen->findChildren<QWidget*>(QString::fromLatin1(kind))) {
            if (box->isVisibleTo(screen))
                texts << dynamic_cast<NoticeBox&>(*box).text();
        }
        return texts;
    }
    void setUnit(DensityUnit unit) {
        store->updateSettings([unit](AppSettings& s) { s.densityUnit = unit; });
    }
};

TEST_F(CalculatorScreenTest, ComputesTheSampleAsItIsTyped) {
    open();
    enter(QStringLiteral("30"), QStringLiteral("850.0"));
    EXPECT_EQ(text(screen, "density15Value"), QStringLiteral("0.8603"));
    EXPECT_EQ(text(screen, "vcfValue"), QStringLiteral("0.9877"));
    EXPECT_TRUE(warnings("warningNotice").isEmpty());
    EXPECT_TRUE(warnings("warningError").isEmpty());
    EXPECT_FALSE(quantityShown()); // no volume yet

    type(screen, "volumeField", QStringLiteral("10000"));
    EXPECT_EQ(screen->volumeField()->text(), QStringLiteral("10,000"));
    ASSERT_TRUE(quantityShown());
    // The sample traced: 10,000 L × 0.9877 = 9,877 L net; the WCF is 0.8603 − 0.0011 = 0.8592;
    // 9,877 × 0.8592 / 1000 = 8.486 metric tons.
    EXPECT_EQ(text(screen, "netVolumeValue"), QStringLiteral("9,877 L"));
    EXPECT_EQ(text(screen, "wcfValue"), QStringLiteral("0.8592"));
    EXPECT_EQ(mass(), QStringLiteral("8.486"));

    EXPECT_EQ(text(screen, "detailsSubtitle"), QStringLiteral("row 30.00 °C · col 860"));
    EXPECT_EQ(text(screen, "detailObservedDensity"), QStringLiteral("850.0 kg/m³"));
    EXPECT_EQ(text(screen, "detailDensity15"), QStringLiteral("860.3 kg/m³"));
    EXPECT_EQ(text(screen, "detailWcfOffset"), QStringLiteral("0.0011"));
    EXPECT_EQ(screen->header()->eyebrow().toUpper(), QStringLiteral("KORVANE PRO"));

    // A volume of 0 is a volume: the card shows zeros, not nothing.
    type(screen, "volumeField", QStringLiteral("0"));
    ASSERT_TRUE(quantityShown());
    EXPECT_EQ(mass(), QStringLiteral("0.000"));
    EXPECT_EQ(text(screen, "netVolumeValue"), QStringLiteral("0 L"));
    // The WCF comes from density and offset alone, so it keeps its value when the volume is 0.
    EXPECT_EQ(text(screen, "wcfValue"), QStringLiteral("0.8592"));
}

TEST_F(CalculatorScreenTest, DensityInGramsPerCubicCentimetreFollowsTheSetting) {
    setUnit(DensityUnit::gCm3);
    open();
    EXPECT_EQ(screen->densityField()->helper(), QStringLiteral("Max 4 decimals"));
    EXPECT_EQ(screen->densityField()->suffixLabel()->text(), QStringLiteral("g/cm³"));
    enter(QStringLiteral("30"), QStringLiteral("0.85001"), QStringLiteral("10000"));
    EXPECT_EQ(screen->densityField()->text(), QStringLiteral("0.8500")); // fifth decimal refused
    // The same results as for 850.0 kg/m³: the unit changes how the density is typed, not what is
    // computed.
    EXPECT_EQ(text(screen, "density15Value"), QStringLiteral("0.8603"));
    EXPECT_EQ(text(screen, "vcfValue"), QStringLiteral("0.9877"));
    EXPECT_EQ(mass(), QStringLiteral("8.486"));

    // Switching the unit in the settings replaces the field. A text the new field would refuse
    // is dropped; one it takes moves over.
    setUnit(DensityUnit::kgM3);
    EXPECT_EQ(screen->densityField()->helper(), QStringLiteral("Max 1 decimal"));
    // The old text, 0.8500, has four decimals where the new field takes one. With the density gone
    // the result goes too, rather than staying from the old entry.
    EXPECT_TRUE(screen->densityField()->text().isEmpty());
    EXPECT_FALSE(screen->densityField()->isHidden());
    EXPECT_EQ(text(screen, "density15Value"), kDash);
    type(screen, "densityField", QStringLiteral("850.05"));
    EXPECT_EQ(screen->densityField()->text(), QStringLiteral("850.0"));
    EXPECT_EQ(text(screen, "density15Value"), QStringLiteral("0.8603"));
    setUnit(DensityUnit::gCm3);
    // One decimal is within the four this field allows, so the text stays as typed. It is carried
    // over, not converted to 0.8500.
    EXPECT_EQ(screen->densityField()->text(), QStringLiteral("850.0"));
}

TEST_F(CalculatorScreenTest, TemperatureOffTheStepUsesTheNearestRowWithANotice) {
    open();
    enter(QStringLiteral("30.1"), QStringLiteral("850.0"), QStringLiteral("10000"));
    // 30.1 lies 0.10 from row 30.00 and 0.15 from row 30.25, so the density is that of the sample
    // at 30 °C. A notice, unlike an error, leaves the result standing.
    EXPECT_EQ(text(screen, "density15Value"), QStringLiteral("0.8603"));
    const QStringList notices = warnings("warningNotice");
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith(
        QStringLiteral("Temperature is not on a 0.25 °C step: row 30.00 °C used.")));
    EXPECT_TRUE(warnings("warningError").isEmpty());
    EXPECT_TRUE(quantityShown());
    EXPECT_EQ(text(screen, "detailTemperatureRow"), QStringLiteral("30.00 °C"));
}

TEST_F(CalculatorScreenTest, OutOfRangeInputShowsErrorsAndNoResult) {
    struct Case {
        QString temperature, density, error;
    };
    // Each case breaks one limit and keeps the other value valid: 1200 is above 1075, and −20 is
    // below −18. Both run on the same screen, so the first error must be gone when the second
    // shows.
    const Case cases[] = {
        {QStringLiteral("30"), QStringLiteral("1200.0"),
         QStringLiteral("Observed density outside the calculator range (800–1075 kg/m³).")},
        {QStringLiteral("-20"), QStringLiteral("850.0"),
         QStringLiteral("Temperature outside the table range (−18 to 150 °C).")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        enter(c.temperature, c.density, QStringLiteral("10000"));
        EXPECT_EQ(text(screen, "density15Value"), kDash);
        EXPECT_EQ(text(screen, "vcfValue"), kDash);
        // Comparing the whole list requires exactly one error box, not just one with this text
        // among others.
        EXPECT_EQ(warnings("warningError"), QStringList{c.error});
        EXPECT_TRUE(warnings("warningNotice").isEmpty());
        EXPECT_FALSE(quantityShown());
        EXPECT_EQ(text(screen, "detailsSubtitle"), QStringLiteral("Enter temperature and density"));
    }
}

TEST_F(CalculatorScreenTest, IncompleteInputShowsNothing) {
    struct Case {
        QString temperature, density;
    };
    // Besides empty fields these are numbers only begun, a lone sign or a lone point, and a
    // density of 0. They count as not entered yet, so neither a result nor a warning may show.
    const Case cases[] = {
        {{}, {}},
        {QStringLiteral("30"), {}},
        {{}, QStringLiteral("850.0")},
        {QStringLiteral("-"), QStringLiteral("850.0")},
        {QStringLiteral("30"), QStringLiteral(".")},
        {QStringLiteral("30"), QStringLiteral("0")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE((c.temperature + QStringLiteral(" / ") + c.density).toStdString());
        // Start from a full result each time so that a stale value would show.
        enter(QStringLiteral("30"), QStringLiteral("850.0"), QStringLiteral("10000"));
        enter(c.temperature, c.density, QStringLiteral("10000"));
        EXPECT_EQ(text(screen, "density15Value"), kDash);
        EXPECT_EQ(text(screen, "vcfValue"), kDash);
        EXPECT_TRUE(warnings("warningNotice").isEmpty());
        EXPECT_TRUE(warnings("warningError").isEmpty());
        EXPECT_FALSE(quantityShown());
        EXPECT_EQ(text(screen, "detailsSubtitle"), QStringLiteral("Enter temperature and density"));
    }
}

TEST_F(CalculatorScreenTest, ActivePlantGivesTheEyebrowAndTheWcfOffset) {
    Plant plant = records::plant("p1", "Harbour Fuels");
    plant.site = "North Quay";
    plant.wcfOffset = 0.0021;
    store->savePlant(plant);
    store->updateSettings([](AppSettings& s) { s.activePlantId = "p1"; });
    open();
    // The expected text comes from the site's own headerLabel(), so this checks that the screen
    // uses that label, whatever its wording; case is evened out on both sides.
    EXPECT_EQ(screen->header()->eyebrow().toUpper(),
              QString::fromStdString(plant.headerLabel()).toUpper());
    enter(QStringLiteral("30"), QStringLiteral("850.0"), QStringLiteral("10000"));
    // The site's offset replaces the default of 0.0011: 0.8603 − 0.0021 = 0.8582.
    EXPECT_EQ(text(screen, "wcfValue"), QStringLiteral("0.8582"));
    EXPECT_EQ(text(screen, "detailWcfOffset"), QStringLiteral("0.0021"));
}

// The figures are written as the reports write them: an exact tie goes away from zero and a
// figure that rounds to zero has no sign. A site's offset can be anything a backup held.
TEST_F(CalculatorScreenTest, FiguresRoundAsTheReportsRoundThem) {
    // 0.03125 is 1/32, which a double holds exactly, so it is a true tie at four decimals:
    // rounding half to even would give 0.0312. Rounding −0.00004 can leave a negative zero, which
    // would print as -0.0000.
    const struct {
        double offset;
        QString shown;
    } cases[] = {
        {0.03125, QStringLiteral("0.0313")},
        {-0.00004, QStringLiteral("0.0000")},
    };
    store->updateSettings([](AppSettings& s) { s.activePlantId = "p1"; });
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Plant plant = records::plant("p1");
        plant.wcfOffset = c.offset;
        // Saves under the same id p1 each time, so the active site changes while the screen stays
        // open. The first pass also stores the site that the setting above already names.
        store->savePlant(plant);
        enter(QStringLiteral("30"), QStringLiteral("850.0"), QStringLiteral("10000"));
        EXPECT_EQ(text(screen, "detailWcfOffset"), c.shown);
    }
}

TEST_F(CalculatorScreenTest, DetailsToggleByTapAndSurviveClear) {
    open();
    screen->show();
    enter(QStringLiteral("30"), QStringLiteral("850.0"), QStringLiteral("10000"));
    auto* card = screen->findChild<QWidget*>(QStringLiteral("detailsCard"));
    auto* rows = screen->findChild<QWidget*>(QStringLiteral("detailRows"));
    EXPECT_TRUE(rows->isHidden());
    EXPECT_EQ(text(screen, "detailsChevron"), QStringLiteral("expand_more"));
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_TRUE(screen->detailsOpen());
    EXPECT_FALSE(rows->isHidden());
    EXPECT_EQ(text(screen, "detailsChevron"), QStringLiteral("expand_less"));

    click(screen, "clearButton");
    EXPECT_TRUE(screen->temperatureField()->text().isEmpty());
    EXPECT_TRUE(screen->densityField()->text().isEmpty());
    EXPECT_TRUE(screen->volumeField()->text().isEmpty());
    EXPECT_EQ(text(screen, "density15Value"), kDash);
    EXPECT_FALSE(quantityShown());
    // Being open and showing rows are separate states: clearing the fields hides the rows, while
    // detailsOpen() and the chevron keep what the user chose.
    EXPECT_TRUE(screen->detailsOpen());
    EXPECT_TRUE(rows->isHidden()); // nothing to detail without a result
    EXPECT_EQ(text(screen, "detailsChevron"), QStringLiteral("expand_less"));
}

} // namespace
} // namespace korvane
