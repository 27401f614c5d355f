/*
 * Drives the tank editor through its own widgets and checks both what the page shows and what
 * reaches the store. A usual test saves a plant, opens the editor, pastes or picks a chart, ticks
 * the confirmation, clicks Save and lets the events settle, then looks at the store, the page
 * depth and the floating notice. Dialogs are given prepared answers that hold while a scope object
 * lives; the template test alone works a real dialog. The plant has to exist before a save can
 * succeed, and some tests leave it out on purpose.
 */
#include "data/storage.h"
#include "data/store.h"
#include "flaky_backend.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/chart_card.h"
#include "ui/screens/chart_template.h"
#include "ui/screens/setup_screens.h"
#include "ui/screens/tank_editor.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/number_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// Stands where there is no value to show: the spot check with no dip typed, and the threshold of a
// chart without a fraction table.
const QString kDash = QStringLiteral("\u2014");

// The template's chart with its fraction table in use from 10 mm, so that a dip of 13 mm reads
// the table (1890 + 567) rather than the straight line between the rows (2460).
QString sampleChart(const QString& tankName = QStringLiteral("HFO Tank 01")) {
    // Each fraction row adds 189 L per mm and the table ends at 9 mm, because a tenth millimetre
    // is already the next row of the main table.
    return QStringLiteral("Tank name,%1\n"
                          "Fraction threshold dip (mm),10\n"
                          "Dip (mm),Volume (L)\n"
                          "0,0\n10,1890\n20,3790\n30,5690\n"
                          "Fraction (mm),Volume (L)\n"
                          "1,189\n2,378\n3,567\n4,756\n5,945\n6,1134\n7,1323\n8,1512\n9,1701\n")
        .arg(tankName);
}

// What sampleChart() must give, in display order: rows, usual step, dip range, volume range,
// fraction range, threshold. The tests compare the whole list or pick entries by position, so the
// order matters.
const QStringList kSampleSummary = {
    QStringLiteral("4"),
    QStringLiteral("10 mm"),
    QStringLiteral("0 \u2013 30 mm"),
    QStringLiteral("0 \u2013 5,690 L"),
    QStringLiteral("1\u20139 mm"),
    QStringLiteral("10 mm"),
};

// Both lines appear together when a chart has no errors. Warnings are added after them and do not
// replace them.
const QStringList kAllClear = {QStringLiteral("Dip increasing, no duplicates"),
                               QStringLiteral("Volume never decreases")};

// Member order matters here. Members are built from top to bottom and destroyed in reverse, so the
// pages go before the notifier and the store they work with, and the replaced clock outlasts them
// all.
class TankEditorTest : public ::testing::Test {
protected:
    // Time stands still at this moment, which lets a test compare an import time exactly.
    const SeamScope clock =
        Clock::seam().replace([] { return DateTime::local(2024, 3, 5, 9, 30); });
    // Owned by the store from the next line on. This plain pointer is kept only so that a test can
    // switch write failures on and off, and it is valid as long as the store is.
    FlakyBackend* backend = new FlakyBackend;
    std::unique_ptr<AppStore> store = AppStore::open(std::unique_ptr<StorageBackend>(backend));
    StoreNotifier notifier{*store};
    // The window: a first page that stays, with the editor pushed over it.
    PageStack stack;
    // The page opened last; null until open() has run. It is not owned here, and after a save or
    // delete closes the page it must not be used until the next open().
    AddTankScreen* screen = nullptr;

    TankEditorTest() {
        stack.push(new QWidget);
        stack.resize(1000, 800);
    }

    // The id "p1" is the one saveTank() puts on its tanks, so the two have to stay in step.
    void savePlant() { store->savePlant(records::plant("p1", "Harbour Fuels")); }
    Tank saveTank(const std::string& name, std::optional<double> capacity, double dead,
                  std::optional<ChartData> chart = std::nullopt) {
        // The id comes from the name: "T1" is stored as "t-T1". Saving the same name again
        // therefore addresses the same tank, which the looping tests rely on.
        Tank tank = records::tank("t-" + name, "p1", name, std::move(chart));
        tank.capacityMt = capacity;
        tank.deadStockMt = dead;
        store->saveTank(tank);
        // Returns a copy as the store holds it, so a test can go on using it after the stored tank
        // has changed or gone.
        return *store->tankById(tank.id);
    }

