/*
 * Builds workbooks in memory and checks them at two levels: the exact bytes and XML of the
 * package, and what openpyxl reads from it. The helpers at the top unpack the archive, pick out
 * one part or run a Python script on a temporary copy. The tests fill an XlsxSheet, whose rows and
 * columns count from zero, pass it to buildXlsx and compare the result with literal text. Because
 * the comparisons are literal, a change in element order, number format or style numbering shows
 * up here.
 */
#include "data/date_time.h"
#include "reports/xlsx_writer.h"
#include "support/build_machine_tools.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>
#include <unistd.h>
#include <zip.h>

namespace korvane::xlsx_testing {

// Workbook helpers, shared with excel_reports_test.cpp (same test program).

struct ZipEntry {
    std::string name;
    std::string content;
    zip_uint16_t method = 0;
    // Tells for which system the attributes are meant. For Unix the upper 16 bits of the
    // attributes hold the file mode.
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
};

// Unpacks every entry in archive order, with strict consistency checks, and throws on a damaged
// archive, a short entry or an archive comment. The libzip source borrows the bytes without
// copying them, so they must outlive the archive handle.
std::vector<ZipEntry> unzip(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive =
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    if (archive == nullptr) {
        // The text belongs to the error object, so it is copied before zip_error_fini.
        const std::string message = zip_error_strerror(&error);
        // A failed open leaves the source with the caller, who must free it; after a successful
        // open the archive owns it. Freeing a null source does nothing.
        zip_source_free(source);
        zip_error_fini(&error);
        throw std::runtime_error("not a ZIP archive: " + message);
    }
    std::vector<ZipEntry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(archive, index, 0, &stat);
        // The content is sized to the uncompressed length up front, so zip_fread can fill it
        // directly and a smaller count reveals a truncated entry.
        ZipEntry entry{stat.name, std::string(static_cast<std::size_t>(stat.size), '\0'),
                       stat.comp_method};
        zip_file_get_external_attributes(archive, index, 0, &entry.opsys, &entry.attributes);
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        const zip_int64_t read = zip_fread(file, entry.content.data(), entry.content.size());
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(entry.content.size()))
            throw std::runtime_error("short read of " + entry.name);
        entries.push_back(std::move(entry));
    }
    int commentLength = 0;
    const char* comment = zip_get_archive_comment(archive, &commentLength, 0);
    // Closes the archive without writing anything back and releases its source too.
    zip_discard(archive);
    zip_error_fini(&error);
    if (comment != nullptr && commentLength > 0)
        throw std::runtime_error("the archive has a comment");
    return entries;
}

// Unpacks the whole archive on each call and moves the content out of the first entry with that
// name. A missing part throws, so a test fails with the name of the part instead of comparing with
// an empty string.
std::string part(const std::string& bytes, std::string_view name) {
    for (auto& entry : unzip(bytes))
        if (entry.name == name)
            return std::move(entry.content);
    throw std::runtime_error("no part " + std::string(name));
}

// Writes the workbook to a temporary file and runs `script` on it with openpyxl, which has
// `wb` (the loaded workbook) and `path`. Returns what the script printed; a failing script
// fails the test with its output. The Debian python3 is the one with python3-openpyxl.
std::string runOpenpyxl(const std::string& bytes, const std::string& script) {
    // The process id keeps parallel test programs apart, and the counter keeps calls within one
    // program apart, so no two runs share a directory.
    static std::atomic<int> counter{0};
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("korvane_xlsx_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    const auto book = dir / "book.xlsx";
    const auto program = dir / "check.py";
    // The stream is a temporary that closes at the end of the statement, so the file is fully
    // written before Python opens it. Binary mode keeps the bytes unchanged.
    std::ofstream(book, std::ios::binary) << bytes;
    std::ofstream(program) << "import sys, openpyxl\npath = sys.argv[1]\n"
                              "wb = openpyxl.load_workbook(path)\n"
                           << script;

    // Joining stderr to stdout puts a Python traceback into the returned output, where the failure
    // message can show it.
    const std::string command =
        "/usr/bin/python3 '" + program.string() + "' '" + book.string() + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until fread returns 0 at the end of the output. Reading everything before pclose
        // keeps the script from blocking on a full pipe.
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        // pclose waits for the script to end, so the directory can be removed only after this. A
        // status other than 0 covers both a failing exit code and a death by signal.
        const int status = ::pclose(pipe);
        std::filesystem::remove_all(dir);
        if (status != 0)
            ADD_FAILURE() << "openpyxl script failed:\n" << output;
    }
    return output;
}

} // namespace korvane::xlsx_testing

