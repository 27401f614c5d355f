/*
 * Takes the dip round screen from a tank's first entry to the summary, checking both what it shows
 * and what the store then holds. A test puts earlier readings in the store, open() pushes the
 * round onto a page stack, enter() types a dip, and Save or Skip moves to the next tank or ends
 * the round. The clock is fixed and the backend can be told to refuse writes. Once a round is over
 * its page is deleted and `round` turns null, so the summary is taken from the stack.
 */
#include "data/store.h"
#include "flaky_backend.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/dip_fields.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/page.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// With 20 seconds on the clock, a round time that was not cut to the minute would differ from the
// expected 09:30.
const DateTime kNow = DateTime::local(2024, 3, 5, 9, 30, 20);
const DateTime kYesterday = DateTime::local(2024, 3, 4, 8, 15);

// A site of three tanks with charts of 100 L per mm (0–3,000 mm), their round opened over a
// first page. At 15 °C and 850 kg/m³ a dip of 1,000 mm is 100,000 L and 84.890 MT.
struct DipRound : ::testing::Test {
    // Declared first, so the fixed time is in place before the store and the screens are built and
    // stays until they are gone.
    SeamScope clock = Clock::seam().replace([] { return kNow; });
    // The store owns the backend from the next line on. This plain pointer is kept to steer and
    // inspect it, and must not be deleted here.
    FlakyBackend* backend = new FlakyBackend;
    std::unique_ptr<AppStore> store = AppStore::open(std::unique_ptr<StorageBackend>(backend));
    StoreNotifier notifier{*store};
    // Declared after the store and the notifier and so destroyed before them, while what an open
    // round refers to still exists.
    PageStack stack;
    // Turns null when the round is deleted, which is how tests see that it has closed. Do not use
    // it after the last Save or Skip without checking it.
    QPointer<DipRoundScreen> round;

    DipRound() {
        store->savePlant(records::plant("p1", "Harbour Fuels"));
        for (int i = 1; i <= 3; ++i) {
            // 301 rows 10 mm apart end at 300 × 10 = 3,000 mm and 300,000 L. A dip of 500 mm
            // therefore gives 50,000 L, and one of 4,000 mm is off the chart.
            Tank tank = records::tank("t" + std::to_string(i), "p1", "T" + std::to_string(i),
                                      records::straightChart(301, 10, 1000));
            tank.sortOrder = i;
            store->saveTank(tank);
        }
        // The page beneath the round: a stack depth of 1 means that the round has closed, and 2
        // that it or its summary is open.
        stack.push(new QWidget);
        stack.resize(900, 900);
    }
    // A destructor's body runs before the members are destroyed, so a notice still showing is
    // deleted while its stack exists.
    ~DipRound() override {
        if (FloatingNotice* notice = currentNotice(&stack))
            delete notice;
    }

    // One id opens a single dip, several a round in the order given. Readings that the fields are
    // to start from must be stored before this call.
    DipRoundScreen* open(std::vector<std::string> ids) {
        round = new DipRoundScreen(notifier, std::move(ids));
        stack.push(round);
        stack.show();
        settle();
        return round;
    }
    // A field goes by two names: type() uses the plain one, such as dipField, while dipFieldBox is
    // the whole NumberField with its helper text, error and highlight.
    NumberField* field(const char* name) const {
        return part<NumberField>(round, (std::string(name) + "Box").c_str());
    }
    void enter(const QString& dip, const QString& temp, const QString& dens) {
        type(round, "dipField", dip);
        type(round, "temperatureField", temp);
        type(round, "densityField", dens);
    }
    // Looked up on the stack and not on the round, so the notice can still be read after the round
    // has closed. Without a notice the text is empty. The cast only serves currentNotice(), which
    // is called here from a const method.
    QString notice() const {
        FloatingNotice* n = currentNotice(const_cast<PageStack*>(&stack));
        return n ? n->text() : QString();
    }
};