    // Each call pushes one more page and moves the screen pointer to it. Pages opened earlier and
    // not closed stay underneath, so only tests that close their editor can count on a depth of 1.
    AddTankScreen& open(std::optional<Tank> tank = std::nullopt, bool setup = false) {
        screen = new AddTankScreen(notifier, std::move(tank), setup);
        stack.push(screen);
        stack.show();
        // Focus goes to a field only in the active window.
        stack.activateWindow();
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a reference does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&stack));
        return *screen;
    }
    void paste(const QString& chart) {
        // The scope needs a name: an unnamed temporary would end with this statement, before the
        // click below asks for the answer.
        const SeamScope answer = PasteChartDialog::answers().answer(chart);
        click(screen, "pasteButton");
    }
    // A button's label as it shows: "&&" is an ampersand, a single "&" marks a shortcut.
    QString shownText(const char* name) const {
        // The double ampersands are parked as \x01 first, otherwise removing the shortcut marks
        // would take them too. "Confirm && save" becomes "Confirm \x01 save", loses no character
        // in the second step, and ends as "Confirm & save".
        QString text = part<QAbstractButton>(screen, name)->text();
        return text.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    bool saveEnabled() const { return part<QPushButton>(screen, "saveButton")->isEnabled(); }
    QCheckBox* confirmBox() const { return part<QCheckBox>(screen, "confirmBox"); }
    QStringList summary() const { return part<ChartSummary>(screen, "chartSummary")->values(); }
    QStringList checks() const { return part<ChartChecks>(screen, "chartChecks")->lines(); }
    // An empty string means that no notice is up.
    QString notice() {
        FloatingNotice* shownNotice = currentNotice(&stack);
        return shownNotice ? shownNotice->text() : QString();
    }
};

// The full path for a new tank. The name is left untyped so that it has to come from the chart,
// while capacity and dead stock are typed before the paste and must survive it.
TEST_F(TankEditorTest, NewTankFromAPastedChartIsCheckedConfirmedAndSaved) {
    savePlant();
    open();
    EXPECT_EQ(screen->header()->title(), QStringLiteral("Add tank"));
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(shown(screen, "confirmBox"));
    EXPECT_FALSE(shown(screen, "fileRow"));
    EXPECT_EQ(shownText("pickFileButton"), QStringLiteral("Choose CSV file"));
    type(screen, "capacityField", QStringLiteral("1700"));
    type(screen, "deadField", QStringLiteral("200"));

    paste(sampleChart());
    EXPECT_EQ(part<QLineEdit>(screen, "nameField")->text(), QStringLiteral("HFO Tank 01"));
    EXPECT_EQ(part<ChartFileRow>(screen, "fileRow")->title(), QStringLiteral("Pasted text"));
    EXPECT_EQ(part<ChartFileRow>(screen, "fileRow")->subtitle(), QStringLiteral("4 rows read"));
    EXPECT_EQ(summary(), kSampleSummary);
    EXPECT_EQ(checks(), kAllClear);
    EXPECT_EQ(shownText("pickFileButton"), QStringLiteral("Replace with file"));

    ASSERT_TRUE(shown(screen, "spotCheck"));
    EXPECT_EQ(text(screen, "spotResult"), kDash);
    const struct {
        QString dip, result;
    } spots[] = {
        {QStringLiteral("13"), QStringLiteral("2,457 L")}, // from the fraction table
        {QStringLiteral("30"), QStringLiteral("5,690 L")},
        {QStringLiteral("31"), QStringLiteral("Outside chart")},
        {QString(), kDash},
    };
    for (const auto& spot : spots) {
        type(screen, "spotDipField", spot.dip);
        EXPECT_EQ(text(screen, "spotResult"), spot.result) << spot.dip.toStdString();
    }

    // Nothing is saved until the chart is confirmed against the certificate.
    EXPECT_TRUE(shown(screen, "confirmBox"));
    EXPECT_TRUE(confirmBox()->isEnabled());
    EXPECT_FALSE(confirmBox()->isChecked());
    EXPECT_FALSE(saveEnabled());
    confirmBox()->click();
    ASSERT_TRUE(saveEnabled());
    click(screen, "saveButton");
    settle();

    // ASSERT, because front() on an empty list in the next line would be undefined.
    ASSERT_EQ(store->activeTanks().size(), 1u);
    const Tank& saved = *store->activeTanks().front();
    EXPECT_EQ(saved.name, "HFO Tank 01");
    EXPECT_EQ(saved.plantId, "p1");
    EXPECT_EQ(saved.capacityMt, 1700.0);
    EXPECT_EQ(saved.deadStockMt, 200.0);
    ASSERT_TRUE(saved.chart);
    EXPECT_EQ(saved.chart->points.size(), 4u);
    EXPECT_EQ(saved.chart->fraction.size(), 9u);
    EXPECT_EQ(saved.chart->fractionThresholdMm, 10.0);
    EXPECT_EQ(saved.chart->sourceName, "Pasted text");
    // The frozen clock's time, which shows that the import is stamped from the clock and not from
    // anything in the chart text.
    EXPECT_EQ(saved.chart->importedAt, DateTime::local(2024, 3, 5, 9, 30));
    // Only the fixture's first page is left: a successful save closes the editor.
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(notice(), QStringLiteral("Tank added."));
}

