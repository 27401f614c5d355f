/*
 * Drives the receipt result card and the new receipt page through their widgets and checks what
 * they show and what the store holds afterwards. The card is first tested alone, on results filled
 * in by hand; the page is then opened on a stack over an empty first page, with a fixed clock and
 * a backend that can refuse writes. Readings put in the store beforehand give the page its Before
 * dip, typed entries give After, and Save turns the two into a receipt. Where a table opens a page
 * for each row, the row also pops it, so that the next one starts afresh.
 */
#include "data/evaluation.h"
#include "data/store.h"
#include "flaky_backend.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/new_receipt_screen.h"
#include "ui/screens/receipt_detail_screen.h"
#include "ui/screens/receipt_result_card.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"

#include <QComboBox>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// A receipt result between two dips of 850 kg/m³ at 15 °C (VCF 1, WCF 0.8489), so that the
// masses are the litres × 0.8489 / 1000.
ReceiptResult resultOf(ReceiptKind kind, double beforeL, double afterL,
                       std::optional<double> stated) {
    // Filled in by hand, without a store or tanks. The WCF is 0.850 − 0.0011 = 0.8489, so 100,000
    // L come out as 84.890 MT.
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
    // The first row traced: 703,499 × 0.8489 / 1000 = 597.200, less 600 is −2.800, and −2.800 /
    // 600 is −0.47 %. The percentage is of the stated quantity, so a stated 0 leaves nothing to
    // divide by and a dash takes its place. The mass has a true minus sign, the percentage a plain
    // hyphen.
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
        // A stated 0 still counts as stated: the difference is hidden for a missing figure, not
        // for a zero one.
        EXPECT_EQ(shown(&card, "receiptDifference"), c.difference != nullptr);
        // With nothing stated the rows below are hidden, so their texts are not looked at.
        if (!c.difference)
            continue;
        EXPECT_EQ(part<LabeledValue>(&card, "receiptDifferenceValue")->valueLabel()->text(),
                  QString::fromUtf8(c.difference));
        // The other party depends on the kind: a transfer is checked against its receiver, a
        // receipt against its supplier.
        EXPECT_EQ(part<LabeledValue>(&card, "receiptStated")->labelLabel()->text(),
                  c.kind == ReceiptKind::transfer ? QStringLiteral("Receiver")
                                                  : QStringLiteral("Supplier"));
    }
}

// Without a result the card asks for both dips and shows no figures; a result given later
// fills the same card.
TEST(ReceiptResultCardTest, UpdatesInPlace) {
    // Begins as a transfer and is given a receipt below, so the caption has to follow the kind as
    // well as the figures.
    ReceiptResultCard card(std::nullopt, ReceiptKind::transfer);
    EXPECT_EQ(text(&card, "receiptResultCaption"), QStringLiteral("QUANTITY TRANSFERRED"));
    EXPECT_EQ(part<BigValue>(&card, "receiptQuantity")->value(), QStringLiteral("—"));
    EXPECT_EQ(text(&card, "receiptLitres"), QStringLiteral("Enter both dips to see the quantity."));
    EXPECT_FALSE(shown(&card, "receiptMasses"));
    EXPECT_FALSE(shown(&card, "receiptDifference"));

    card.setResult(resultOf(ReceiptKind::receipt, 100000, 703499, 600), ReceiptKind::receipt);
    EXPECT_EQ(text(&card, "receiptResultCaption"), QStringLiteral("QUANTITY RECEIVED"));
    // 703,499 − 100,000 = 603,499 L. At 15 °C the VCF is 1, so the corrected and the observed
    // litres are the same.
    EXPECT_EQ(text(&card, "receiptLitres"),
              QStringLiteral("603,499 L @15 °C · 603,499 L observed"));
    EXPECT_EQ(part<LabeledValue>(&card, "receiptBeforeMass")->valueLabel()->text(),
              QStringLiteral("84.890 MT"));
    EXPECT_EQ(part<LabeledValue>(&card, "receiptAfterMass")->valueLabel()->text(),
              QStringLiteral("597.200 MT"));
    EXPECT_TRUE(shown(&card, "receiptDifference"));
}

