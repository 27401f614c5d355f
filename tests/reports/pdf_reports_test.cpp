// The PDF reports, checked with real PDF readers (poppler-utils): pdftotext for the texts and
// their order, pdffonts for the embedded fonts, pdfinfo for the page size and document fields.

#include "data/format.h"
#include "engine/number_text.h"
#include "reports/pdf_flow.h"
#include "reports/pdf_reports.h"
#include "reports/receipt_pdf.h"
#include "reports/report_error.h"
#include "reports/report_fonts.h"
#include "support/build_machine_tools.h"
#include "support/records.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

// One offscreen GUI application for the whole test program: fonts and QPdfWriter need it. It
// is made on first use and deleted when the tests end, before static destruction starts: Qt's
// own globals are gone by then, and a QGuiApplication destroyed after them crashes.
QGuiApplication* guiApp = nullptr;

// Does nothing if an application exists already, whoever made it. guiApp is set only for one made
// here, so the clean-up at the end does not delete a foreign one.
void ensureApp() {
    if (QCoreApplication::instance())
        return;
    // Has to come before the application is built, because Qt picks its platform plugin in the
    // constructor. With "offscreen" the tests run on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, since QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives, which is far longer than this call.
    static int argc = 1;
    static char name[] = "reports_tests";
    static char* argv[] = {name, nullptr};
    guiApp = new QGuiApplication(argc, argv);
}

class GuiAppRelease : public ::testing::Environment {
public:
    void TearDown() override {
        if (!guiApp)
            return;
        // The cached fonts belong to the application's font database, so they are given up while
        // the application still exists. The other order would touch the database after its end.
        forgetReportFonts();
        delete guiApp;
        guiApp = nullptr;
    }
};
// The initialiser does the work: it registers the environment before main runs. GoogleTest owns
// the object from then on and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const kGuiAppRelease =
    ::testing::AddGlobalTestEnvironment(new GuiAppRelease);

// Runs a shell command and returns what it printed. Error output is mixed in, so a reader's
// complaint turns up in the text that a failed expectation prints. If the command cannot be
// started at all the result is empty.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    // Ends on the first read of zero bytes, at the end of the output. Each block is appended with
    // its length, so a zero byte in it would not cut the text short.
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// A PDF written to a temporary file for the readers, removed afterwards.
class PdfFile {
public:
    explicit PdfFile(const std::string& bytes) {
        static int serial = 0;
        // The process number keeps test programs that run side by side apart, the serial number
        // the files within one program. The second file of process 4711 is
        // korvane_pdf_test_4711_2.pdf.
        path_ = std::filesystem::temp_directory_path() /
                ("korvane_pdf_test_" + std::to_string(getpid()) + "_" + std::to_string(++serial) +
                 ".pdf");
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the readers started later find the whole file.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~PdfFile() { std::filesystem::remove(path_); }
    // A copy would share the path, and the first of the two to be destroyed would delete the file
    // under the other.
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    std::string text() const { return run("pdftotext -layout " + path_.string() + " -"); }
    std::string info() const { return run("pdfinfo " + path_.string()); }
    std::string fonts() const { return run("pdffonts " + path_.string()); }
    // One entry per word: its text and the top of its box, in points from the top of the page.
    std::vector<std::pair<std::string, double>> words() const {
        // The list runs through all pages without a mark between them, while each height counts
        // from the top of its own page. Words of different pages can therefore have the same
        // height.
        const std::string html = run("pdftotext -bbox " + path_.string() + " -");
        std::vector<std::pair<std::string, double>> out;
        // Group 1 is yMin and group 2 the text. The text stays as it stands in the HTML, so an
        // ampersand would come back as "&amp;". Being static, the pattern is compiled once.
        static const std::regex word(
            R"rx(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>([^<]*)</word>)rx");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), word);
             it != std::sregex_iterator(); ++it)
            out.emplace_back((*it)[2].str(), std::stod((*it)[1].str()));
        return out;
    }

private:
    std::filesystem::path path_;
};

// The pages of pdftotext's output.
std::vector<std::string> pages(const std::string& text) {
    // pdftotext ends each page with a form feed, the last one too, so "a\fb\f" gives two pages.
    // Text after the last form feed is not returned.
    std::vector<std::string> out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find('\f', from)) != std::string::npos; from = at + 1)
        out.push_back(text.substr(from, at - from));
    return out;
}