TEST_F(DipRound, ATankWithoutReadingsStartsEmpty) {
    open({"t1", "t2", "t3"});
    EXPECT_EQ(round->header()->eyebrow(), QStringLiteral("DAILY DIP · 05-MAR-24"));
    EXPECT_EQ(round->header()->title(), QStringLiteral("Tank 1 of 3"));
    EXPECT_TRUE(shown(round, "roundProgress"));
    EXPECT_EQ(text(round, "roundTankName"), QStringLiteral("T1"));
    EXPECT_EQ(text(round, "startLine"), QStringLiteral("First reading for this tank"));
    for (const char* name : {"dipField", "temperatureField", "densityField"}) {
        EXPECT_EQ(field(name)->text(), QString()) << name;
        EXPECT_EQ(field(name)->helper(), QString()) << name;
        EXPECT_FALSE(field(name)->highlighted()) << name;
    }
    EXPECT_EQ(text(round, "resultLine"), QStringLiteral("Volume —"));
    EXPECT_FALSE(round->saveButton()->isEnabled());
    EXPECT_EQ(round->saveButton()->text(), QStringLiteral("Save && next")); // shows one &
    EXPECT_TRUE(round->skipButton()->isEnabled());
    // The round's time is now without its seconds.
    EXPECT_EQ(round->at(), DateTime::local(2024, 3, 5, 9, 30));

    enter("1000", "15", "850");
    EXPECT_EQ(text(round, "resultLine"), QStringLiteral("100,000 L · d15 0.8500 · VCF 1.0000"));
    // 1,000 mm is 100,000 L; the WCF is 0.8500 − 0.0011 = 0.8489, so the mass is 100,000 × 0.8489
    // / 1000 = 84.890. The usable mass is the same as the tank has no dead stock.
    EXPECT_EQ(part<BigValue>(round, "massValue")->value(), QStringLiteral("84.890"));
    EXPECT_EQ(text(round, "usableValue"), QStringLiteral("84.890"));
    EXPECT_FALSE(shown(round, "deadStockLine"));
    EXPECT_TRUE(round->saveButton()->isEnabled());
}

TEST_F(DipRound, FieldsStartFromTheLastReadingAndSayWhatChanged) {
    store->addReading(records::reading("r1", "t1", kYesterday, 100000, 851.2, 31.5));
    // The builder has no argument for the dip, so it is set on a copy of the stored reading and
    // written back. 1,000 mm matches the 100,000 L already given.
    Reading r = *store->readingById("t1", "r1");
    r.dip = 1000;
    store->updateReading(r);
    open({"t1", "t2", "t3"});
    EXPECT_EQ(text(round, "startLine"),
              QStringLiteral("Started from last reading · 04-Mar-24 08:15"));
    EXPECT_EQ(field("dipField")->text(), QStringLiteral("1,000"));
    // The last value appears in the field's own format, 31.5 as 31.50, and the helper texts below
    // quote it in the same form.
    EXPECT_EQ(field("temperatureField")->text(), QStringLiteral("31.50"));
    EXPECT_EQ(field("densityField")->text(), QStringLiteral("851.2"));
    for (const char* name : {"dipField", "temperatureField", "densityField"}) {
        EXPECT_TRUE(field(name)->highlighted()) << name;
        EXPECT_EQ(field(name)->helper(), QStringLiteral("Same as last")) << name;
    }
    type(round, "dipField", "1200");
    EXPECT_FALSE(field("dipField")->highlighted());
    EXPECT_EQ(field("dipField")->helper(), QStringLiteral("Changed · last 1,000 mm"));
    type(round, "temperatureField", "30");
    EXPECT_EQ(field("temperatureField")->helper(), QStringLiteral("Changed · last 31.50"));
    type(round, "densityField", "850");
    EXPECT_EQ(field("densityField")->helper(), QStringLiteral("Changed · last 851.2"));
    // Typed back, the old value is the same again.
    type(round, "dipField", "1000");
    // The highlight follows the value and not whether the field was touched: 1000 typed by hand
    // equals the last 1,000.
    EXPECT_TRUE(field("dipField")->highlighted());
    EXPECT_EQ(field("dipField")->helper(), QStringLiteral("Same as last"));
}