TEST_F(TankEditorTest, DeadStockMustBeBelowAPositiveCapacity) {
    savePlant();
    // This tank exists already and has no chart, so no confirmation is pending and the Save button
    // depends on the two figures.
    open(saveTank("T1", 1700, 200));
    // The error needs a capacity above zero and a dead stock equal to it or more. 1700 / 1700
    // fails and 1700 / 1699.999 passes; with a capacity of 0 or none there is nothing to compare
    // against, so even 0 / 500 passes.
    const struct {
        QString capacity, dead;
        bool error;
    } cases[] = {
        {QStringLiteral("1700"), QStringLiteral("1700"), true},
        {QStringLiteral("1700"), QStringLiteral("1800"), true},
        {QStringLiteral("1700"), QStringLiteral("1699.999"), false},
        {QStringLiteral("0"), QStringLiteral("500"), false},
        {QString(), QStringLiteral("50"), false},
        {QStringLiteral("1700"), QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.capacity + QStringLiteral(" / ") + c.dead).toStdString());
        type(screen, "capacityField", c.capacity);
        type(screen, "deadField", c.dead);
        // Read only after both fields are typed, since the pair in between mixes this case with
        // the one before.
        EXPECT_EQ(part<NumberField>(screen, "deadFieldBox")->error(),
                  c.error ? QStringLiteral("Must be less than the capacity") : QString());
        EXPECT_EQ(saveEnabled(), !c.error);
    }

    // An empty capacity is saved as none.
    type(screen, "capacityField", QString());
    type(screen, "deadField", QStringLiteral("50"));
    click(screen, "saveButton");
    const Tank& saved = *store->tankById("t-T1");
    EXPECT_EQ(saved.capacityMt, std::nullopt);
    EXPECT_EQ(saved.deadStockMt, 50.0);
    EXPECT_EQ(notice(), QStringLiteral("Tank updated."));
}