// Whether every needle occurs in `haystack`, each after the one before.
::testing::AssertionResult inOrder(const std::string& haystack,
                                   const std::vector<std::string>& needles) {
    std::size_t at = 0;
    for (const std::string& needle : needles) {
        const std::size_t found = haystack.find(needle, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "\"" << needle << "\" missing or out of order in:\n"
                   << haystack;
        // The search goes on behind the match, so needles cannot overlap: "ab" and then "b" are
        // not both found in "ab". A needle given twice has to occur twice.
        at = found + needle.size();
    }
    return ::testing::AssertionSuccess();
}

// pdftotext -layout pads columns with spaces; collapse runs of spaces to compare texts.
std::string squeeze(const std::string& text) {
    // Line breaks stay, so a needle without one must be found within a single line. An indent
    // shrinks to one space but does not vanish.
    return std::regex_replace(text, std::regex(" {2,}"), " ");
}

std::string field(const std::string& info, const std::string& name) {
    std::smatch m;
    // The name has to stand at the start of a line. The pattern names the line break itself beside
    // ^, so that fields below the first line are found as well. The name goes into the pattern
    // unescaped, so it must not contain regex signs.
    const std::regex line("(^|\n)" + name + ":\\s*([^\n]*)");
    return std::regex_search(info, m, line) ? m[2].str() : std::string("<none>");
}

const ReportFonts& fonts() {
    // The application must exist before a font can be loaded. Tests that build a report get it
    // through this call and need no set-up of their own.
    ensureApp();
    return loadReportFonts();
}

// ---- Data ---------------------------------------------------------------------------------

const DateTime kDay = DateTime::local(2024, 3, 5);

DailyRow tankRow(const std::string& name, double vol, double dens, double temp, DateTime at,
                 bool carried = false, double dead = 1.5) {
    // Two orders of arguments meet here: the reading takes volume, density, temperature, while
    // evaluate() has the dead stock after the volume. All are doubles, so the compiler does not
    // notice a slip.
    Reading reading = records::reading("", name, at, vol, dens, temp);
    reading.dip = 1234;
    DailyRow row;
    row.tankName = name;
    row.reading = reading;
    // Evaluated once from the values passed in. A test that changes the row's reading or result
    // afterwards has to keep the two in step itself, or wants them to differ.
    row.result = ReadingResult::evaluate(vol, dead, dens, temp, kDefaultWcfOffset);
    row.deadMt = dead;
    row.carried = carried;
    return row;
}

// The default header has umlauts, so company names outside ASCII are tried both on the page and in
// the Author field of the document.
DailyStockReportData dailyData(std::vector<DailyRow> rows,
                               ReportHeader header = {"Ölwerk Süd GmbH", "Harbour depot",
                                                      "Quay 4, Hamburg"}) {
    DailyStockReportData data;
    data.header = std::move(header);
    data.date = kDay;
    data.rows = std::move(rows);
    data.generatedAt = DateTime::local(2024, 3, 5, 18, 45);
    data.signatures = {"Prepared by", "Checked by", "Approved by"};
    return data;
}

DailyStockReportData longReport(int tanks) {
    std::vector<DailyRow> rows;
    // Numbers the tanks from 1 without gaps, so that a test can tell from the names alone whether
    // a row was lost, repeated or moved. The volumes grow by 1000 L per tank, from 101000 L for
    // T-1.
    for (int i = 1; i <= tanks; ++i)
        rows.push_back(tankRow("T-" + std::to_string(i), 100000 + i * 1000, 985.6, 31.5,
                               DateTime::local(2024, 3, 5, 7, 30)));
    return dailyData(std::move(rows));
}

// What a receipt test may vary. The defaults describe a receipt with a form number but no supplier
// figure and no note. Some tests fill the members by position, so their order must stay.
struct ReceiptCase {
    ReceiptKind kind = ReceiptKind::receipt;
    std::optional<double> supplierMt;
    std::string formNo = "FD/1042";
    std::string note;
};

ReceiptReportData receiptData(const ReceiptCase& c) {
    const Tank tank = records::tank("t1", "", "Tank 2");
    // The two readings are named by level, not by time: which of them is the one before depends on
    // the direction and is settled when the result is made.
    Reading low = records::reading("", "", DateTime::local(2024, 3, 5, 8, 10), 200000, 985.6, 29.5);
    low.dip = 800;
    Reading high =
        records::reading("", "", DateTime::local(2024, 3, 5, 14, 40), 520000, 986.1, 36.25);
    high.dip = 2100;
    Receipt receipt;
    receipt.kind = c.kind;
    receipt.supplier = c.kind == ReceiptKind::receipt ? "Nordic Bunker AS" : "Plant B";
    receipt.carrier = "";
    receipt.reference = "CH-77";
    receipt.formNo = c.formNo;
    receipt.supplierMt = c.supplierMt;
    receipt.note = c.note;
    const bool in = c.kind == ReceiptKind::receipt;

    ReceiptReportData data;
    data.header = {"Ölwerk Süd GmbH", "Harbour depot", ""};
    data.title = "RECEIPT REPORT";
    data.receipt = receipt;
    data.tankName = tank.name;
    // A receipt goes from low to high, a transfer from high to low, so both move 520000 − 200000 =
    // 320000 L. The receipt is complete by now, with the supplier figure that the comparison
    // needs.
    data.result = ReceiptResult::of(receipt, tank, in ? low : high, in ? high : low);
    data.generatedAt = DateTime::local(2024, 3, 5, 15, 2);
    return data;
}

// ---- Fonts --------------------------------------------------------------------------------

// Counts the reads of the font assets and can make one of them fail.
struct CountingSource {
    // Shared, so that copies of the returned function count into the same number. The function can
    // also outlive this object, as it stays installed until the fixture is torn down.
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    std::string failOn; // an asset path
    bool garbage = false;

    AssetSource source() const {
        // Takes copies of the settings at this moment. failOn and garbage have to be set before
        // source() is called; a later change has no effect on a source already handed out.
        return [reads = reads, failOn = failOn,
                garbage = garbage](std::string_view path) -> std::optional<QByteArray> {
            // Counted before anything can go wrong, so a read that fails is part of the number.
            ++*reads;
            if (path == failOn) {
                // The two ways to fail: the asset is there but holds no font, or it cannot be read
                // at all. They reach different steps of the loader, which has to clean up after
                // both.
                if (garbage)
                    return QByteArray("not a font at all");
                return std::nullopt;
            }
            // The assets are compiled into the program as Qt resources, which is what the ":/"
            // prefix addresses, so no file has to lie beside the tests.
            QFile file(QStringLiteral(":/") + QString::fromUtf8(path.data(), path.size()));
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return file.readAll();
        };
    }
};

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        // Fonts cached by an earlier test would be returned without asking the source, and the
        // counts would be zero.
        forgetReportFonts();
    }
    // Takes the test's source away again, so that later tests do not load their fonts through it.
    void TearDown() override { setReportFontSource({}); }
};