TEST_F(DipRound, DensityInGramsPerCubicCentimetre) {
    store->updateSettings([](AppSettings& s) { s.densityUnit = DensityUnit::gCm3; });
    store->addReading(records::reading("r1", "t1", kYesterday, 100000, 851.2, 15));
    open({"t1"});
    // The reading holds 851.2 kg/m³ whatever the setting; the field shows it divided by 1000, and
    // the comparison with the last value must allow for the unit.
    EXPECT_EQ(field("densityField")->text(), QStringLiteral("0.8512"));
    EXPECT_EQ(field("densityField")->suffixLabel()->text(), QStringLiteral("g/cm³"));
    EXPECT_TRUE(field("densityField")->highlighted());
    EXPECT_EQ(field("densityField")->helper(), QStringLiteral("Same as last"));
    type(round, "densityField", "0.85");
    EXPECT_EQ(field("densityField")->helper(), QStringLiteral("Changed · last 0.8512"));
}

TEST_F(DipRound, WhatCannotBeSaved) {
    open({"t1", "t2", "t3"});
    // A dip beyond the chart: its error under the field, no volume.
    enter("4000", "15", "850");
    // 4,000 mm is past the chart's last row at 3,000 mm. The density at 15 °C does not depend on
    // the dip, so the result line still gives it.
    EXPECT_TRUE(field("dipField")->hasError());
    EXPECT_TRUE(text(round, "resultLine").startsWith(QStringLiteral("Volume — · d15 0.8500")));
    EXPECT_EQ(part<BigValue>(round, "massValue")->value(), QStringLiteral("—"));
    EXPECT_FALSE(round->saveButton()->isEnabled());
    // A density outside the tables: error boxes, no mass.
    enter("1000", "15", "1200");
    // The dip is valid again, so its error must have gone; what blocks saving now is the density
    // alone.
    EXPECT_FALSE(field("dipField")->hasError());
    EXPECT_NE(round->findChild<QWidget*>(QStringLiteral("warningError")), nullptr);
    EXPECT_EQ(part<BigValue>(round, "massValue")->value(), QStringLiteral("—"));
    EXPECT_FALSE(round->saveButton()->isEnabled());
    // No density: nothing evaluated.
    type(round, "densityField", "");
    EXPECT_EQ(round->findChild<QWidget*>(QStringLiteral("warningError")), nullptr);
    // The volume needs only the dip and the chart, so it stays when the density is emptied.
    // Missing input is no error, yet it blocks saving.
    EXPECT_EQ(text(round, "resultLine"), QStringLiteral("100,000 L"));
    EXPECT_FALSE(round->saveButton()->isEnabled());
}

TEST_F(DipRound, BelowDeadStockShowsTheGoldLine) {
    Tank tank = *store->tankById("t1");
    tank.deadStockMt = 50;
    store->saveTank(tank);
    open({"t1", "t2"});
    enter("500", "15", "850");
    // 500 mm is 50,000 L or 42.445 MT, below the 50 MT of dead stock. The usable mass stops at 0
    // instead of going to −7.555.
    EXPECT_TRUE(shown(round, "deadStockLine"));
    EXPECT_EQ(text(round, "deadStockLine"), QStringLiteral("Below dead stock (50.000 MT)"));
    EXPECT_EQ(text(round, "usableValue"), QStringLiteral("0.000"));
    enter("1000", "15", "850");
    EXPECT_FALSE(shown(round, "deadStockLine"));
    // A tank without dead stock never shows it.
    click(round, "skipButton");
    // The round is now on T2. 1 mm is only 100 L, about 0.085 MT, so a line that went by a small
    // mass rather than by the tank's own dead stock would show here.
    enter("1", "15", "850");
    EXPECT_FALSE(shown(round, "deadStockLine"));
}

TEST_F(DipRound, ASingleRoundSavesAndClosesWithANotice) {
    open({"t2"});
    EXPECT_EQ(round->header()->eyebrow(), QStringLiteral("NEW DIP"));
    EXPECT_EQ(round->header()->title(), QStringLiteral("T2"));
    EXPECT_EQ(round->findChild<QWidget*>(QStringLiteral("roundProgress")), nullptr);
    EXPECT_EQ(round->findChild<QWidget*>(QStringLiteral("skipButton")), nullptr);
    EXPECT_EQ(text(round, "roundTankName"), QStringLiteral("Reading time"));
    EXPECT_EQ(round->saveButton()->text(), QStringLiteral("Save reading"));
    enter("1000", "15.25", "850.04");
    click(round, "saveButton");
    // Without a round to sum up no summary follows: the stack is back to its first page, and the
    // notice is the only sign of success.
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(round, nullptr);
    EXPECT_EQ(notice(), QStringLiteral("Reading saved for T2."));
    const Reading* saved = store->latestReading("t2");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->dip, 1000);
    EXPECT_EQ(saved->temp, 15.25);
    EXPECT_EQ(saved->dens, 850.0); // half-up to one decimal
    EXPECT_EQ(saved->vol, 100000);
    // The reading carries the offset used for it, here the default of a site that sets none.
    EXPECT_EQ(saved->wcfOff, 0.0011);
    EXPECT_EQ(saved->at, DateTime::local(2024, 3, 5, 9, 30));
    EXPECT_EQ(saved->tag, "");
    EXPECT_FALSE(saved->editedAt);
}