namespace korvane {
namespace {

using xlsx_testing::part;
using xlsx_testing::runOpenpyxl;
using xlsx_testing::unzip;

constexpr std::string_view kDecl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Takes the sheet by value, so a test can go on changing its own sheet after a check and build it
// again.
std::string workbookOf(XlsxSheet sheet) {
    return buildXlsx({std::move(sheet)});
}

std::string sheetXmlOf(XlsxSheet sheet) {
    return part(workbookOf(std::move(sheet)), "xl/worksheets/sheet1.xml");
}

// What lies between <sheetData> and </sheetData>.
std::string sheetDataOf(XlsxSheet sheet) {
    const std::string xml = sheetXmlOf(std::move(sheet));
    // 11 is the length of the opening tag. The writer puts out both tags even for a sheet without
    // cells, which gives an empty string here.
    const auto begin = xml.find("<sheetData>") + 11;
    return xml.substr(begin, xml.find("</sheetData>") - begin);
}

TEST(XlsxWriter, PackagePartsInOrderWithTheirRelationships) {
    const std::string bytes = buildXlsx({XlsxSheet("One"), XlsxSheet("Two")});

    std::vector<std::string> names;
    for (const auto& entry : unzip(bytes))
        names.push_back(entry.name);
    // The order of the entries is compared too, not just their presence: the content types come
    // first and the sheets come before the workbook that lists them.
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels",
                                               "docProps/core.xml", "xl/worksheets/sheet1.xml",
                                               "xl/worksheets/sheet2.xml", "xl/workbook.xml",
                                               "xl/_rels/workbook.xml.rels", "xl/styles.xml"}));

    // The tail shared by both sheet overrides; it follows a PartName attribute and closes the
    // element.
    const std::string sheetType =
        R"(ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    EXPECT_EQ(
        part(bytes, "[Content_Types].xml"),
        std::string(kDecl) +
            R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
            R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
            R"(<Default Extension="xml" ContentType="application/xml"/>)"
            R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
            R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
            R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
            R"(<Override PartName="/xl/worksheets/sheet1.xml" )" +
            sheetType + R"(<Override PartName="/xl/worksheets/sheet2.xml" )" + sheetType +
            "</Types>");
    EXPECT_EQ(
        part(bytes, "_rels/.rels"),
        std::string(kDecl) +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
            "</Relationships>");
    EXPECT_EQ(
        part(bytes, "docProps/core.xml"),
        std::string(kDecl) +
            R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">)"
            "<dc:creator>Korvane Pro</dc:creator></cp:coreProperties>");
    EXPECT_EQ(
        part(bytes, "xl/workbook.xml"),
        std::string(kDecl) +
            R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
            R"(<sheets><sheet name="One" sheetId="1" r:id="rId1"/><sheet name="Two" sheetId="2" r:id="rId2"/></sheets></workbook>)");
    // Sheets take the ids from rId1 on and the styles take the next free one, so two sheets put
    // the styles at rId3. The sheet elements in xl/workbook.xml use the same ids, so the two parts
    // must change together.
    EXPECT_EQ(
        part(bytes, "xl/_rels/workbook.xml.rels"),
        std::string(kDecl) +
            R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
            R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
            R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/>)"
            R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
            "</Relationships>");
}