TEST_F(TankEditorTest, AnEditedTankOpensWithItsFiguresAsTyped) {
    savePlant();
    // A missing capacity and a dead stock of zero both open as an empty field. The empty dead
    // stock must then be saved as 0, and the empty capacity as none.
    const struct {
        std::optional<double> capacity;
        double dead;
        QString capacityText, deadText;
    } cases[] = {
        {1700, 200, QStringLiteral("1700"), QStringLiteral("200")},
        {1700.25, 0, QStringLiteral("1700.25"), QString()},
        {std::nullopt, 12.5, QString(), QStringLiteral("12.5")},
        // More decimals than the field takes: shown exactly, not dropped.
        {12.3456, 0, QStringLiteral("12.3456"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacityText.toStdString());
        open(saveTank("T1", c.capacity, c.dead));
        EXPECT_EQ(part<QLineEdit>(screen, "capacityField")->text(), c.capacityText);
        EXPECT_EQ(part<QLineEdit>(screen, "deadField")->text(), c.deadText);
        // Saved without touching a field. The comparisons below are exact, so the text shown must
        // read back as the very same number: 12.3456 may not come back as 12.346.
        click(screen, "saveButton");
        settle();
        EXPECT_EQ(store->tankById("t-T1")->capacityMt, c.capacity);
        EXPECT_EQ(store->tankById("t-T1")->deadStockMt, c.dead);
    }
}

TEST_F(TankEditorTest, WhatTheChecksShowAndWhenAChartCanBeConfirmed) {
    savePlant();
    // Ten bad rows followed by two good ones. The good rows leave something to summarise, so the
    // summary stays up although the chart cannot be confirmed.
    QString tenBad = QStringLiteral("Dip (mm),Volume (L)\n");
    for (int i = 0; i < 10; ++i)
        tenBad += QStringLiteral("x%1,y\n").arg(i);
    tenBad += QStringLiteral("0,0\n10,100\n");
    // Exactly as many errors as the list shows, so no line with a count may follow.
    QString eightBad = QStringLiteral("Dip (mm),Volume (L)\n");
    for (int i = 0; i < 8; ++i)
        eightBad += QStringLiteral("x%1,y\n").arg(i);
    eightBad += QStringLiteral("0,0\n10,100\n");
    const auto lineErrors = [](int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << QStringLiteral("Line %1: \"x%2\" / \"y\" are not numbers.").arg(i + 2).arg(i);
        return lines;
    };

    // At most eight problems are listed. Ten give eight lines and "2 more problems", with an icon
    // of its own; eight give eight lines and nothing more.
    const struct {
        const char* name;
        QString chart;
        QStringList lines;
        QStringList glyphs;
        bool summary;
        bool confirmable;
    } cases[] = {
        {"single point",
         QStringLiteral("Dip (mm),Volume (L)\n0,0\n"),
         {QStringLiteral("The chart needs at least two dip/volume rows.")},
         {QStringLiteral("error")},
         false,
         false},
        {"ten errors", tenBad, lineErrors(8) << QStringLiteral("2 more problems"),
         QStringList(8, QStringLiteral("error")) << QStringLiteral("more_horiz"), true, false},
        {"eight errors", eightBad, lineErrors(8), QStringList(8, QStringLiteral("error")), true,
         false},
        // The file's capacity line disagrees with the chart: that warning is not shown; the gap
        // is, and warnings do not block the confirmation.
        {"warnings",
         QStringLiteral("Capacity (L),100000\nDip (mm),Volume (L)\n0,0\n10,100\n20,200\n"
                        "30,300\n100,1000\n"),
         QStringList(kAllClear) << QStringLiteral(
             "Gap of 70 mm between 30 and 100 mm (usual step 10 mm). Values in "
             "the gap will be interpolated."),
         {QStringLiteral("check_circle"), QStringLiteral("check_circle"),
          QStringLiteral("warning")},
         true,
         true},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All charts go into the same open editor, so each paste must clear away the lines, icons
        // and summary of the one before.
        paste(c.chart);
        EXPECT_EQ(checks(), c.lines);
        EXPECT_EQ(part<ChartChecks>(screen, "chartChecks")->glyphs(), c.glyphs);
        EXPECT_EQ(shown(screen, "chartSummary"), c.summary);
        // The spot check follows the errors and not the summary: a chart with bad rows still shows
        // its summary but offers no volumes to try.
        EXPECT_EQ(shown(screen, "spotCheck"), c.confirmable);
        EXPECT_TRUE(shown(screen, "confirmBox"));
        EXPECT_EQ(confirmBox()->isEnabled(), c.confirmable);
        // These charts carry no tank name, so one is typed to leave the confirmation as what
        // decides the Save button.
        type(screen, "nameField", QStringLiteral("T1"));
        if (c.confirmable)
            confirmBox()->click();
        EXPECT_EQ(saveEnabled(), c.confirmable);
    }
}

// Rows pasted without the "Dip" line that begins the table are not read: under the parser's own
// findings, one more line says why and where to look.
TEST_F(TankEditorTest, RowsWithoutADipLinePointToTheTemplate) {
    const QString tooShort = QStringLiteral("The chart needs at least two dip/volume rows.");
    const QString hint =
        QStringLiteral("No \u201CDip\u201D header line found: the template shows the layout.");
    // The hint shows when there are rows of figures but no "Dip" line, with commas or with tabs. A
    // text holding only a tank name has no such rows and gets the parser's finding alone.
    const struct {
        const char* name;
        QString chart;
        QString rowsRead;
        QStringList lines;
    } cases[] = {
        {"comma-separated",
         QStringLiteral("0,0\n10,1890\n20,3790\n"),
         QStringLiteral("0 rows read"),
         {tooShort, hint}},
        {"copied from a spreadsheet",
         QStringLiteral("Tank name\tT1\n0\t0\n10\t1890\n"),
         QStringLiteral("0 rows read"),
         {tooShort, hint}},
        {"with the Dip line", QStringLiteral("Dip (mm),Volume (L)\n0,0\n10,1890\n"),
         QStringLiteral("2 rows read"), kAllClear},
        {"no rows at all",
         QStringLiteral("Tank name,T1\n"),
         QStringLiteral("0 rows read"),
         {tooShort}},
    };
    savePlant();
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same editor takes every case, so the third one also shows that the hint goes away
        // once a proper table is pasted.
        paste(c.chart);
        EXPECT_EQ(part<ChartFileRow>(screen, "fileRow")->subtitle(), c.rowsRead);
        EXPECT_EQ(checks(), c.lines);
    }
}