TEST_F(FontsTest, LoadsEachFileOncePerRunAndPicksTheRightCut) {
    CountingSource counting;
    setReportFontSource(counting.source());
    const ReportFonts& first = loadReportFonts();
    // One read for each of the six cuts. The second call has to return the same object, which the
    // address shows, and must leave the count alone.
    EXPECT_EQ(*counting.reads, 6);
    const ReportFonts& second = loadReportFonts();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(*counting.reads, 6) << "the second call must not load the fonts again";

    // Each font resolves to its own file, not to a neighbouring cut of the family.
    const std::vector<std::tuple<const ReportFont*, const char*, const char*, int>> expected = {
        {&first.regular, "IBM Plex Sans", "Regular", 400},
        {&first.medium, "IBM Plex Sans", "Medium", 500},
        {&first.semiBold, "IBM Plex Sans", "SemiBold", 600},
        {&first.boldFont, "IBM Plex Sans", "Bold", 700},
        {&first.monoRegular, "IBM Plex Mono", "Medium", 500},
        {&first.monoBold, "IBM Plex Mono", "SemiBold", 600}};
    for (const auto& [font, family, style, weight] : expected) {
        // QFontInfo describes the font that Qt really found, while a QFont merely repeats the
        // request. A medium weight that fell back to the regular cut would be seen here. The mono
        // cuts are one step heavier than their names: monoRegular is Medium, monoBold is SemiBold.
        const QFontInfo info(font->at(10));
        EXPECT_EQ(info.family().toStdString(), family) << style;
        EXPECT_EQ(info.styleName().toStdString(), style) << family;
        EXPECT_EQ(info.weight(), weight) << family << " " << style;
    }
}