// The 20 seconds are there on purpose of the comparison: After is expected at 09:30 without them.
const DateTime kNow = DateTime::local(2024, 3, 5, 9, 30, 20);
// An hour and a half before kNow, so a Before taken from a reading at this time leaves the default
// After valid.
const DateTime kEight = DateTime::local(2024, 3, 5, 8, 0);

// A site of two tanks with charts of 100 L per mm (0–3,000 mm) and one without a chart; the new
// receipt page opened over a first page. At 15 °C and 850 kg/m³ a dip of 1,000 mm is 100,000 L
// and 84.890 MT.
struct NewReceipt : ::testing::Test {
    // Declared first, so the fixed time is in place before the store and the page are made, and
    // outlasts them when the members are destroyed in reverse order.
    SeamScope clock = Clock::seam().replace([] { return kNow; });
    // The store takes ownership on the next line; this plain pointer stays for switching failures
    // on and reading the stored text, and is good for as long as the store lives.
    FlakyBackend* backend = new FlakyBackend;
    std::unique_ptr<AppStore> store = AppStore::open(std::unique_ptr<StorageBackend>(backend));
    // Holds a reference to the store and is used by the pages on the stack. The order of these
    // members matters: the stack goes first, then the notifier, then the store.
    StoreNotifier notifier{*store};
    PageStack stack;
    // A QPointer turns null when its page is deleted, so a popped page leaves no dangling pointer
    // behind.
    QPointer<NewReceiptScreen> screen;

    NewReceipt() {
        store->savePlant(records::plant("p1", "Harbour Fuels"));
        // The tank without a chart comes first, to show that the page passes over it when it picks
        // a tank and fills the drop-down.
        Tank bare = records::tank("t0", "p1", "No chart");
        store->saveTank(bare);
        for (int i = 1; i <= 2; ++i) {
            // 301 rows, 10 mm and 1,000 L apart: the last row is at 300 × 10 = 3,000 mm and
            // 300,000 L.
            Tank tank = records::tank("t" + std::to_string(i), "p1", "T" + std::to_string(i),
                                      records::straightChart(301, 10, 1000));
            // Puts T1 before T2 in the drop-down; the tests that press the Down key count on this
            // order.
            tank.sortOrder = i;
            store->saveTank(tank);
        }
        // Gives the page something to lie over: the depth is 2 while it is open, and a pop leaves
        // this one.
        stack.push(new QWidget);
        stack.resize(900, 1200);
    }
    // A notice still up is deleted here, while the stack it is looked up from is alive; the
    // members are destroyed after this body.
    ~NewReceipt() override {
        if (FloatingNotice* notice = currentNotice(&stack))
            delete notice;
    }

    // A reading of `tankId` at `at` with the dip of `litres` on the 100 L per mm charts.
    void addReading(const std::string& id, const std::string& tankId, DateTime at, int dip,
                    double dens = 850, double temp = 15) {
        // The volume is worked out from the dip, so the two agree with the chart: 1,000 mm gives
        // 100,000 L. A test that puts another chart on the tank has to build its reading itself.
        Reading reading = records::reading(id, tankId, at, dip * 100.0, dens, temp);
        reading.dip = dip;
        store->addReading(reading);
    }
    // Tests that need a last reading add it before calling this, so that it is there when the page
    // fills in Before.
    NewReceiptScreen* open() {
        screen = new NewReceiptScreen(notifier);
        stack.push(screen);
        stack.show();
        settle();
        return screen;
    }
    NumberField* field(ReceiptDipSection* section, const char* name) const {
        // The box around an input has the input's name with "Box" added. The temporary string
        // lives until part() has returned, so the pointer from c_str() is good for the whole call.
        return part<NumberField>(section, (std::string(name) + "Box").c_str());
    }
    // The defaults are the reference conditions, 15 °C and 850 kg/m³, where 1,000 L weigh 0.8489
    // MT. Filling in the three fields together makes the section complete, which a quantity needs.
    void enter(ReceiptDipSection* section, const QString& dip, const QString& temp = "15",
               const QString& dens = "850") {
        type(section, "dipField", dip);
        type(section, "temperatureField", temp);
        type(section, "densityField", dens);
    }
    void enterAfter(const QString& dip) { enter(screen->afterSection(), dip); }
    // The answer has to be set before the click that asks for the time. It goes out of scope with
    // this call, so a later pick brings its own.
    void pickTime(ReceiptDipSection* section, QTime time) {
        const SeamScope answer = TimePicker::answers().answer(time);
        QTest::mouseClick(section->time()->timeButton(), Qt::LeftButton);
    }
    QString formNo() const { return part<QLineEdit>(screen, "formNoField")->text(); }
    QString quantity() const { return part<BigValue>(screen, "receiptQuantity")->value(); }
    // Gives an empty text when no notice is up. The cast is there because currentNotice() wants a
    // stack it may change, while this method is const.
    QString notice() const {
        FloatingNotice* n = currentNotice(const_cast<PageStack*>(&stack));
        return n ? n->text() : QString();
    }
};