TEST_F(TankEditorTest, PastingFillsOnlyAnEmptyName) {
    savePlant();
    // A name of spaces alone counts as empty and is replaced; a real name is kept.
    const struct {
        QString typed, expected;
    } cases[] = {
        {QString(), QStringLiteral("HFO Tank 01")},
        {QStringLiteral("   "), QStringLiteral("HFO Tank 01")},
        {QStringLiteral("Day tank"), QStringLiteral("Day tank")},
    };
    for (const auto& c : cases) {
        // A fresh editor for each case, because the previous paste has already filled the name in
        // the old one.
        open();
        type(screen, "nameField", c.typed);
        paste(sampleChart());
        EXPECT_EQ(part<QLineEdit>(screen, "nameField")->text(), c.expected)
            << c.typed.toStdString();
    }

    // A cancelled or blank paste changes nothing; a new chart must be confirmed again.
    open();
    paste(sampleChart());
    confirmBox()->click();
    {
        // No value stands for a cancelled dialog. The inner block ends this answer before the next
        // paste sets its own.
        const SeamScope cancel = PasteChartDialog::answers().answer(std::nullopt);
        click(screen, "pasteButton");
    }
    // Only white space, so it is treated like a cancel: the chart and the tick both stay.
    paste(QStringLiteral(" \n\t\n"));
    EXPECT_EQ(summary(), kSampleSummary);
    EXPECT_TRUE(confirmBox()->isChecked());
    // Even the identical chart clears the tick, as the confirmation belongs to one import and not
    // to the text.
    paste(sampleChart());
    EXPECT_FALSE(confirmBox()->isChecked());
}