TEST_F(DipRound, SkippingTheSecondOfThreeEndsOnTheSummary) {
    Reading old = records::reading("old2", "t2", kYesterday, 50000);
    old.dip = 500;
    store->addReading(old);
    open({"t1", "t2", "t3"});
    enter("1000", "15", "850");
    click(round, "saveButton");
    EXPECT_EQ(round->index(), 1);
    EXPECT_EQ(round->header()->title(), QStringLiteral("Tank 2 of 3"));
    // index() and current() count from 0 while the title counts from 1, so all three mean the
    // second tank.
    EXPECT_EQ(part<RoundProgress>(round, "roundProgress")->current(), 1);
    // The second tank's fields come from its last reading.
    EXPECT_EQ(field("dipField")->text(), QStringLiteral("500"));
    click(round, "skipButton");
    EXPECT_EQ(round->saveButton()->text(), QStringLiteral("Save && finish"));
    enter("2000", "15", "850");
    click(round, "saveButton");

    auto* summary = dynamic_cast<RoundSummaryScreen*>(stack.top());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(stack.depth(), 2); // the summary replaced the round
    EXPECT_EQ(text(summary, "summaryCounts"), QStringLiteral("2 tanks saved · 1 skipped"));
    EXPECT_EQ(text(summary, "summaryDay"), QStringLiteral("DAILY DIP · 05-MAR-24"));
    const QList<QWidget*> skipped =
        summary->findChildren<QWidget*>(QStringLiteral("summaryRowSkipped"));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(text(skipped[0], "summaryName"), QStringLiteral("T2"));
    EXPECT_EQ(text(skipped[0], "summaryNote"),
              QStringLiteral("Skipped · carried from 04-Mar-24 08:15"));
    // The skipped tank counts with its old reading: 50,000 L × 0.8489 / 1000 = 42.445.
    EXPECT_EQ(text(skipped[0], "summaryMass"), QStringLiteral("42.445"));
    const QList<QWidget*> saved =
        summary->findChildren<QWidget*>(QStringLiteral("summaryRowSaved"));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(text(saved[0], "summaryNote"), QStringLiteral("Saved · 1,000 mm · 09:30"));
    EXPECT_EQ(text(saved[1], "summaryMass"), QStringLiteral("169.780"));
    // The site total includes the carried mass: 84.890 for T1, 42.445 for T2 and 169.780 for T3
    // make 297.115. No tank has dead stock, so the usable total is equal.
    EXPECT_EQ(part<BigValue>(summary, "siteTotal")->value(), QStringLiteral("297.115"));
    EXPECT_EQ(text(summary, "siteUsable"), QStringLiteral("Usable 297.115 MT"));
    click(summary, "doneButton");
    EXPECT_EQ(stack.depth(), 1);
}

TEST_F(DipRound, OneSavedOfThreeAndATankWithoutReadings) {
    open({"t1", "t2", "t3"});
    click(round, "skipButton");
    enter("1000", "15", "850");
    click(round, "saveButton");
    // Skipping the last tank ends the round just as saving it does.
    click(round, "skipButton");
    auto* summary = dynamic_cast<RoundSummaryScreen*>(stack.top());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(text(summary, "summaryCounts"), QStringLiteral("1 tank saved · 2 skipped"));
    const QList<QWidget*> skipped =
        summary->findChildren<QWidget*>(QStringLiteral("summaryRowSkipped"));
    ASSERT_EQ(skipped.size(), 2);
    // With no earlier reading there is nothing to carry over, so the row has a dash for its mass
    // rather than a zero.
    EXPECT_EQ(text(skipped[0], "summaryNote"), QStringLiteral("Skipped · no reading yet"));
    EXPECT_EQ(text(skipped[0], "summaryMass"), QStringLiteral("—"));
}