TEST(XlsxWriter, EntriesAreDeflatedReadableByAllAndStampedWithLocalTime) {
    std::string bytes;
    {
        // The fixed clock is needed only while the workbook is written, since the time is stored
        // in the bytes. It ends with the block.
        const SeamScope clock =
            Clock::seam().replace([] { return DateTime::local(2024, 3, 5, 14, 7, 32); });
        bytes = workbookOf(XlsxSheet("S"));
    }

    for (const auto& entry : unzip(bytes)) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE);
        EXPECT_EQ(entry.opsys, ZIP_OPSYS_UNIX);
        // Octal 100644 is a regular file that its owner may write and everyone may read.
        EXPECT_EQ(entry.attributes >> 16, 0100644u);
    }
    // The DOS date and time of the first local header hold the local wall-clock time.
    ASSERT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    // Reads a little-endian 16-bit value. The casts through unsigned char matter where char is
    // signed: a byte of 0x80 or more would otherwise become negative and spoil the upper bits.
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                     static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    // In a local file header the time is at offset 10 and the date at offset 12. Here the date is
    // 44 << 9 | 3 << 5 | 5 = 0x5865, with years counted from 1980, and the time is 14 << 11 | 7 <<
    // 5 | 16 = 0x70F0.
    const unsigned time = u16(10), date = u16(12);
    EXPECT_EQ((date >> 9) + 1980, 2024u);
    EXPECT_EQ((date >> 5) & 15, 3u);
    EXPECT_EQ(date & 31, 5u);
    EXPECT_EQ(time >> 11, 14u);
    EXPECT_EQ((time >> 5) & 63, 7u);
    // Seconds are stored in steps of two, so 32 is kept as 16 and comes back whole. An odd second
    // could not.
    EXPECT_EQ((time & 31) * 2, 32u);
}

TEST(XlsxWriter, SheetXmlIsExactWithSortedCellsAndOptionalParts) {
    XlsxSheet sheet("S");
    // Keys are zero-based columns, given here in the wrong order: column 2 comes out as min="3",
    // after column 0 as min="1".
    sheet.colWidths = {{2, 9.5}, {0, 18}};
    sheet.rowHeights = {{0, 22}, {5, 30}}; // row 6 has no cells
    sheet.landscape = true;
    // Cells are added out of order on purpose. They must come out by row and then by column
    // number, with C before AB; sorting by column name would put AB first.
    sheet.integer(2, 2, 1234, 4);
    sheet.text(2, 0, "Tank \"A\" & <B> 'x'", 2);
    sheet.number(2, 27, 1234.5, 7); // AB3
    sheet.text(0, 0, "Co");
    // A missing number becomes a dash as text and keeps its style, while the empty text below
    // becomes a styled cell without a value.
    sheet.number(3, 1, std::nullopt, 6);
    sheet.text(3, 0, "", 12);
    // Merge references are written as given and in the order given, unlike cells and widths.
    sheet.merges = {"B2:D2", "A5:C5"};

    EXPECT_EQ(
        sheetXmlOf(sheet),
        std::string(kDecl) +
            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
            R"(<sheetViews><sheetView workbookViewId="0" showGridLines="0"/></sheetViews>)"
            R"(<sheetFormatPr defaultRowHeight="15"/>)"
            R"(<cols><col min="1" max="1" width="18.0" customWidth="1"/>)"
            R"(<col min="3" max="3" width="9.5" customWidth="1"/></cols>)"
            R"(<sheetData>)"
            R"(<row r="1" ht="22.0" customHeight="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">Co</t></is></c></row>)"
            R"(<row r="3"><c r="A3" s="2" t="inlineStr"><is><t xml:space="preserve">Tank &quot;A&quot; &amp; &lt;B&gt; 'x'</t></is></c>)"
            R"(<c r="C3" s="4"><v>1234</v></c><c r="AB3" s="7"><v>1234.5</v></c></row>)"
            R"(<row r="4"><c r="A4" s="12"/><c r="B4" s="6" t="inlineStr"><is><t xml:space="preserve">—</t></is></c></row>)"
            R"(</sheetData>)"
            R"(<mergeCells count="2"><mergeCell ref="B2:D2"/><mergeCell ref="A5:C5"/></mergeCells>)"
            R"(<pageMargins left="0.5" right="0.5" top="0.6" bottom="0.6" header="0.3" footer="0.3"/>)"
            R"(<pageSetup paperSize="9" orientation="landscape" fitToWidth="1" fitToHeight="0"/>)"
            R"(</worksheet>)");

    // Without widths and merges neither element appears; portrait by default.
    const std::string bare = sheetXmlOf(XlsxSheet("S"));
    EXPECT_EQ(bare.find("<cols>"), std::string::npos);
    EXPECT_EQ(bare.find("mergeCells"), std::string::npos);
    EXPECT_NE(bare.find("<sheetData></sheetData>"), std::string::npos);
    EXPECT_NE(bare.find(R"(orientation="portrait")"), std::string::npos);
}