TEST_F(FontsTest, AFailedLoadCachesNothingAndTheNextCallTriesAgain) {
    for (const bool garbage : {false, true}) {
        SCOPED_TRACE(garbage ? "bytes that are no font" : "a missing asset");
        CountingSource failing;
        failing.failOn = "assets/fonts/IBMPlexSans-Bold.ttf";
        failing.garbage = garbage;
        setReportFontSource(failing.source());
        try {
            loadReportFonts();
            FAIL() << "loading must fail";
        } catch (const ReportFontError& e) {
            EXPECT_NE(std::string(e.what()).find("assets/fonts/IBMPlexSans-Bold.ttf"),
                      std::string::npos)
                << e.what();
        }
        // The three fonts loaded before the failure are gone from the font database again.
        EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("IBM Plex Sans")));

        CountingSource working;
        setReportFontSource(working.source());
        const ReportFonts& loaded = loadReportFonts();
        // Six again, not three: nothing from the failed attempt may be reused, including the fonts
        // that had loaded well before the bad one.
        EXPECT_EQ(*working.reads, 6);
        EXPECT_EQ(loaded.boldFont.family.toStdString(), "IBM Plex Sans");
        // Without this the second round would get the cached fonts, loading would not fail and the
        // test would stop at "loading must fail".
        forgetReportFonts();
    }
}

TEST_F(FontsTest, ANewGuiApplicationGetsTheFontsAgain) {
    const ReportFonts& first = loadReportFonts();
    ASSERT_EQ(QFontInfo(first.medium.at(10)).styleName().toStdString(), "Medium");
    // The font database goes with the application; cached fonts must not outlive it quietly.
    delete guiApp;
    // Cleared at once, so that the clean-up at the end cannot delete the same object twice.
    // ensureApp() then finds no instance and makes a new one.
    guiApp = nullptr;
    ensureApp();
    const ReportFonts& again = loadReportFonts();
    const QFontInfo info(again.medium.at(10));
    EXPECT_EQ(info.family().toStdString(), "IBM Plex Sans");
    EXPECT_EQ(info.styleName().toStdString(), "Medium");
}

// ---- Daily stock report -------------------------------------------------------------------

TEST(PdfDailyStock, PrintsEveryKindOfRowWithItsNotesTotalsAndSignatures) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    auto missingVcf = tankRow("T-VCF", 50000, 985.6, 30, DateTime::local(2024, 3, 5, 6, 0));
    // Taken away after the evaluation, so the row has a quantity without a VCF. The column must
    // show a dash, yet the tank still counts: the total says three tanks, this one included.
    missingVcf.result->density.vcf.reset();
    DailyRow noReading;
    noReading.tankName = "T-EMPTY";
    // A figure that occurs nowhere else, so its absence from the text at the end proves that it
    // was neither printed in the row nor listed on its own.
    noReading.deadMt = 9.999;
    const auto data = dailyData({
        tankRow("T-101", 412345, 985.6, 31.5, DateTime::local(2024, 3, 5, 7, 30)),
        tankRow("T-102", 98765, 1012.3, 28.25, DateTime::local(2024, 3, 2, 16, 5), true),
        noReading,
        missingVcf,
    });
    // Four rows stand for the cases of the table: dipped on the day, carried, without a reading,
    // and with one figure missing. The calculated figures are expected through the same formatting
    // functions as the report uses, the fixed ones as literal text.
    const PdfFile pdf(buildDailyStockPdf(data, fonts()));
    const std::string text = squeeze(pdf.text());

    EXPECT_TRUE(inOrder(text, {"Ölwerk Süd GmbH", "DAILY STOCK REPORT"}));
    EXPECT_TRUE(inOrder(
        text, {"Harbour depot · Quay 4, Hamburg", "Fuel oil stock by tank", "Date 05-Mar-24"}));
    EXPECT_TRUE(inOrder(text, {"Tank Time Dip Temp Obs. density Density @15 VCF Obs. volume",
                               "Net volume WCF Total Dead stock Usable", "mm °C kg/m³ kg/m³ L L",
                               "MT MT MT"}));
    const auto& r101 = *data.rows[0].result;
    EXPECT_TRUE(inOrder(
        text,
        {"T-101 07:30 1,234 31.50 985.6 " + fmtDensity(DensityUnit::kgM3, r101.density.density15) +
             " " + fixedDecimals(*r101.density.vcf, 4) + " 412,345 " +
             fmtNum(r101.quantity->netVolume, 0) + " " + fixedDecimals(r101.quantity->wcf, 4) +
             " " + fmtNum(r101.quantity->metricTons, 3) + " 1.500 " + fmtNum(*r101.usableMt(), 3),
         // Carried: star after the name, day and month before the time, no year.
         // Carried: star after the name, day and month before the time, no year (the narrow
         // column wraps the time under the day).
         "T-102 * 02-Mar 1,234 28.25 1,012.3 ", "16:05", "T-EMPTY No reading — — — — — — — — — — —",
         "T-VCF 06:00 1,234 30.00 985.6 " +
             fmtDensity(DensityUnit::kgM3, missingVcf.result->density.density15) + " — ",
         "Site total · 3 tanks " + fmtInt(data.totalObsL()) + " " + fmtInt(data.totalNetL()) + " " +
             fmtNum(data.totalMt(), 3) + " " + fmtNum(data.totalDeadMt(), 3) + " " +
             fmtNum(data.totalUsableMt(), 3),
         "* Carried forward — no dip on 05-Mar-24; the last earlier reading is used (its "
         "date and time are shown).",
         "No reading — the tank has no reading on or before 05-Mar-24 and is not in the "
         "totals.",
         "Method: ASTM D1250-80 (API 2540 / IP 200) Table 53B — density @15 °C, Table 54B "
         "— VCF, fuel oils.",
         "Net volume = Obs. volume × VCF. WCF = Density @15 (g/cm³) − 0.0011. Quantity "
         "(MT) = Net volume × WCF ÷ 1000.",
         "Prepared by Checked by Approved by",
         "Name / signature / date Name / signature / date Name / signature / date",
         "Generated by Korvane Pro · 05-Mar-24 18:45 Page 1 of 1"}));
    // The dead stock of the tank without reading is nowhere in the totals.
    EXPECT_EQ(text.find("9.999"), std::string::npos);
}