// Before starts from the tank's last reading, at its time; a tank without one starts empty, an
// hour before After.
TEST_F(NewReceipt, BeforeStartsFromTheLastReading) {
    // The row with a reading deletes it at its end, so the second row finds T1 without one. Its
    // Before is then 09:30 less an hour, 08:30.
    const struct {
        const char* name;
        bool withReading;
        DateTime before;
        const char* text;
        const char* dip;
    } cases[] = {
        {"last reading at 08:00", true, kEight, "Started from the last reading · 05-Mar-24 08:00",
         "1,000"},
        {"no reading", false, DateTime::local(2024, 3, 5, 8, 30),
         "No earlier reading — enter the Before dip.", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withReading)
            addReading("r1", "t1", kEight, 1000);
        open();
        EXPECT_EQ(screen->header()->eyebrow(), QStringLiteral("RECEIPT REPORT · NEW RECEIPT"));
        EXPECT_EQ(screen->header()->title(), QStringLiteral("Receipt (in)"));
        EXPECT_EQ(screen->tank().id, "t1"); // the first tank that has a chart
        EXPECT_EQ(part<QComboBox>(screen, "tankBox")->count(), 2);
        EXPECT_EQ(screen->afterAt(), DateTime::local(2024, 3, 5, 9, 30));
        EXPECT_EQ(screen->beforeAt(), c.before);
        EXPECT_EQ(text(screen->beforeSection(), "sectionText"), QString::fromUtf8(c.text));
        // Highlighting marks the figures carried over from the last reading, so it goes with
        // withReading; the After fields start empty in both rows.
        for (const char* name : {"dipField", "temperatureField", "densityField"}) {
            EXPECT_EQ(field(screen->beforeSection(), name)->highlighted(), c.withReading) << name;
            EXPECT_EQ(field(screen->afterSection(), name)->text(), QString()) << name;
        }
        EXPECT_EQ(field(screen->beforeSection(), "dipField")->text(), QString::fromUtf8(c.dip));
        // After has no figures yet, so there is nothing to save even when Before is filled in.
        EXPECT_FALSE(screen->saveButton()->isEnabled());
        EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save receipt"));
        EXPECT_EQ(text(screen, "receiptLitres"),
                  QStringLiteral("Enter both dips to see the quantity."));
        stack.pop();
        settle();
        if (c.withReading)
            store->deleteReading(*store->readingById("t1", "r1"));
    }
}

TEST_F(NewReceipt, AnotherTankRefillsBeforeAndLeavesAfter) {
    // The two readings differ in day, dip, density and temperature, so a field left over from T1
    // would show.
    addReading("r1", "t1", kEight, 1000);
    addReading("r2", "t2", DateTime::local(2024, 3, 4, 7, 15), 500, 900.5, 20);
    open();
    // Typed before the tank is changed, to show that the new tank's figures replace Before alone.
    enterAfter("1500");
    auto* box = part<QComboBox>(screen, "tankBox");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(screen->tank().id, "t2");
    EXPECT_EQ(screen->beforeAt(), DateTime::local(2024, 3, 4, 7, 15));
    EXPECT_EQ(field(screen->beforeSection(), "dipField")->text(), QStringLiteral("500"));
    EXPECT_EQ(field(screen->beforeSection(), "temperatureField")->text(), QStringLiteral("20.00"));
    EXPECT_EQ(field(screen->beforeSection(), "densityField")->text(), QStringLiteral("900.5"));
    EXPECT_EQ(text(screen->beforeSection(), "sectionText"),
              QStringLiteral("Started from the last reading · 04-Mar-24 07:15"));
    EXPECT_EQ(field(screen->afterSection(), "dipField")->text(), QStringLiteral("1,500"));
    EXPECT_EQ(screen->afterAt(), DateTime::local(2024, 3, 5, 9, 30));
}