TEST_F(DipRound, AChangedTimeAppliesToEveryLaterReading) {
    open({"t1", "t2"});
    // The pickers get their answers before the clicks. Both clicks come while the first tank is
    // up, so the second tank shows that the time belongs to the round and not to one tank.
    const SeamScope dates = DatePicker::answers().answer(QDate(2024, 3, 2));
    const SeamScope times = TimePicker::answers().answer(QTime(6, 45));
    QTest::mouseClick(part<QAbstractButton>(round, "pick-date"), Qt::LeftButton);
    QTest::mouseClick(part<QAbstractButton>(round, "pick-time"), Qt::LeftButton);
    EXPECT_EQ(round->header()->eyebrow(), QStringLiteral("DAILY DIP · 02-MAR-24"));
    enter("1000", "15", "850");
    click(round, "saveButton");
    enter("1000", "15", "850");
    click(round, "saveButton");
    EXPECT_EQ(store->latestReading("t1")->at, DateTime::local(2024, 3, 2, 6, 45));
    EXPECT_EQ(store->latestReading("t2")->at, DateTime::local(2024, 3, 2, 6, 45));
}

// The store refuses the write: the round says so, keeps what was typed, stays on the tank and
// offers Save again, while the store holds nothing of the reading; the second try stores it once,
// under the id of the first.
TEST_F(DipRound, AFailedWriteKeepsTheTankAndItsFields) {
    open({"t1", "t2", "t3"});
    enter("1000", "15", "850");
    // From here the backend refuses writes until the flag is cleared, so the Save below goes all
    // the way to storage before it fails.
    backend->failWrites = true;
    click(round, "saveButton");
    EXPECT_EQ(notice(), QStringLiteral("Could not save: the disk is full"));
    EXPECT_EQ(round->index(), 0);
    // A failed save is no outcome: recorded here, the tank would be counted in the summary and
    // then again after the second try.
    EXPECT_TRUE(round->outcomes().empty());
    EXPECT_EQ(field("dipField")->text(), QStringLiteral("1,000"));
    EXPECT_EQ(field("temperatureField")->text(), QStringLiteral("15"));
    EXPECT_EQ(field("densityField")->text(), QStringLiteral("850"));
    EXPECT_TRUE(round->saveButton()->isEnabled());
    EXPECT_TRUE(round->skipButton()->isEnabled());
    EXPECT_TRUE(store->readingsOf("t1").empty());
    EXPECT_EQ(text(round, "startLine"), QStringLiteral("First reading for this tank"));
    EXPECT_FALSE(field("dipField")->highlighted());

    backend->failWrites = false;
    // The dip changes between the tries, so the second write must take the fields as they are now
    // and reuse only the id.
    type(round, "dipField", "1100");
    click(round, "saveButton");
    EXPECT_EQ(round->index(), 1);
    ASSERT_EQ(store->readingsOf("t1").size(), 1u);
    EXPECT_EQ(store->readingsOf("t1").front()->dip, 1100);
    // The id is read from the saved reading and then looked for in the text that the backend
    // refused; finding it there shows that both tries used one id.
    const std::string id = store->readingsOf("t1").front()->id;
    EXPECT_NE(backend->refusedText("kv1.readings.t1").find("\"id\":\"" + id + "\""),
              std::string::npos);
    // And the stored text holds it once as well.
    const QString stored = QString::fromStdString(backend->read("kv1.readings.t1").value_or(""));
    // Each stored reading names its tank once, so counting that key counts the readings.
    EXPECT_EQ(stored.count(QStringLiteral("\"tankId\"")), 1);
}