TEST(XlsxWriter, NumbersTakeTheirShortestTextAndWholeDoublesKeepPointZero) {
    // Each text is the shortest that reads back as the same double, so 0.1 + 0.2 needs all 17
    // digits. Whole values get ".0" and very large or small ones an exponent: 0.000001 is still
    // written out, 1e-7 is not.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {18, "18.0"},           {-3, "-3.0"},   {0.1 + 0.2, "0.30000000000000004"},
        {985.6, "985.6"},       {1e-7, "1e-7"}, {1e21, "1e+21"},
        {0.000001, "0.000001"},
    };
    for (const auto& c : cases) {
        XlsxSheet sheet("S");
        // The same value goes in as a cell, a column width and a row height, because all three
        // must be formatted alike. Whether it makes sense as a width does not matter here.
        sheet.number(0, 0, c.value, 0);
        sheet.colWidths[0] = c.value;
        sheet.rowHeights[0] = c.value;
        const std::string xml = sheetXmlOf(sheet);
        const std::string text = c.text;
        EXPECT_NE(xml.find("<v>" + text + "</v>"), std::string::npos) << text;
        EXPECT_NE(xml.find("width=\"" + text + "\""), std::string::npos) << text;
        EXPECT_NE(xml.find("ht=\"" + text + "\""), std::string::npos) << text;
    }
    XlsxSheet sheet("S");
    // Integers get no ".0", and this one needs more than 32 bits.
    sheet.integer(0, 0, -1234567890123, 0);
    EXPECT_EQ(sheetDataOf(sheet), R"(<row r="1"><c r="A1"><v>-1234567890123</v></c></row>)");
}

// A total that overflowed must not become <v>Infinity</v>, which no spreadsheet reads.
TEST(XlsxWriter, NumbersThatAreNotFiniteAreEmptyCells) {
    XlsxSheet sheet("S");
    // Unlike a missing number, which shows a dash, these leave no content at all. The style stays,
    // so A1 keeps s="10" and a total row is still drawn; style 0 writes no s attribute, as in B1.
    sheet.number(0, 0, std::numeric_limits<double>::infinity(), 10);
    sheet.number(0, 1, -std::numeric_limits<double>::infinity(), 0);
    sheet.number(0, 2, std::numeric_limits<double>::quiet_NaN(), 7);
    EXPECT_EQ(sheetDataOf(sheet),
              R"(<row r="1"><c r="A1" s="10"/><c r="B1"/><c r="C1" s="7"/></row>)");
}