// The suggested form number follows the kind until the user types one.
TEST_F(NewReceipt, TheFormNumberFollowsTheKindUntilTypedIn) {
    // The ids "x" and "y" are the before and the after reading; saveReceipt() takes the after
    // reading first.
    Receipt in = records::receipt("a", "p1", "t1", "x", "y");
    in.formNo = "RC-007";
    Receipt out = records::receipt("b", "p1", "t1", "x", "y", ReceiptKind::transfer);
    out.formNo = "TR-041";
    store->saveReceipt(in, records::reading("y", "t1", kEight),
                       records::reading("x", "t1", kEight));
    store->saveReceipt(out, records::reading("y", "t1", kEight),
                       records::reading("x", "t1", kEight));
    open();
    // The numbering runs on separately for the two kinds: RC-007 leads to RC-008 here and TR-041
    // to TR-042 below.
    EXPECT_EQ(formNo(), QStringLiteral("RC-008"));
    click(screen, "kindTransfer");
    EXPECT_EQ(formNo(), QStringLiteral("TR-042"));
    EXPECT_EQ(screen->header()->title(), QStringLiteral("Transfer (out)"));
    EXPECT_EQ(text(screen, "tankLabel"), QStringLiteral("Issuing tank"));
    EXPECT_EQ(part<LabeledTextField>(screen, "partyFieldBox")->labelLabel()->text(),
              QStringLiteral("Receiver"));
    EXPECT_EQ(screen->saveButton()->text(), QStringLiteral("Save transfer"));
    // From here the number is the user's: going back to a receipt must keep F-1 and not bring
    // RC-008 back.
    type(screen, "formNoField", "F-1");
    click(screen, "kindReceipt");
    EXPECT_EQ(formNo(), QStringLiteral("F-1"));
}