TEST(PdfDailyStock, DensityUnitDecidesDecimalsAndTheOptionalNotesStayAway) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    struct Case {
        DensityUnit unit;
        const char* heading;
        const char* observed;
    };
    for (const Case& c : {Case{DensityUnit::gCm3, "g/cm³", " 31.50 0.9856 "},
                          Case{DensityUnit::kgM3, "kg/m³", " 31.50 985.6 "}}) {
        SCOPED_TRACE(c.heading);
        // The time is one hour after midnight in microseconds, printed as 01:00. The unit changes
        // the density columns only: 985.6 kg/m³ becomes 0.9856 with four decimals.
        auto data = dailyData({tankRow("T-1", 1000, 985.6, 31.5, kDay.addMicros(3600'000'000))});
        data.unit = c.unit;
        const std::string text = squeeze(PdfFile(buildDailyStockPdf(data, fonts())).text());
        EXPECT_TRUE(inOrder(text, {std::string("L L MT MT MT"), "T-1 01:00", c.observed}));
        EXPECT_NE(text.find(std::string("mm °C ") + c.heading + " " + c.heading), std::string::npos)
            << text;
        // The blank after "tank" keeps "1 tanks" from passing. With the one tank dipped on the day
        // there is nothing to explain, so neither note may appear.
        EXPECT_NE(text.find("Site total · 1 tank "), std::string::npos) << text;
        EXPECT_EQ(text.find("Carried forward"), std::string::npos);
        EXPECT_EQ(text.find("No reading"), std::string::npos);
    }
}

TEST(PdfDailyStock, AHeaderWithoutSiteOrAddressKeepsCompanyAndTitleOnOneLine) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    const auto data = dailyData({tankRow("T-1", 1000, 985.6, 31.5, kDay)}, {"Korvane Pro", "", ""});
    const std::string text = PdfFile(buildDailyStockPdf(data, fonts())).text();
    std::istringstream lines(text);
    std::string first, second;
    std::getline(lines, first);
    // Only the first two lines matter. They come from the layout mode of pdftotext, which puts
    // texts of the same height on one line; a company name and title at different heights would
    // land on separate lines.
    std::getline(lines, second);
    EXPECT_EQ(squeeze(first), "Korvane Pro DAILY STOCK REPORT");
    // The subtitle stands alone on the next line: there is no sub line beside it.
    EXPECT_EQ(squeeze(second), " Fuel oil stock by tank");
}