TEST(XlsxWriter, FillDrawsOnlyIntoEmptyColumnsAndLaterWritesReplace) {
    XlsxSheet sheet("S");
    sheet.text(0, 1, "Total", 2);
    sheet.number(0, 3, 5.5, 10);
    // Both ends of the range count, so columns 0 to 4 are A to E. B and D already hold cells and
    // keep their own value and style; only A, C and E take style 12.
    sheet.fill(0, 0, 4, 12);
    sheet.fill(0, 0, 4, 9); // everything is taken now
    sheet.fill(4, 3, 2, 9); // an empty range: no cell, and no row element
    sheet.rowHeights[4] = 30;
    EXPECT_EQ(sheetDataOf(sheet),
              R"(<row r="1"><c r="A1" s="12"/>)"
              R"(<c r="B1" s="2" t="inlineStr"><is><t xml:space="preserve">Total</t></is></c>)"
              R"(<c r="C1" s="12"/><c r="D1" s="10"><v>5.5</v></c><c r="E1" s="12"/></row>)");

    // Writing to a taken cell replaces its value, kind and style together: D1 turns from the
    // number 5.5 in style 10 into plain text, and B1 from text into a number.
    sheet.text(0, 3, "now text", 0);
    sheet.number(0, 1, 2, 5);
    EXPECT_EQ(sheetDataOf(sheet),
              R"(<row r="1"><c r="A1" s="12"/><c r="B1" s="5"><v>2.0</v></c><c r="C1" s="12"/>)"
              R"(<c r="D1" t="inlineStr"><is><t xml:space="preserve">now text</t></is></c>)"
              R"(<c r="E1" s="12"/></row>)");

    // A negative row or column throws at the call that gives it, not later when the workbook is
    // built.
    EXPECT_THROW(sheet.text(-1, 0, "x"), std::out_of_range);
    EXPECT_THROW(sheet.number(0, -1, 1.0, 0), std::out_of_range);
    // A workbook needs at least one sheet.
    EXPECT_THROW(buildXlsx({}), std::invalid_argument);
}