// A mass that moved against the kind (or not at all) is refused, with a way to the other kind.
TEST_F(NewReceipt, AMismatchOffersTheOtherKind) {
    // One reading serves both rows, as neither saves: Before is 1,000 mm each time, and After goes
    // to 500 or to 1,500.
    addReading("r1", "t1", kEight, 1000);
    const struct {
        const char* name;
        const char* kindSegment; // nullptr: the receipt the page starts with
        const char* afterDip;
        const char* error;
        const char* button;
        ReceiptKind other;
    } cases[] = {
        {"a receipt that fell", nullptr, "500",
         "After stock is not higher than Before. A receipt must increase the stock — is this a "
         "Transfer?",
         "Change to Transfer", ReceiptKind::transfer},
        {"a transfer that rose", "kindTransfer", "1500",
         "After stock is not lower than Before. A transfer must reduce the stock — is this a "
         "Receipt?",
         "Change to Receipt", ReceiptKind::receipt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        if (c.kindSegment)
            click(screen, c.kindSegment);
        // Level first: nothing moved is no receipt and no transfer either.
        enterAfter("1000");
        EXPECT_TRUE(shown(screen, "mismatch"));
        enterAfter(QString::fromLatin1(c.afterDip));
        EXPECT_TRUE(shown(screen, "mismatch"));
        EXPECT_EQ(part<ErrorBox>(screen, "mismatchError")->text(), QString::fromUtf8(c.error));
        // While the mass has moved the wrong way no quantity is shown, though both dips are
        // complete, and Save stays off.
        EXPECT_EQ(quantity(), QStringLiteral("—"));
        EXPECT_FALSE(screen->saveButton()->isEnabled());
        EXPECT_EQ(part<QAbstractButton>(screen, "changeKindButton")->text(),
                  QString::fromLatin1(c.button));
        // Changing the kind keeps the dips and judges them again. Both rows end with the same
        // quantity: 500 mm × 100 L = 50,000 L, and 50,000 × 0.8489 / 1000 = 42.445 MT.
        click(screen, "changeKindButton");
        EXPECT_EQ(screen->kind(), c.other);
        EXPECT_FALSE(shown(screen, "mismatch"));
        EXPECT_EQ(quantity(), QStringLiteral("42.445"));
        EXPECT_TRUE(screen->saveButton()->isEnabled());
        stack.pop();
        settle();
    }
}

// After must be strictly later than Before.
TEST_F(NewReceipt, TheAfterTimeMustBeLater) {
    addReading("r1", "t1", kEight, 1000);
    open();
    enterAfter("1500");
    EXPECT_FALSE(shown(screen, "timeError"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    const struct {
        QTime after;
        bool refused;
    } cases[] = {{QTime(8, 0), true}, {QTime(7, 59), true}, {QTime(8, 1), false}};
    // The rows work on one open page with Before at 08:00: the same minute and the one before it
    // are refused, and 08:01 then has to clear the error left by them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after.toString().toStdString());
        pickTime(screen->afterSection(), c.after);
        EXPECT_EQ(shown(screen, "timeError"), c.refused);
        EXPECT_EQ(screen->saveButton()->isEnabled(), !c.refused);
    }
}

// An untouched Before shares the tank's last reading; a changed one is stored anew.
TEST_F(NewReceipt, SavingStoresTheAfterReadingAndBeforeOnlyWhenChanged) {
    // One tank for each row: a saved receipt leaves a reading at 09:30, which would be the last
    // one for the next row on the same tank.
    Tank third = records::tank("t3", "p1", "T3", records::straightChart(301, 10, 1000));
    third.sortOrder = 3;
    store->saveTank(third);
    const struct {
        const char* name;
        int tank; // its place in the drop-down
        std::function<void(NewReceipt&)> touch;
        bool shared;
        DateTime beforeAt;
        double beforeDens;
    } cases[] = {
        {"untouched", 0, [](NewReceipt&) {}, true, kEight, 850},
        {"density changed", 1,
         [](NewReceipt& t) { type(t.screen->beforeSection(), "densityField", "851.2"); }, false,
         kEight, 851.2},
        {"time moved", 2,
         [](NewReceipt& t) { t.pickTime(t.screen->beforeSection(), QTime(7, 30)); }, false,
         DateTime::local(2024, 3, 5, 7, 30), 850},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tankId = "t" + std::to_string(c.tank + 1);
        addReading("r-" + tankId, tankId, kEight, 1000);
        open();
        // The page opens on T1, so the place in the drop-down is the number of steps down. The
        // tank is chosen before touch() runs, because a new tank fills Before in again and would
        // undo the change.
        for (int i = 0; i < c.tank; ++i)
            QTest::keyClick(part<QComboBox>(screen, "tankBox"), Qt::Key_Down);
        c.touch(*this);
        enterAfter("1500");
        // The spaces around the name are there to be trimmed: the receipt is expected to hold the
        // bare name.
        type(screen, "partyField", "  XYZ Petroleum  ");
        type(screen, "referenceField", "CH-1024");
        type(screen, "statedField", "42.5");
        click(screen, "saveButton");

        auto* detail = dynamic_cast<ReceiptDetailScreen*>(stack.top());
        ASSERT_NE(detail, nullptr);
        EXPECT_EQ(stack.depth(), 2); // the detail took the new page's place
        const Receipt* saved = store->receiptById(detail->receiptId());
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->tankId, tankId);
        EXPECT_EQ(saved->plantId, "p1");
        EXPECT_EQ(saved->supplier, "XYZ Petroleum");
        EXPECT_EQ(saved->reference, "CH-1024");
        EXPECT_EQ(saved->supplierMt, 42.5);
        // Shared, the tank has its first reading and the new After. Otherwise there are three, as
        // the changed Before is added and the first reading stays.
        EXPECT_EQ(store->readingsOf(tankId).size(), c.shared ? 2u : 3u);
        const Reading* before = store->readingById(tankId, saved->before);
        const Reading* after = store->readingById(tankId, saved->after);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        // Compares two truths: the receipt points at the first reading exactly when the row says
        // it is shared.
        EXPECT_EQ(before->id == "r-" + tankId, c.shared);
        EXPECT_EQ(before->at, c.beforeAt);
        EXPECT_EQ(before->dens, c.beforeDens);
        // Holds for a shared reading too, so saving also tags the reading that was in the store
        // before the page opened.
        EXPECT_EQ(before->tag, "receipt-before");
        EXPECT_EQ(after->tag, "receipt-after");
        EXPECT_EQ(after->dip, 1500);
        EXPECT_EQ(after->at, DateTime::local(2024, 3, 5, 9, 30));
        stack.pop();
        settle();
    }
}

// While the receipt is being written Save cannot start a second one.
TEST_F(NewReceipt, SaveIsOffWhileTheReceiptIsWritten) {
    struct Watching : MemoryBackend {
        std::function<void()> onWrite;
        void apply(const WriteBatch& batch) override {
            // Calls the hook before the batch is stored, so the test sees the button in the middle
            // of the save. The hook is empty while the tank is set up and those writes pass
            // unwatched.
            if (onWrite)
                onWrite();
            MemoryBackend::apply(batch);
        }
    };
    // Owned by the store made below; this pointer is kept to set the hook.
    auto* watching = new Watching;
    // A store of its own (the fixture's notifier stays on the fixture's store).
    auto own = AppStore::open(std::unique_ptr<StorageBackend>(watching));
    StoreNotifier ownNotifier(*own);
    own->savePlant(records::plant("p1", "Harbour Fuels"));
    own->saveTank(records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000)));
    auto* page = new NewReceiptScreen(ownNotifier);
    stack.push(page);
    // This tank has no reading to start from, so Before is typed in like After.
    for (auto [section, dip] :
         {std::pair{page->beforeSection(), "1000"}, std::pair{page->afterSection(), "1500"}})
        enter(section, QString::fromLatin1(dip));
    std::vector<bool> enabled;
    // Set once the entries are in, so what is recorded comes from the click on Save.
    watching->onWrite = [&] { enabled.push_back(page->saveButton()->isEnabled()); };
    click(page, "saveButton");
    // Checks two things at once: one write was made, and the button was off during it. A second
    // write would add an entry and fail the comparison.
    EXPECT_EQ(enabled, std::vector<bool>{false});
    EXPECT_EQ(own->receipts().size(), 1u);
    // The hook refers to local variables and to the page, so it is removed before the page goes.
    watching->onWrite = nullptr;
    // The page uses the local store and notifier, which are destroyed before the fixture's stack;
    // it has to be gone before this test returns.
    stack.pop();
    settle();
}