TEST(PdfDailyStock, ALongReportFlowsOverPagesWithHeaderHeadingRowAndPageNumbers) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    // Fifty rows make three pages, so there is a first, a middle and a last one, and a repeated
    // heading is tested on a page that has neither the start nor the totals of the table.
    const auto data = longReport(50);
    const PdfFile pdf(buildDailyStockPdf(data, fonts()));
    const std::string info = pdf.info();
    ASSERT_EQ(field(info, "Pages"), "3") << info;

    const auto pageTexts = pages(pdf.text());
    ASSERT_EQ(pageTexts.size(), 3u);
    // Carried across the pages rather than reset for each: if the first page ends with T-20, the
    // second has to begin with T-21.
    int nextTank = 1;
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string page = squeeze(pageTexts[static_cast<std::size_t>(p)]);
        // Every page: the header block, the navy heading row, rows, then its own footer.
        EXPECT_TRUE(inOrder(page, {"Ölwerk Süd GmbH DAILY STOCK REPORT", "Date 05-Mar-24",
                                   "Tank Time Dip Temp Obs. density", "T-",
                                   "Page " + std::to_string(p + 1) + " of 3"}));
        // The tanks continue where the page before stopped, none lost or repeated.
        static const std::regex tank(R"(\bT-(\d+) )");
        for (auto it = std::sregex_iterator(page.begin(), page.end(), tank);
             it != std::sregex_iterator(); ++it)
            EXPECT_EQ(std::stoi((*it)[1].str()), nextTank++);
    }
    // One past the last tank, so it fails if rows are missing at the end, where no later number
    // would reveal the gap.
    EXPECT_EQ(nextTank, 51);
    EXPECT_NE(pageTexts.back().find("Site total"), std::string::npos);

    // No row runs into the footer: every tank name lies above the footer line of its page.
    double footerTop = 1e9;
    double lowestRow = 0;
    // The lowest row of all pages is held against the highest footer of all pages, which is
    // stricter than a comparison page by page. That suits words(), whose list does not say where a
    // page ends.
    for (const auto& [word, top] : pdf.words()) {
        if (word == "Generated")
            footerTop = std::min(footerTop, top);
        if (word.rfind("T-", 0) == 0)
            lowestRow = std::max(lowestRow, top);
    }
    // The heights are those of the tops of the words, so 12 points are added for the height of the
    // row's text itself.
    EXPECT_LT(lowestRow + 12, footerTop);
}

TEST(PdfDailyStock, DocumentFieldsPageSizeAndEmbeddedFonts) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    auto data = longReport(3);
    // Brings the star and the carried-forward note into the document, so that their characters are
    // part of the font check below.
    data.rows[1].carried = true;
    const PdfFile pdf(buildDailyStockPdf(data, fonts()));
    const std::string info = pdf.info();
    EXPECT_EQ(field(info, "Title"), "Daily Stock Report 05-Mar-24");
    EXPECT_EQ(field(info, "Author"), "Ölwerk Süd GmbH");
    EXPECT_EQ(field(info, "Creator"), "Korvane Pro");
    EXPECT_EQ(field(info, "Page size"), "841.89 x 595.276 pts (A4)");

    // The six IBM Plex cuts, each embedded, and no other font (a glyph missing from Plex would
    // pull in a fallback font here).
    const std::string table = pdf.fonts();
    std::map<std::string, std::string> embedded;
    // Reads the table of pdffonts: group 1 is the name, then come the type and the encoding, which
    // are skipped, and group 2 says whether the font is embedded. The two heading lines do not fit
    // the pattern.
    static const std::regex row(R"((\S+) +(?:CID )?(?:TrueType|Type ?[13C]\S*) +\S+ +(\S+))");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), row);
         it != std::sregex_iterator(); ++it)
        embedded[(*it)[1].str()] = (*it)[2].str();
    const std::map<std::string, std::string> expected = {
        {"IBMPlexSans", "yes"},      {"IBMPlexSans-Medm", "yes"}, {"IBMPlexSans-SmBld", "yes"},
        {"IBMPlexSans-Bold", "yes"}, {"IBMPlexMono-Medm", "yes"}, {"IBMPlexMono-SmBld", "yes"}};
    // Comparing whole maps catches a font too many as well as one too few. A font listed more than
    // once counts once, as its name is the key.
    EXPECT_EQ(embedded, expected) << pdf.fonts();
}

