#include "data/format.h"
#include "data/store.h"
#include "flaky_backend.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/dip_fields.h"
#include "ui/screens/edit_reading_screen.h"
#include "ui/screens/reading_trail.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/number_field.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

const DateTime kNow = DateTime::local(2024, 3, 5, 9, 30, 20);
const DateTime kTaken = DateTime::local(2024, 3, 4, 8, 15);

// A tank with a chart of 100 L per mm (0–3,000 mm) and one reading of 1,000 mm taken at 31.5 °C
// and 851.2 kg/m³. Its stored volume, 99,500 L, is not what the chart gives for 1,000 mm today
// (100,000 L), so that a figure kept and a figure recomputed can be told apart.
struct EditReading : ::testing::Test {
    SeamScope clock = Clock::seam().replace([] { return kNow; });
    FlakyBackend* backend = new FlakyBackend;
    std::unique_ptr<AppStore> store = AppStore::open(std::unique_ptr<StorageBackend>(backend));
    StoreNotifier notifier{*store};
    PageStack stack;
    QPointer<EditReadingScreen> editor;

    EditReading() {
        store->savePlant(records::plant("p1", "Harbour Fuels"));
        store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000)));
        Reading r = records::reading("r1", "t1", kTaken, 99500, 851.2, 31.5);
        r.dip = 1000;
        store->addReading(r);
        stack.push(new QWidget);
        stack.resize(900, 1000);
    }
    ~EditReading() override {
        if (FloatingNotice* notice = currentNotice(&stack))
            delete notice;
    }

    EditReadingScreen* open(const std::string& readingId = "r1") {
        editor = new EditReadingScreen(notifier, *store->tankById("t1"),
                                       *store->readingById("t1", readingId));
        stack.push(editor);
        stack.show();
        settle();
        return editor;
    }
    NumberField* field(const char* name) const {
        return part<NumberField>(editor, (std::string(name) + "Box").c_str());
    }
    // The WAS and NOW figures of a comparison row.
    std::pair<QString, QString> row(const char* name) const {
        const QWidget* r = part(editor, name);
        return {text(r, "was"), text(r, "now")};
    }
    QString notice() const {
        FloatingNotice* n = currentNotice(const_cast<PageStack*>(&stack));
        return n ? n->text() : QString();
    }
    const Reading& stored() const { return *store->readingById("t1", "r1"); }
};