// The stated quantity against the measured one, typed on the page. The tank's chart gives a
// litre per mm, so that a dip of 703,499 mm is 597.200 MT.
TEST_F(NewReceipt, TheStatedQuantityGivesTheDifference) {
    // Saved under the id t1, this takes the place of the fixture's tank. Its chart has two rows, 0
    // and 1,000,000 mm, with 1,000,000 L between them.
    store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(2, 1000000, 1000000)));
    Reading empty = records::reading("r1", "t1", kEight, 0);
    store->addReading(empty);
    open();
    type(screen->afterSection(), "dipField", "703499");
    type(screen->afterSection(), "temperatureField", "15");
    type(screen->afterSection(), "densityField", "850");
    EXPECT_EQ(quantity(), QStringLiteral("597.200"));
    const struct {
        const char* stated;
        const char* difference; // nullptr: none shown
    } cases[] = {
        {"", nullptr},
        {"600", "\u22122.800 MT (-0.47 %)"},
        {"0", "+597.200 MT (\u2014)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stated);
        type(screen, "statedField", QString::fromLatin1(c.stated));
        EXPECT_EQ(shown(screen, "receiptDifference"), c.difference != nullptr);
        if (c.difference) {
            EXPECT_EQ(part<LabeledValue>(screen, "receiptDifferenceValue")->valueLabel()->text(),
                      QString::fromUtf8(c.difference));
        }
    }
}