TEST(XlsxWriter, ColumnNamesAreBijectiveBase26) {
    // There is no zero digit, so the names grow longer right after a run of Z: 701 is ZZ, as 26 *
    // 26 + 25, and 702 starts again at AAA. XFD is the last column the format allows.
    const std::pair<int, const char*> cases[] = {
        {0, "A"},   {25, "Z"},   {26, "AA"},   {27, "AB"},     {51, "AZ"},
        {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"},
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ(colName(index), name) << index;
    EXPECT_THROW(colName(-1), std::out_of_range);
}

TEST(XlsxWriter, EscapingReplacesAmpersandFirstAndLeavesTheRest) {
    // If the ampersand were replaced last, "<" would become "&lt;" and then "&amp;lt;".
    // Apostrophes, line breaks and other characters pass unchanged.
    EXPECT_EQ(xlsxEscape("a&b<c>\"d'e\nf\t°"), "a&amp;b&lt;c&gt;&quot;d'e\nf\t°");
    // Text that already looks escaped is escaped again, so a reader gets back exactly what was
    // given.
    EXPECT_EQ(xlsxEscape("&amp;"), "&amp;amp;");
    EXPECT_EQ(xlsxEscape(""), "");
}

TEST(XlsxWriter, SheetNamesAreCleanedCutAndThenEscaped) {
    const std::string x30(30, 'x');
    // 31 characters of two bytes each, 62 bytes in all, so a cut that counted bytes would leave
    // too few.
    const std::string e31 = [] {
        std::string s;
        for (int i = 0; i < 31; ++i)
            s += "é";
        return s;
    }();
    // Each forbidden character turns into one space, so ": " gives two. The limit of 31 counts
    // UTF-16 units: after 30 letters one unit is left, which holds "&" but not the emoji, which
    // needs two and is dropped whole. Escaping comes last, so "&amp;" may make the written name
    // longer than 31.
    const std::pair<std::string, std::string> cases[] = {
        {"Stock: 1/2 [plan]", "Stock  1 2  plan "},
        {"a*b?c\\d", "a b c d"},
        {std::string(40, 'n'), std::string(31, 'n')},
        {"Tom's \"A&B\"", "Tom's &quot;A&amp;B&quot;"},
        {x30 + "&<" + "tail", x30 + "&amp;"}, // cut to 31 first, may then grow by escaping
        {e31 + "éé", e31},                    // characters, not bytes
        {x30 + "😀", x30},                     // a surrogate pair does not fit in one unit
        {" spaced ", " spaced "},
    };
    for (const auto& [given, written] : cases) {
        // The search text runs on past the closing quote, so a name with anything left at its end
        // does not match.
        const std::string xml = part(workbookOf(XlsxSheet(given)), "xl/workbook.xml");
        EXPECT_NE(xml.find("<sheet name=\"" + written + "\" sheetId=\"1\""), std::string::npos)
            << given << "\n"
            << xml;
    }
}

// XML cannot hold most control characters: a site name holding one made the sheet unreadable.
TEST(XlsxWriter, ControlCharactersTakeTheWorkbookEscape) {
    // The text is a std::string and not a char pointer because the first case holds a zero byte,
    // which would end a C string early.
    const struct {
        std::string text;
        const char* written;
    } cases[] = {
        {std::string("a\0b", 3), "a_x0000_b"},
        {"\x01\x1F\x7F", "_x0001__x001F_\x7F"},
        {"tab\tline\n", "tab\tline\n"},
        {"cr\r\n", "cr&#13;\n"},
        {"_x0041_ _x00e9_ _X0041_ _x41_ _xZZZZ_",
         "_x005F_x0041_ _x005F_x00e9_ _X0041_ _x41_ _xZZZZ_"},
        {"\uFFFE\uFFFF\uFFFD", "_xFFFE__xFFFF_\uFFFD"},
        {"A&B\x02<", "A&amp;B_x0002_&lt;"},
    };
    // A carriage return goes out as a character reference, since an XML parser turns a bare one
    // into a line feed. Text that already looks like an escape gets its first underscore escaped,
    // so "_x0041_" is not read back as "A"; a capital X, two digits or letters that are not
    // hexadecimal do not count as an escape and stay as they are.
    for (const auto& c : cases) {
        XlsxSheet sheet("S");
        sheet.text(0, 0, c.text);
        EXPECT_EQ(sheetDataOf(sheet), std::string(R"(<row r="1"><c r="A1" t="inlineStr"><is>)") +
                                          R"(<t xml:space="preserve">)" + c.written +
                                          "</t></is></c></row>")
            << c.written;
    }
}

// Every text comes back from a real reader as it was written, and a sheet name loses what it
// cannot hold.
TEST(XlsxWriter, OpenpyxlReadsBackTextsWithControlCharacters) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    std::vector<std::string> texts;
    // Covers all 32 control characters, including zero, tab and both line ends. The brackets
    // around them show whether a character was lost or trimmed at an edge.
    for (char c = 0; c < 0x20; ++c)
        texts.push_back(std::string("<") + c + ">");
    // These must stay in the same order as the end of the expected list in the script, which
    // compares row by row.
    for (const char* text : {"_x0041_", "a_x005F_b", "_X0041_", "\r\n", "\uFFFE"})
        texts.push_back(text);
    // The control character and the tab each turn into a space, hence the two spaces in the sheet
    // name expected below.
    XlsxSheet sheet("Site\x01\tname");
    for (std::size_t row = 0; row < texts.size(); ++row)
        sheet.text(static_cast<int>(row), 0, texts[row]);

    const std::string output = runOpenpyxl(workbookOf(sheet), R"(
from openpyxl.utils.escape import unescape
ws = wb.active
expected = ['<%s>' % chr(i) for i in range(32)] + ['_x0041_', 'a_x005F_b', '_X0041_', '\r\n', '\ufffe']
got = [ws.cell(row, 1).value for row in range(1, len(expected) + 1)]
# This openpyxl leaves the workbook escape in cell texts to its caller; later ones decode it.
if got[1] == '<_x0001_>':
    got = [unescape(text) for text in got]
for want, have in zip(expected, got):
    if want != have:
        print('read', repr(have), 'for', repr(want))
print(wb.sheetnames)
)");
    EXPECT_EQ(output, "['Site  name']\n");
}

TEST(XlsxWriter, StylesheetIsOneElementPerLineWithoutIndentation) {
    const std::string styles = part(workbookOf(XlsxSheet("S")), "xl/styles.xml");
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        // On the last line find returns npos; the huge length that follows from it is clipped by
        // substr to the rest of the text.
        const auto end = styles.find('\n', from);
        lines.push_back(styles.substr(from, end - from));
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    // Declaration, styleSheet ×2, five lists opened and closed (numFmts, fonts, fills, borders,
    // cellXfs), 5 + 6 + 4 + 4 + 16 list items, cellStyleXfs and cellStyles.
    ASSERT_EQ(lines.size(), 1u + 2 + 10 + 35 + 2);
    EXPECT_NE(styles.back(), '\n');
    for (const auto& line : lines) {
        EXPECT_EQ(line.front(), '<') << line;
        EXPECT_EQ(line.back(), '>') << line;
        EXPECT_EQ(line.find('\r'), std::string::npos);
    }
    EXPECT_EQ(lines[0], kDecl);
    EXPECT_EQ(lines[1],
              R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)");
    EXPECT_EQ(lines.back(), "</styleSheet>");
    EXPECT_EQ(lines[2], R"(<numFmts count="5">)");
    EXPECT_EQ(
        lines[11],
        R"(<font><b/><sz val="10"/><color rgb="FF15233B"/><name val="Calibri"/><family val="2"/></font>)");
    EXPECT_EQ(
        lines[29],
        R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)");
    // The sixteen formats follow this line, so format n is at index 31 + n: lines[34] is format 3
    // and lines[41] is format 10.
    EXPECT_EQ(lines[30], R"(<cellXfs count="16">)");
    EXPECT_EQ(lines[31], R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>)");
    EXPECT_EQ(
        lines[34],
        R"(<xf numFmtId="0" fontId="3" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1" applyAlignment="1"><alignment horizontal="right" vertical="center" wrapText="1"/></xf>)");
    EXPECT_EQ(
        lines[41],
        R"(<xf numFmtId="167" fontId="1" fillId="3" borderId="2" xfId="0" applyNumberFormat="1" applyFont="1" applyFill="1" applyBorder="1"/>)");
    EXPECT_EQ(
        lines[lines.size() - 2],
        R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)");
}

// What each of the sixteen cell formats does, as a spreadsheet reader sees it.
TEST(XlsxWriter, OpenpyxlSeesEveryCellFormat) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    XlsxSheet sheet("Styles");
    // One row for each format, so row n + 1 shows format n, and the script prints row - 1 to get
    // the number back.
    for (int style = 0; style < 16; ++style)
        sheet.number(style, 0, 1234.5678, style);
    const std::string output = runOpenpyxl(workbookOf(sheet), R"(
ws = wb.active
for row in range(1, 17):
    c = ws.cell(row, 1)
    f, b, a = c.font, c.border, c.alignment
    fill = c.fill.fgColor.rgb if c.fill.patternType == 'solid' else '-'
    print(row - 1, c.number_format, 'B' if f.b else '-', int(f.sz), f.color.rgb, fill,
          b.top.style, b.top.color.rgb if b.top.color else '-',
          b.bottom.style, b.bottom.color.rgb if b.bottom.color else '-',
          a.horizontal, a.vertical, a.wrap_text)
)");
    // Cells refer to formats by position, so this list fixes what each number means and a format
    // inserted in the middle would restyle existing cells. Formats 4 to 8 differ only in their
    // number format, as do 10 to 12, and 3 and 13 only in horizontal alignment.
    EXPECT_EQ(output,
              "0 General - 10 FF15233B - None - None - None None None\n"
              "1 General B 15 FF15233B - None - None - None None None\n"
              "2 General B 10 FF15233B - None - None - None None None\n"
              "3 General B 10 FFFFFFFF FF15233B None - None - right center True\n"
              "4 #,##0 - 10 FF15233B - None - thin FFC9CDD4 None None None\n"
              "5 #,##0.0 - 10 FF15233B - None - thin FFC9CDD4 None None None\n"
              "6 0.0000 - 10 FF15233B - None - thin FFC9CDD4 None None None\n"
              "7 #,##0.000 - 10 FF15233B - None - thin FFC9CDD4 None None None\n"
              "8 0.00 - 10 FF15233B - None - thin FFC9CDD4 None None None\n"
              "9 General - 9 FF5E6878 - None - None - None None None\n"
              "10 #,##0.000 B 10 FF15233B FFE9EDF3 thin FF15233B thin FF15233B None None None\n"
              "11 #,##0 B 10 FF15233B FFE9EDF3 thin FF15233B thin FF15233B None None None\n"
              "12 General B 10 FF15233B FFE9EDF3 thin FF15233B thin FF15233B None None None\n"
              "13 General B 10 FFFFFFFF FF15233B None - None - left center True\n"
              "14 General - 10 FFB07F2A - None - thin FFC9CDD4 None None None\n"
              "15 General B 10 FF15233B - thin FF15233B None - None None None\n");
}