// Opened and left alone, nothing can be saved, in either density unit: the density field shows
// the stored 851.2 kg/m³ as 0.8512 g/cm³, which reads back within the tolerance. Any field
// changed and typed back again leaves it so.
TEST_F(EditReading, UnchangedCannotBeSavedInEitherUnit) {
    const struct {
        DensityUnit unit;
        const char* density;
        const char* other;
    } cases[] = {{DensityUnit::kgM3, "851.2", "850"}, {DensityUnit::gCm3, "0.8512", "0.85"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        store->updateSettings([&](AppSettings& s) { s.densityUnit = c.unit; });
        open();
        EXPECT_EQ(editor->header()->eyebrow(), QStringLiteral("EDIT READING"));
        EXPECT_EQ(editor->header()->title(), QStringLiteral("T1 · 04-Mar-24 08:15"));
        EXPECT_EQ(field("dipField")->text(), QStringLiteral("1,000"));
        EXPECT_EQ(field("temperatureField")->text(), QStringLiteral("31.50"));
        EXPECT_EQ(field("densityField")->text(), QString::fromLatin1(c.density));
        for (const char* name : {"dipField", "temperatureField", "densityField"}) {
            EXPECT_TRUE(field(name)->highlighted()) << name;
            EXPECT_EQ(field(name)->helper(), QStringLiteral("Same as was")) << name;
        }
        EXPECT_FALSE(editor->saveButton()->isEnabled());

        type(editor, "densityField", QString::fromLatin1(c.other));
        EXPECT_TRUE(editor->saveButton()->isEnabled());
        EXPECT_EQ(field("densityField")->helper(),
                  QStringLiteral("Changed · was ") + QString::fromLatin1(c.density));
        type(editor, "densityField", QString::fromLatin1(c.density));
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        // A reason alone is no correction.
        type(editor, "reasonField", QStringLiteral("checked"));
        EXPECT_FALSE(editor->saveButton()->isEnabled());
        stack.pop();
        settle();
    }
}

// A new time alone is a correction: the reading moves and is marked edited, with its reason,
// but keeps its dip, stored volume and figures.
TEST_F(EditReading, OnlyTheTimeChanged) {
    open();
    const SeamScope times = TimePicker::answers().answer(QTime(10, 45));
    click(editor, "pick-time");
    EXPECT_EQ(editor->at(), DateTime::local(2024, 3, 4, 10, 45));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    type(editor, "reasonField", QStringLiteral("  Entered at the wrong hour "));
    click(editor, "saveButton");

    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(notice(), QStringLiteral("Reading corrected. Stock and reports updated."));
    Reading expected =
        records::reading("r1", "t1", DateTime::local(2024, 3, 4, 10, 45), 99500, 851.2, 31.5);
    expected.dip = 1000;
    expected.createdAt = stored().createdAt;
    expected.editedAt = kNow;
    expected.editReason = "Entered at the wrong hour";
    // What it replaced is kept: the reading at its old time, unedited.
    ASSERT_EQ(stored().versions.size(), 1u);
    const ReadingVersion& replaced = stored().versions.back();
    EXPECT_EQ(replaced.reason, "Entered at the wrong hour");
    EXPECT_EQ(replaced.reading.at, DateTime::local(2024, 3, 4, 8, 15));
    EXPECT_FALSE(replaced.reading.editedAt);
    expected.versions = stored().versions;
    EXPECT_EQ(stored(), expected);
}

// The comparison: WAS is the stored reading, NOW the fields. A new dip takes its volume from the
// chart; the stored dip typed back brings back the stored volume, not the chart's.
TEST_F(EditReading, ANewDipRecomputesAndTheStoredDipRestores) {
    store->updateSettings([](AppSettings& s) { s.densityUnit = DensityUnit::kgM3; });
    Reading plain = stored();
    plain.temp = 15;
    plain.dens = 850;
    store->updateReading(plain);
    open();
    EXPECT_EQ(row("compareHead"), std::make_pair(QStringLiteral("WAS"), QStringLiteral("NOW")));
    EXPECT_EQ(row("compareVolume"),
              std::make_pair(QStringLiteral("99,500"), QStringLiteral("99,500")));
    EXPECT_EQ(row("compareDensity15"),
              std::make_pair(QStringLiteral("0.8500"), QStringLiteral("0.8500")));
    EXPECT_EQ(row("compareVcf"),
              std::make_pair(QStringLiteral("1.0000"), QStringLiteral("1.0000")));
    EXPECT_EQ(row("compareWcf"),
              std::make_pair(QStringLiteral("0.8489"), QStringLiteral("0.8489")));
    EXPECT_EQ(row("compareMass"),
              std::make_pair(QStringLiteral("84.466"), QStringLiteral("84.466")));

    type(editor, "dipField", QStringLiteral("1200"));
    EXPECT_EQ(row("compareVolume"),
              std::make_pair(QStringLiteral("99,500"), QStringLiteral("120,000")));
    EXPECT_EQ(row("compareMass").second, QStringLiteral("101.868"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());

    type(editor, "dipField", QStringLiteral("1000"));
    EXPECT_EQ(row("compareVolume").second, QStringLiteral("99,500"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    // Beyond the chart: the dip's error, no volume, nothing to save.
    type(editor, "dipField", QStringLiteral("3500"));
    EXPECT_TRUE(field("dipField")->hasError());
    EXPECT_EQ(row("compareVolume").second, QStringLiteral("—"));
    EXPECT_EQ(row("compareMass").second, QStringLiteral("—"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    type(editor, "dipField", QStringLiteral("1200"));
    click(editor, "saveButton");
    EXPECT_EQ(stored().dip, 1200);
    EXPECT_EQ(stored().vol, 120000);
}

// Out of the tables' range the warnings become error boxes and NOW has no quantity; in range
// with a warning they are notices.
TEST_F(EditReading, WarningsOfTheNewFigures) {
    open();
    EXPECT_FALSE(shown(editor, "warnings"));
    type(editor, "densityField", QStringLiteral("1200"));
    EXPECT_TRUE(shown(editor, "warnings"));
    EXPECT_NE(editor->findChild<ErrorBox*>(QStringLiteral("warningError")), nullptr);
    EXPECT_EQ(row("compareMass").second, QStringLiteral("—"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
}

// The notice names the day being saved to, and the receipt that will follow the correction.
TEST_F(EditReading, TheNoticeNamesTheDayAndTheReceipt) {
    open();
    EXPECT_EQ(part<NoticeBox>(editor, "editNotice")->text(),
              QStringLiteral("Stock and the Daily Stock Report for 04-Mar-24 will use the "
                             "corrected figure. The reading will show \"Edited\"."));
    const SeamScope dates = DatePicker::answers().answer(QDate(2024, 3, 1));
    click(editor, "pick-date");
    EXPECT_TRUE(
        part<NoticeBox>(editor, "editNotice")->text().contains(QStringLiteral("01-Mar-24")));
    stack.pop();
    settle();

    Reading before = records::reading("r0", "t1", DateTime::local(2024, 3, 4, 7, 0));
    store->saveReceipt(records::receipt("c1", "p1", "t1", "r0", "r1"), Reading(stored()), before);
    open();
    EXPECT_EQ(part<NoticeBox>(editor, "editNotice")->text(),
              QStringLiteral("Stock and the Daily Stock Report for 04-Mar-24 will use the "
                             "corrected figure, and so will the receipt / transfer that uses this "
                             "reading. The reading will show \"Edited\"."));
}

// Delete asks first, says when a receipt uses the reading, and removes only the reading: the
// receipt stays and has no quantity any more. Cancel leaves everything.
TEST_F(EditReading, DeleteAsksAndSaysWhenAReceiptUsesTheReading) {
    const QString plain = QStringLiteral("T1 · 04-Mar-24 08:15 will be removed. The stock for "
                                         "that day will use the previous reading.");
    const struct {
        const char* name;
        bool receipt;
        QString message;
    } cases[] = {
        {"plain reading", false, plain},
        {"a receipt's reading", true,
         plain + QStringLiteral(" This reading belongs to a receipt / transfer, which will no "
                                "longer show a quantity.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!store->readingById("t1", "r1")) {
            Reading r = records::reading("r1", "t1", kTaken, 99500, 851.2, 31.5);
            r.dip = 1000;
            store->addReading(r);
        }
        if (c.receipt) {
            Reading before = records::reading("r0", "t1", DateTime::local(2024, 3, 4, 7, 0));
            store->saveReceipt(records::receipt("c1", "p1", "t1", "r0", "r1"), Reading(stored()),
                               before);
            ASSERT_TRUE(store->receiptResult(*store->receiptById("c1")));
        }
        open();
        {
            const SeamScope no = DeleteReadingDialog::answers().answer(std::nullopt);
            click(editor, "deleteButton");
            EXPECT_EQ(DeleteReadingDialog::answers().lastRequest()->message, c.message);
        }
        EXPECT_EQ(stack.depth(), 2);
        EXPECT_NE(store->readingById("t1", "r1"), nullptr);

        const Reading was = stored();
        const SeamScope yes = DeleteReadingDialog::answers().answer(QStringLiteral(" Wrong tank "));
        click(editor, "deleteButton");
        EXPECT_EQ(stack.depth(), 1);
        EXPECT_EQ(notice(), QStringLiteral("Reading deleted."));
        EXPECT_EQ(store->readingById("t1", "r1"), nullptr);
        // The reading is kept among the deleted ones, as it was, with the reason given.
        const Reading& deleted = store->deletedReadingsOf("t1").back();
        ASSERT_TRUE(deleted.deleted());
        EXPECT_EQ(deleted.versions.back().reading, was);
        EXPECT_EQ(deleted.versions.back().reason, "Wrong tank");
        EXPECT_EQ(deleted.versions.back().replacedAt, kNow);
        if (c.receipt) {
            ASSERT_NE(store->receiptById("c1"), nullptr);
            EXPECT_FALSE(store->receiptResult(*store->receiptById("c1")));
        }
    }
}

// The store refuses the write: the editor says so, keeps every edit and stays, while the store
// still holds the reading as it was; the next try goes through.
TEST_F(EditReading, AFailedWriteKeepsTheEditorAndItsEdits) {
    const struct {
        const char* name;
        const char* failing;
    } cases[] = {{"correction", "saveButton"}, {"deletion", "deleteButton"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        type(editor, "dipField", QStringLiteral("1200"));
        type(editor, "reasonField", QStringLiteral("Re-dipped"));
        const Reading before = stored();
        backend->failWrites = true;
        {
            const SeamScope yes = DeleteReadingDialog::answers().answer(QString());
            click(editor, c.failing);
        }
        EXPECT_EQ(notice(), QStringLiteral("Could not save: the disk is full"));
        EXPECT_EQ(stack.depth(), 2);
        EXPECT_EQ(field("dipField")->text(), QStringLiteral("1,200"));
        EXPECT_EQ(part<QLineEdit>(editor, "reasonField")->text(), QStringLiteral("Re-dipped"));
        EXPECT_TRUE(editor->saveButton()->isEnabled());
        ASSERT_NE(store->readingById("t1", "r1"), nullptr);
        EXPECT_EQ(stored(), before);

        backend->failWrites = false;
        click(editor, "saveButton");
        EXPECT_EQ(stack.depth(), 1);
        EXPECT_EQ(notice(), QStringLiteral("Reading corrected. Stock and reports updated."));
        ASSERT_NE(store->readingById("t1", "r1"), nullptr);
        EXPECT_EQ(stored().dip, 1200);
        EXPECT_EQ(stored().editReason, "Re-dipped");
        // What the disk holds is the correction, once: the reading, with one more version than
        // before (what it replaced), and nothing of the refused try.
        EXPECT_EQ(stored().versions.size(), before.versions.size() + 1);
        auto disk = [&](const char* key) {
            return QString::fromStdString(backend->read(key).value_or(""));
        };
        const QString readings = disk("kv1.readings.t1");
        EXPECT_EQ(readings.count(QStringLiteral("\"id\":\"r1\"")), 1);
        EXPECT_TRUE(readings.contains(QStringLiteral("\"dip\":1200")));
        const QString versions = disk("kv1.versions.t1"); // the reading's entry, then each version
        EXPECT_EQ(versions.count(QStringLiteral("\"id\":\"r1\"")),
                  static_cast<qsizetype>(1 + stored().versions.size()));
        EXPECT_EQ(versions.count(QStringLiteral("\"versions\"")), 1);

        Reading back = stored();
        back.dip = 1000;
        back.vol = 99500;
        store->updateReading(back);
    }
}

// Each correction keeps what it replaced, and the editor lists those newest first: time,
// figures, mass, and when and why each was replaced.
TEST_F(EditReading, EarlierVersionsNewestFirst) {
    open();
    EXPECT_FALSE(part(editor, "readingVersions")->isVisibleTo(editor));
    type(editor, "temperatureField", QStringLiteral("30"));
    type(editor, "reasonField", QStringLiteral("Thermometer replaced"));
    click(editor, "saveButton");
    open();
    type(editor, "dipField", QStringLiteral("1200"));
    click(editor, "saveButton");
    ASSERT_EQ(stored().versions.size(), 2u);

    open();
    EXPECT_TRUE(part(editor, "readingVersions")->isVisibleTo(editor));
    const QList<QWidget*> rows = editor->findChildren<QWidget*>(QStringLiteral("versionRow"));
    ASSERT_EQ(rows.size(), 2);
    const QString time = QString::fromStdString(fmtDateTime(kTaken));
    const QString replaced = QString::fromStdString(fmtDateTime(kNow));
    EXPECT_EQ(text(rows[0], "versionTime"), time);
    EXPECT_EQ(text(rows[0], "versionFigures"), QStringLiteral("1,000 mm · 30.00 °C · 851.2"));
    EXPECT_EQ(text(rows[0], "versionReason"),
              QStringLiteral("Replaced ") + replaced + QStringLiteral(" · no reason given"));
    EXPECT_EQ(text(rows[1], "versionFigures"), QStringLiteral("1,000 mm · 31.50 °C · 851.2"));
    EXPECT_EQ(text(rows[1], "versionReason"),
              QStringLiteral("Replaced ") + replaced + QStringLiteral(" · Thermometer replaced"));
    for (QWidget* row : rows) {
        EXPECT_TRUE(text(row, "versionMass").endsWith(QStringLiteral(" MT")));
        EXPECT_NE(text(row, "versionMass"),
                  text(rows[0] == row ? rows[1] : rows[0], "versionMass"));
    }
}

} // namespace
} // namespace korvane