// While the receipt is entered, the card weighs the difference against the tolerance of the
// dips themselves: from 500 to 1,000 mm of a 100 L/mm chart at 850 kg/m³ and 15 °C, ± 0.133 MT
// (worked out in the receipt detail's test).
TEST_F(NewReceipt, TheDifferenceIsWeighedAgainstTheMeasurementTolerance) {
    // From 500 to 1,000 mm is 50,000 L, or 42.445 MT.
    store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000)));
    Reading last = records::reading("r1", "t1", kEight, 50000);
    last.dip = 500;
    store->addReading(last);
    open();
    enterAfter(QStringLiteral("1000"));
    EXPECT_EQ(quantity(), QStringLiteral("42.445"));
    // Against 42.445 MT, a stated 42.5 is 0.055 off, within 0.133, and a stated 42.3 is 0.145 off,
    // beyond it. The tolerance comes from the dips, so it reads the same in both rows.
    const struct {
        const char* stated;
        const char* verdict; // nullptr: no difference, no tolerance shown
    } cases[] = {
        {"", nullptr},
        {"42.5", "Within measurement tolerance"},
        {"42.3", "Beyond measurement tolerance"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stated);
        type(screen, "statedField", QString::fromLatin1(c.stated));
        EXPECT_EQ(shown(screen, "receiptTolerance"), c.verdict != nullptr);
        if (c.verdict) {
            EXPECT_EQ(text(screen, "receiptToleranceValue"), QStringLiteral("\u00B1 0.133 MT"));
            EXPECT_EQ(text(screen, "receiptToleranceVerdict"), QString::fromUtf8(c.verdict));
        }
    }
}

// The store refuses the write: the page says why, keeps every entry and stays, while the store
// holds nothing of the receipt; the next try stores the receipt and its reading once, under the
// ids of the first.
TEST_F(NewReceipt, AFailedWriteKeepsThePage) {
    addReading("r1", "t1", kEight, 1000);
    open();
    enterAfter("1500");
    type(screen, "partyField", "XYZ");
    type(screen, "statedField", "42.5");
    // Switched on after the tank and the reading are stored, so that the save is the write
    // refused.
    backend->failWrites = true;
    click(screen, "saveButton");
    EXPECT_EQ(notice(), QStringLiteral("Could not save: the disk is full"));
    // Stops the test if the page has gone, as the checks below read its fields.
    ASSERT_EQ(stack.top(), screen.data());
    EXPECT_EQ(field(screen->afterSection(), "dipField")->text(), QStringLiteral("1,500"));
    EXPECT_EQ(part<QLineEdit>(screen, "partyField")->text(), QStringLiteral("XYZ"));
    EXPECT_EQ(part<QLineEdit>(screen, "statedField")->text(), QStringLiteral("42.5"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_TRUE(store->receipts().empty());
    ASSERT_EQ(store->readingsOf("t1").size(), 1u);
    // The shared Before would have been tagged by a save; its tag is still empty, so the failed
    // one left no trace on it.
    EXPECT_EQ(store->readingsOf("t1").front()->tag, "");
    EXPECT_EQ(text(screen->beforeSection(), "sectionText"),
              QStringLiteral("Started from the last reading · 05-Mar-24 08:00"));

    backend->failWrites = false;
    click(screen, "saveButton");
    ASSERT_NE(dynamic_cast<ReceiptDetailScreen*>(stack.top()), nullptr);
    EXPECT_EQ(store->receipts().size(), 1u);
    EXPECT_EQ(store->readingsOf("t1").size(), 2u);
    // Reads the stored text itself, not the store's own lists. Each reading has one "tankId", so
    // two of them mean the retry added After once.
    const QString stored = QString::fromStdString(backend->read("kv1.readings.t1").value_or(""));
    EXPECT_EQ(stored.count(QStringLiteral("\"tankId\"")), 2);
    // The text refused the first time equals the text stored now, ids included, so the second try
    // did not make up new ones.
    EXPECT_EQ(backend->refusedText("kv1.readings.t1"), stored.toStdString());
    EXPECT_EQ(backend->refusedText("kv1.receipts"), backend->read("kv1.receipts").value_or(""));
}

} // namespace
} // namespace korvane