TEST(XlsxWriter, OpenpyxlReadsValuesLayoutAndPageSetup) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    XlsxSheet first("Stock: 1/2");
    // Set on the first sheet only. The second is expected to stay portrait, which shows that the
    // page setup belongs to each sheet.
    first.landscape = true;
    first.colWidths = {{0, 18}, {12, 12.5}};
    first.rowHeights = {{0, 22}, {5, 30}};
    first.text(0, 0, "Tank \"A\" & <B> 'x'", 2);
    first.number(0, 1, 1234.5, 7);
    first.integer(0, 2, 1850, 4);
    first.number(0, 3, std::nullopt, 6);
    first.text(0, 4, "line 1\nline 2");
    // Gives row 6 some cells, since a row without cells is not written and its height would be
    // lost. They read back as None but keep style 12.
    first.fill(5, 0, 2, 12);
    XlsxSheet second("Second");

    // Before looking at values, the script checks the CRC of every entry, where None means no bad
    // one, and parses every part as XML. That also catches damage in parts that openpyxl might not
    // complain about.
    const std::string output = runOpenpyxl(buildXlsx({first, second}), R"(
import zipfile, xml.dom.minidom
with zipfile.ZipFile(path) as z:
    print('crc', z.testzip())
    for n in z.namelist():
        xml.dom.minidom.parseString(z.read(n))
print(wb.sheetnames)
ws = wb.worksheets[0]
for c in ws[1]:
    print(c.coordinate, type(c.value).__name__, repr(c.value))
print([ws.cell(6, i).value for i in range(1, 4)], ws.cell(6, 1).style_id)
print(ws.column_dimensions['A'].width, ws.column_dimensions['M'].width)
print(ws.row_dimensions[1].height, ws.row_dimensions[6].height, ws.row_dimensions[2].height)
print(ws.page_setup.orientation, ws.page_setup.paperSize, ws.page_setup.fitToWidth,
      ws.page_setup.fitToHeight, ws.sheet_view.showGridLines)
m = ws.page_margins
print(m.left, m.right, m.top, m.bottom, m.header, m.footer)
print(wb.worksheets[1].page_setup.orientation, wb.properties.creator)
)");
    // The types matter as much as the values: 1850 written without a point reads as int, 1234.5 as
    // float, and the missing number as the text of a dash. Row 2 was given no height, so it reads
    // as None.
    EXPECT_EQ(output, "crc None\n"
                      "['Stock  1 2', 'Second']\n"
                      "A1 str 'Tank \"A\" & <B> \\'x\\''\n"
                      "B1 float 1234.5\n"
                      "C1 int 1850\n"
                      "D1 str '—'\n"
                      "E1 str 'line 1\\nline 2'\n"
                      "[None, None, None] 12\n"
                      "18.0 12.5\n"
                      "22.0 30.0 None\n"
                      "landscape 9 1 0 False\n"
                      "0.5 0.5 0.6 0.6 0.3 0.3\n"
                      "portrait Korvane Pro\n");
}

} // namespace
} // namespace korvane