// ---- Receipt report -----------------------------------------------------------------------

TEST(PdfReceipt, OnePortraitPageWithEverySectionInOrder) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    // The blanks around the remark have to be trimmed. The result is the fullest form of the page,
    // with a supplier figure, a form number and a remark.
    const auto data =
        receiptData({ReceiptKind::receipt, 310.0, "FD/1042", "  Sample sealed, no. 4471.  "});
    const PdfFile pdf(buildReceiptPdf(data, fonts()));
    const std::string info = pdf.info();
    EXPECT_EQ(field(info, "Pages"), "1");
    EXPECT_EQ(field(info, "Page size"), "595.276 x 841.89 pts (A4)");
    EXPECT_EQ(field(info, "Title"), "RECEIPT REPORT receipt 05-Mar-24");
    EXPECT_EQ(field(info, "Author"), "Ölwerk Süd GmbH");
    EXPECT_EQ(field(info, "Creator"), "Korvane Pro");

    const auto& r = data.result;
    const std::string text = squeeze(pdf.text());
    // The caption pairs are side by side on the page, so their texts share a line: "RECEIVING TANK
    // SUPPLIER" is two captions, and the empty carrier is the dash in front of CH-77.
    EXPECT_TRUE(inOrder(
        text, {"Ölwerk Süd GmbH RECEIPT REPORT",
               "Harbour depot",
               "Fuel oil receipt report",
               "Form No. FD/1042",
               "Date 05-Mar-24",
               "RECEIVING TANK SUPPLIER",
               "Tank 2 Nordic Bunker AS",
               "CARRIER REFERENCE / CHALLAN",
               "— CH-77",
               "Parameter Before After Received",
               "Date & time 05-Mar-24 08:10 05-Mar-24 14:40",
               "Dip (mm) 800 2,100",
               "Temperature (°C) 29.50 36.25",
               "Obs. density (kg/m³) 985.6 986.1",
               "Density @15 °C (kg/m³) " +
                   fmtDensity(DensityUnit::kgM3, r.beforeResult.density.density15),
               "VCF (Table 54B) " + fixedDecimals(*r.beforeResult.density.vcf, 4),
               "Obs. volume (L) 200,000 520,000 320,000",
               "Net volume @15 °C (L) " + fmtInt(r.beforeResult.quantity->netVolume) + " " +
                   fmtInt(r.afterResult.quantity->netVolume) + " " + fmtInt(*r.quantityNetL()),
               "WCF " + fixedDecimals(r.beforeResult.quantity->wcf, 4),
               "Quantity (MT) " + fmtNum(r.beforeResult.quantity->metricTons, 3) + " " +
                   fmtNum(r.afterResult.quantity->metricTons, 3) + " " + fmtNum(*r.quantityMt(), 3),
               "QUANTITY RECEIVED SUPPLIER COMPARISON",
               fmtNum(*r.quantityMt(), 3) + " MT",
               "Supplier figure 310.000 MT",
               fmtInt(*r.quantityNetL()) + " L @15 °C Difference",
               "REMARKS",
               "Sample sealed, no. 4471.",
               "Method: ASTM D1250-80",
               "Prepared by Checked by Approved by Supplier representative",
               "Generated by Korvane Pro · 05-Mar-24 15:02 Page 1 of 1"}));

    // The remaining space pushes signatures and footer to the foot of the page, however short
    // the content above.
    double signatureTop = 0;
    for (const auto& [word, top] : pdf.words())
        if (word == "Prepared")
            signatureTop = top;
    // The heights count downwards, so a larger number is lower on the page. The signatures must
    // begin below 759.89 points, within the last 82 points of the page.
    EXPECT_GT(signatureTop, 841.89 - 22 - 60);
}