TEST_F(TankEditorTest, ChartFilesReadTheSameInEveryEncoding) {
    savePlant();
    // The letters outside ASCII make a wrong decoding visible in the name; the figures alone would
    // read the same in several encodings.
    const QString chart = sampleChart(QStringLiteral("Tänk Ø1"));
    // Written out unit by unit after the byte-order mark, as a spreadsheet's "Unicode text".
    const auto utf16 = [&chart](bool littleEndian) {
        QByteArray bytes;
        // The byte-order mark goes through the same loop as the text, so it comes out as FF FE or
        // FE FF to match. "ä" is 00E4, written as E4 00 with the low byte first and 00 E4 with the
        // high byte first.
        for (const QChar unit : QChar(0xFEFF) + chart) {
            const char low = char(unit.unicode() & 0xFF);
            const char high = char(unit.unicode() >> 8);
            bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
        }
        return bytes;
    };
    // In the malformed case C3 announces a two-byte character, but "(" cannot be its second byte.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", chart.toUtf8()},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + chart.toUtf8()},
        {"UTF-16 LE", utf16(true)},
        {"UTF-16 BE", utf16(false)},
        // A stray byte in a comment line is replaced, and the rest still reads.
        {"malformed UTF-8", "# made by \xC3(\n" + chart.toUtf8()},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is used each time; opening for writing only empties the file first, so
        // nothing of the previous encoding is left.
        const QString path = dir.filePath(QStringLiteral("north.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closing flushes the bytes to disk before the editor opens the file by its path.
        file.close();
        const SeamScope chosen = FileDialog::answers().answer(path);
        open();
        click(screen, "pickFileButton");
        EXPECT_EQ(FileDialog::answers().lastRequest()->filter,
                  QStringLiteral("Chart (CSV) (*.csv *.txt)"));
        EXPECT_EQ(part<ChartFileRow>(screen, "fileRow")->title(), QStringLiteral("north.csv"));
        EXPECT_EQ(part<QLineEdit>(screen, "nameField")->text(), QStringLiteral("Tänk Ø1"));
        EXPECT_EQ(summary(), kSampleSummary);
        EXPECT_EQ(checks(), kAllClear);
    }
}

TEST_F(TankEditorTest, AFileThatCannotBeReadOrIsNotChosenChangesNothing) {
    savePlant();
    open();
    const SeamScope unreadable = FileDialog::answers().fail(FileError("Permission denied"));
    click(screen, "pickFileButton");
    EXPECT_EQ(notice(), QStringLiteral("Could not open the file: Permission denied"));
    EXPECT_FALSE(shown(screen, "fileRow"));
    // Set while the failing answer is still in scope, so the newer one has to win. The two scopes
    // then end in reverse order.
    const SeamScope cancelled = FileDialog::answers().answer(std::nullopt);
    click(screen, "pickFileButton");
    EXPECT_FALSE(shown(screen, "fileRow"));
    EXPECT_FALSE(shown(screen, "confirmBox"));
}

// Needs no editor, so it runs without the fixture. The line ends must come back as \r\n, since the
// bytes are handed on undecoded, and a missing file is reported by an exception and not as empty
// content.
TEST(FileOpen, ReadsTheWholeFileUnderItsNameWithoutFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("chart north.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0,0\r\n10,1890\r\n");
    file.close();
    const OpenedFile opened = readWholeFile(path);
    EXPECT_EQ(opened.name, QStringLiteral("chart north.csv"));
    EXPECT_EQ(opened.bytes, QByteArray("0,0\r\n10,1890\r\n"));
    EXPECT_THROW(readWholeFile(dir.filePath(QStringLiteral("missing.csv"))), FileError);
}

TEST_F(TankEditorTest, ChangingOnlyTheNameKeepsTheStoredChart) {
    savePlant();
    // 181 rows, 10 mm apart and 189 L each: the last row is 180 x 10 = 1,800 mm and 180 x 189 =
    // 34,020 L, the ends of the ranges checked below.
    ChartData chart = records::straightChart(181, 10, 189);
    chart.sourceName = "north.csv";
    chart.importedAt = DateTime::local(2023, 1, 2, 8, 0);
    open(saveTank("T1", 1700, 200, chart));
    EXPECT_EQ(screen->header()->title(), QStringLiteral("Tank details"));
    EXPECT_EQ(shownText("saveButton"), QStringLiteral("Save changes"));
    EXPECT_EQ(part<ChartFileRow>(screen, "fileRow")->title(), QStringLiteral("north.csv"));
    EXPECT_EQ(part<ChartFileRow>(screen, "fileRow")->subtitle(),
              QStringLiteral("Imported 02-Jan-23 \u00B7 181 rows"));
    EXPECT_EQ(summary(),
              (QStringList{QStringLiteral("181"), QStringLiteral("10 mm"),
                           QStringLiteral("0 \u2013 1,800 mm"), QStringLiteral("0 \u2013 34,020 L"),
                           QStringLiteral("None"), kDash}));
    // The checks and the confirmation belong to a new import. A stored chart shows neither, and
    // the tank can be saved without a tick.
    EXPECT_FALSE(shown(screen, "chartChecks"));
    EXPECT_FALSE(shown(screen, "confirmBox"));
    EXPECT_EQ(shownText("pickFileButton"), QStringLiteral("Replace with file"));

    type(screen, "nameField", QStringLiteral("North tank"));
    click(screen, "saveButton");
    settle();
    const Tank& saved = *store->tankById("t-T1");
    EXPECT_EQ(saved.name, "North tank");
    ASSERT_TRUE(saved.chart);
    EXPECT_EQ(saved.chart->points.size(), 181u);
    EXPECT_EQ(saved.chart->sourceName, "north.csv");
    // Still the 2023 date and not the frozen clock's 2024: saving a new name does not stamp the
    // chart again.
    EXPECT_EQ(saved.chart->importedAt, DateTime::local(2023, 1, 2, 8, 0));
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(notice(), QStringLiteral("Tank updated."));
}

TEST_F(TankEditorTest, DeleteNamesTheReadingsThatGoWithTheTank) {
    savePlant();
    // One reading takes the singular, zero and two take the plural.
    const struct {
        int readings;
        QString message;
    } cases[] = {
        {0, QStringLiteral("The tank, its chart and 0 readings will be removed. This cannot be "
                           "undone.")},
        {1, QStringLiteral("The tank, its chart and 1 reading will be removed. This cannot be "
                           "undone.")},
        {2, QStringLiteral("The tank, its chart and 2 readings will be removed. This cannot be "
                           "undone.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.readings);
        // Saved anew on each pass, because the pass before ended by deleting it.
        const Tank tank = saveTank("T1", 1700, 200, records::straightChart(3, 10, 189));
        for (int i = 0; i < c.readings; ++i)
            store->addReading(records::reading("r" + std::to_string(i), tank.id,
                                               DateTime::local(2024, 3, 1 + i, 8, 0)));
        open(tank);
        // Two answers used in turn: the first click is declined and must leave tank and page
        // alone, the second is accepted.
        const SeamScope answers = ConfirmDialog::answers().answer(false, true);
        click(screen, "deleteButton");
        EXPECT_EQ(ConfirmDialog::answers().lastRequest()->title, QStringLiteral("Delete T1?"));
        EXPECT_EQ(ConfirmDialog::answers().lastRequest()->message, c.message);
        EXPECT_NE(store->tankById(tank.id), nullptr);
        EXPECT_EQ(stack.top(), screen);

        click(screen, "deleteButton");
        settle();
        EXPECT_EQ(store->tankById(tank.id), nullptr);
        // The readings go with the tank, which also lets the next pass use the ids "r0" and "r1"
        // again.
        EXPECT_TRUE(store->readingsOf(tank.id).empty());
        EXPECT_EQ(stack.depth(), 1);
    }
}

TEST_F(TankEditorTest, ASaveThatFailsKeepsTheFormForAnotherTry) {
    savePlant();
    open();
    type(screen, "capacityField", QStringLiteral("1700"));
    paste(sampleChart());
    // Typed after the paste, so it replaces the name that the chart filled in.
    type(screen, "nameField", QStringLiteral("Day tank"));
    confirmBox()->click();

    // Switched on only now: the plant had to be written first.
    backend->failWrites = true;
    click(screen, "saveButton");
    settle();
    EXPECT_EQ(notice(), QStringLiteral("Could not save: the disk is full"));
    EXPECT_EQ(stack.top(), screen);
    EXPECT_EQ(part<QLineEdit>(screen, "nameField")->text(), QStringLiteral("Day tank"));
    EXPECT_EQ(part<QLineEdit>(screen, "capacityField")->text(), QStringLiteral("1700"));
    EXPECT_TRUE(confirmBox()->isChecked());
    EXPECT_EQ(summary(), kSampleSummary);
    ASSERT_TRUE(saveEnabled());

    // The second try saves the same tank: one tank, not one per attempt.
    backend->failWrites = false;
    // Nothing is typed or ticked again before this click; what the failed save left in the form
    // must be enough.
    click(screen, "saveButton");
    settle();
    ASSERT_EQ(store->activeTanks().size(), 1u);
    EXPECT_EQ(store->activeTanks().front()->name, "Day tank");
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(notice(), QStringLiteral("Tank added."));
}

TEST_F(TankEditorTest, EachModeHasItsOwnHeaderAndSaveButton) {
    savePlant();
    const Tank tank = saveTank("T1", 1700, 200, records::straightChart(3, 10, 189));
    // With no tank given, the setup flag changes only the line above the title and the save label.
    // An existing tank brings a back arrow in place of the close icon, and the delete button.
    const struct {
        std::optional<Tank> tank;
        bool setup;
        QString title, eyebrow, save, back;
        bool remove;
    } cases[] = {
        {std::nullopt, false, QStringLiteral("Add tank"), QString(),
         QStringLiteral("Confirm & save tank"), QStringLiteral("close"), false},
        {std::nullopt, true, QStringLiteral("Add tank"), QStringLiteral("STEP 2 OF 3"),
         QStringLiteral("Confirm & continue"), QStringLiteral("close"), false},
        {tank, false, QStringLiteral("Tank details"), QString(), QStringLiteral("Save changes"),
         QStringLiteral("chevron_left"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save.toStdString());
        open(c.tank, c.setup);
        EXPECT_EQ(screen->header()->title(), c.title);
        EXPECT_EQ(screen->header()->eyebrow(), c.eyebrow);
        EXPECT_EQ(shownText("saveButton"), c.save);
        EXPECT_EQ(screen->header()->back()->icon(), c.back);
        // Looked up directly, since not finding the button is the right result for a new tank.
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("deleteButton")) != nullptr, c.remove);
    }
}

TEST_F(TankEditorTest, SetupModeHandsOverToTheSummary) {
    savePlant();
    open(std::nullopt, true);
    paste(sampleChart());
    confirmBox()->click();
    click(screen, "saveButton");
    settle();
    EXPECT_NE(dynamic_cast<SetupReadyScreen*>(stack.top()), nullptr);
    // The first page and the summary: the editor has been replaced, not covered.
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(store->activeTanks().size(), 1u);
}

TEST_F(TankEditorTest, WithoutASiteNothingIsSaved) {
    // No plant is saved beforehand. The form can still be filled in and confirmed, and the refusal
    // comes only when Save is clicked.
    open();
    paste(sampleChart());
    confirmBox()->click();
    click(screen, "saveButton");
    EXPECT_EQ(notice(), QStringLiteral("Set up the company and site first."));
    EXPECT_TRUE(store->tanks().empty());
    EXPECT_EQ(stack.top(), screen);
    EXPECT_TRUE(saveEnabled());
}

TEST_F(TankEditorTest, AStoreChangeLeavesTheFieldsBeingTypedIn) {
    savePlant();
    open();
    paste(sampleChart());
    type(screen, "spotDipField", QStringLiteral("13"));
    // Kept to compare addresses later. Equal text would not be enough, since fields that were
    // rebuilt and refilled would lose the focus and the cursor.
    QLineEdit* dip = part<QLineEdit>(screen, "spotDipField");
    QLineEdit* name = part<QLineEdit>(screen, "nameField");
    ASSERT_TRUE(dip->hasFocus());
    // Changes the store behind the open editor, as another part of the program might.
    saveTank("Other", 100, 0);
    EXPECT_EQ(part<QLineEdit>(screen, "spotDipField"), dip);
    EXPECT_EQ(part<QLineEdit>(screen, "nameField"), name);
    EXPECT_TRUE(dip->hasFocus());
    EXPECT_EQ(dip->text(), QStringLiteral("13"));
    EXPECT_EQ(text(screen, "spotResult"), QStringLiteral("2,457 L"));
}

TEST_F(TankEditorTest, TheTemplateCanBeCopied) {
    open();
    // Emptied first, so that the text found later can only come from the copy button.
    QGuiApplication::clipboard()->clear();
    // The real dialog, its copy button pressed by the user.
    QTimer::singleShot(0, &stack, [this] {
        // Queued before the click below, because the modal dialog keeps that click from returning
        // until it closes. The checks sit in a lambda of their own: a failed ASSERT returns from
        // that one only, so the closing step after it still runs and the test cannot hang.
        [this] {
            auto* dialog = stack.findChild<ChartTemplateDialog*>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            ASSERT_NE(dialog->copyButton(), nullptr);
            QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
        }();
        // Closes whatever modal window is still open, so that the click gets to return.
        if (QWidget* left = QApplication::activeModalWidget())
            left->close();
    });
    click(screen, "templateButton");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), chartTemplateText());
    EXPECT_EQ(notice(), QStringLiteral("Template copied."));
    settle();
    EXPECT_EQ(stack.findChild<ChartTemplateDialog*>(), nullptr);

    // The template is a chart the import reads without a complaint.
    EXPECT_EQ(chartTemplateText().count(QLatin1Char('\n')), 16);
    paste(chartTemplateText());
    EXPECT_EQ(part<QLineEdit>(screen, "nameField")->text(), QStringLiteral("HFO Tank 01"));
    EXPECT_EQ(checks(), kAllClear);
    // Entry 5 is the threshold dip.
    EXPECT_EQ(summary().at(5), QStringLiteral("100 mm"));
}