// While the reading is being written neither Save nor Skip can start another outcome for the tank.
TEST_F(DipRound, NothingMoreCanBePressedWhileTheReadingIsWritten) {
    struct Watching : MemoryBackend {
        std::function<void()> onWrite;
        void apply(const WriteBatch& batch) override {
            // The hook runs before the write itself, in the middle of the click on Save. It is
            // empty while the site and the tanks are set up, and calling an empty std::function
            // would throw.
            if (onWrite)
                onWrite();
            MemoryBackend::apply(batch);
        }
    };
    auto* watching = new Watching;
    // A store of its own (the fixture's notifier stays on the fixture's store).
    auto own = AppStore::open(std::unique_ptr<StorageBackend>(watching));
    StoreNotifier ownNotifier(*own);
    own->savePlant(records::plant("p1", "Harbour Fuels"));
    for (const char* id : {"t1", "t2"})
        own->saveTank(records::tank(id, "p1", id, records::straightChart(301, 10, 1000)));
    auto* screen = new DipRoundScreen(ownNotifier, {"t1", "t2"});
    stack.push(screen);
    type(screen, "dipField", "1000");
    type(screen, "temperatureField", "15");
    type(screen, "densityField", "850");
    // Both start as true, so the checks below fail if the hook never ran.
    bool saveEnabled = true;
    bool skipEnabled = true;
    watching->onWrite = [&] {
        saveEnabled = screen->saveButton()->isEnabled();
        skipEnabled = screen->skipButton()->isEnabled();
    };
    click(screen, "saveButton");
    EXPECT_FALSE(saveEnabled);
    EXPECT_FALSE(skipEnabled);
    // The round has moved on to the second tank, and Skip must be usable again there.
    EXPECT_EQ(screen->index(), 1);
    EXPECT_TRUE(screen->skipButton()->isEnabled());
    // The hook refers to local variables of this test, so it is taken off before they go.
    watching->onWrite = nullptr;
    // The screen uses the local store and notifier, which end with this test and before the
    // fixture's stack, so it has to be closed here first.
    stack.pop();
    settle();
}

// Typed through without the mouse: Tab between the fields, Enter in the density saves and the
// focus lands in the next tank's dip.
TEST_F(DipRound, ARoundTypedWithTabAndEnterOnly) {
    open({"t1", "t2", "t3"});
    // Keyboard focus exists only in an active window; without one focusWidget() would be null and
    // the keys below would have no target.
    stack.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    // Keys go to whichever widget has the focus, not to a named field, so a wrong tab order puts a
    // number in the wrong place and the test fails.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    const auto keys = [](const char* text) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(text));
    };
    // Opened, the round waits in the first dip.
    for (const char* dip : {"1000", "1500", "2000"}) {
        ASSERT_EQ(QApplication::focusWidget(), field("dipField")->input());
        keys(dip);
        press(Qt::Key_Tab);
        keys("15");
        press(Qt::Key_Tab);
        keys("850");
        press(Qt::Key_Return);
        settle();
        // After the third tank the round has given way to the summary and this pointer is null.
        if (round) {
            EXPECT_EQ(QApplication::focusWidget(), field("dipField")->input());
        }
    }
    // The second and third tanks started from nothing; the fields were typed afresh each time.
    ASSERT_NE(dynamic_cast<RoundSummaryScreen*>(stack.top()), nullptr);
    EXPECT_EQ(store->latestReading("t1")->dip, 1000);
    EXPECT_EQ(store->latestReading("t2")->dip, 1500);
    EXPECT_EQ(store->latestReading("t3")->dip, 2000);
}

// Escape leaves the round like its close button: what was saved stays, no summary follows.
TEST_F(DipRound, EscapeLeavesTheRoundKeepingWhatWasSaved) {
    open({"t1", "t2", "t3"});
    enter("1000", "15", "850");
    click(round, "saveButton");
    // The second tank is up and untouched. Each Save writes at once, so leaving now can lose only
    // what is typed for the current tank.
    QTest::keyClick(field("dipField")->input(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(round, nullptr);
    EXPECT_EQ(store->readingsOf("t1").size(), 1u);
    EXPECT_TRUE(store->readingsOf("t2").empty());
}

// Enter with an entry that cannot be saved does nothing.
TEST_F(DipRound, EnterWithoutACompleteEntryStays) {
    open({"t1", "t2"});
    type(round, "dipField", "1000");
    type(round, "densityField", "850");
    // Return in the density field is the key that saves. The temperature is still missing, so it
    // must neither store a reading nor move to the next tank.
    QTest::keyClick(field("densityField")->input(), Qt::Key_Return);
    EXPECT_EQ(round->index(), 0);
    EXPECT_TRUE(store->readingsOf("t1").empty());
}

} // namespace
} // namespace korvane