TEST(PdfReceipt, DifferenceAgainstTheDocumentFigure) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    // The measured quantity, to set the document figure around it.
    const double measured = *receiptData({}).result.quantityMt();
    struct Case {
        const char* name;
        std::optional<double> supplierMt;
        std::string figure;
        std::string difference;
    };
    // The difference is measured minus figure, and the percentage refers to the figure. With
    // 309.75 MT measured against 310 MT that is −0.250 MT and −0.25 / 310 = −0.08 %. An exact
    // match has no sign, a missing figure gives a dash, and a figure of zero gives a difference
    // but no percentage.
    const std::vector<Case> cases = {
        {"short", measured + 0.25, fmtNum(measured + 0.25, 3) + " MT",
         "−0.250 MT (" + fmtNum(-0.25 / (measured + 0.25) * 100, 2) + "%)"},
        {"over", measured - 0.25, fmtNum(measured - 0.25, 3) + " MT",
         "+0.250 MT (+" + fmtNum(0.25 / (measured - 0.25) * 100, 2) + "%)"},
        {"exact", measured, fmtNum(measured, 3) + " MT", "0.000 MT (0.00%)"},
        {"not given", std::nullopt, "Not given", "Difference —"},
        {"zero figure", 0.0, "0.000 MT", "+" + fmtNum(measured, 3) + " MT (—)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = receiptData({ReceiptKind::receipt, c.supplierMt, "FD/1042", ""});
        const std::string text = squeeze(PdfFile(buildReceiptPdf(data, fonts())).text());
        // "REMARKS" closes the search, so the difference must stand in the comparison box and not
        // be picked up further down.
        EXPECT_TRUE(inOrder(text, {"Supplier figure " + c.figure, c.difference, "REMARKS"}));
    }
}

TEST(PdfReceipt, TransferWordsNoFormNumberAndBlankRemarkLines) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    const auto data = receiptData(
        {.kind = ReceiptKind::transfer, .supplierMt = std::nullopt, .formNo = "  ", .note = "   "});
    const std::string text = squeeze(PdfFile(buildReceiptPdf(data, fonts())).text());
    EXPECT_TRUE(
        inOrder(text, {"Fuel oil transfer report", "Date 05-Mar-24", "ISSUING TANK RECEIVER",
                       "Tank 2 Plant B", "Parameter Before After Transferred",
                       "QUANTITY TRANSFERRED RECEIVER COMPARISON", "Receiver figure Not given",
                       "REMARKS", "Method:", "Approved by Receiver representative"}));
    EXPECT_EQ(text.find("Form No."), std::string::npos);
    // Nothing written between the caption and the method note: the lines are for handwriting.
    const std::size_t remarks = text.find("REMARKS");
    // Skips the seven letters of "REMARKS" and takes what lies before the method note. The note is
    // made of blanks alone, so it has to count as empty and print nothing.
    const std::string between = text.substr(remarks + 7, text.find("Method:") - remarks - 7);
    EXPECT_EQ(between.find_first_not_of(" \n"), std::string::npos) << between;
    const auto pdfInfo = PdfFile(buildReceiptPdf(data, fonts())).info();
    EXPECT_EQ(field(pdfInfo, "Title"), "RECEIPT REPORT transfer 05-Mar-24");
}

TEST(PdfReceipt, AReadingWithoutQuantityFailsTheBuild) {
    // Both readings are sound, and the quantity is removed from the finished result. The builder
    // must therefore look at the result it is given and refuse it, instead of printing a page with
    // a gap.
    auto data = receiptData({});
    data.result.afterResult.quantity.reset();
    try {
        buildReceiptPdf(data, fonts());
        ADD_FAILURE() << "built a receipt PDF without a quantity";
    } catch (const ReportError& error) {
        // The workbook gives the same reason.
        EXPECT_STREQ(error.what(),
                     "the reading after has no quantity (its density is outside the tables)");
    }
}

TEST(PdfKit, DocumentInfoIsAnIncrementalUpdateThatKeepsTheOriginalBytes) {
    ensureApp();
    pdf::Document document({QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("C")});
    // One page with nothing but an empty space is enough, since this test is about the bytes
    // around the content.
    document.single({}, std::make_shared<pdf::Gap>(10, 10));
    const QByteArray bytes = document.finish();
    // QPdfWriter's own file ends at the first end marker. An incremental update appends a changed
    // object, a new cross-reference table and a /Prev link back to the old one, and closes with a
    // second marker; the search below starts at the first. The author "A" is written as UTF-16
    // with a byte order mark, FEFF and then 0041.
    const qsizetype firstEof = bytes.indexOf("%%EOF");
    ASSERT_GT(firstEof, 0);
    // Everything QPdfWriter wrote stays as it was; the update follows it.
    EXPECT_TRUE(inOrder(bytes.mid(firstEof).toStdString(),
                        {"%%EOF", "1 0 obj", "/Author <FEFF0041>", "xref", "/Prev", "%%EOF"}));
}

} // namespace
} // namespace korvane