TEST_F(TankEditorTest, ALargeChartShowsAFewLines) {
    savePlant();
    open();
    QString chart = QStringLiteral("Dip (mm),Volume (L)\n");
    // Dips 0 to 20,000 make 20,001 rows at 19 L per mm, so the top is 380,000 L and a dip of
    // 12,345 mm gives 234,555 L.
    for (int dip = 0; dip <= 20000; ++dip)
        chart += QStringLiteral("%1,%2\n").arg(dip).arg(dip * 19);
    paste(chart);
    EXPECT_EQ(summary().mid(0, 4), (QStringList{QStringLiteral("20,001"), QStringLiteral("1 mm"),
                                                QStringLiteral("0 \u2013 20,000 mm"),
                                                QStringLiteral("0 \u2013 380,000 L")}));
    EXPECT_EQ(checks(), kAllClear);
    type(screen, "spotDipField", QStringLiteral("12345"));
    EXPECT_EQ(text(screen, "spotResult"), QStringLiteral("234,555 L"));

    // Every row wrong: still eight lines and a count.
    QString reversed = QStringLiteral("Dip (mm),Volume (L)\n");
    for (int dip = 20000; dip >= 0; --dip)
        reversed += QStringLiteral("%1,%2\n").arg(dip).arg(dip * 19);
    paste(reversed);
    const QStringList lines = checks();
    // Eight problems and the count. The 20,001 reversed rows make 20,000 steps down, each wrong
    // twice, in dip and in volume: 40,000 problems less the eight shown leaves 39,992.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.last(), QStringLiteral("39992 more problems"));
}

} // namespace
} // namespace korvane
