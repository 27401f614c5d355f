/*
 * Feeds chart texts to parseChartCsv and checks what comes back: tank name, threshold, dip points,
 * fraction volumes and the list of issues. A text is read line by line. Header lines come first, a
 * "Dip" or "Fraction" line begins a table, and the lines after it are rows of that table until
 * another such line. Bad lines are reported with their number and reading goes on; findings about
 * the chart as a whole follow them. The splitting of a single line is tested on its own through
 * splitCsv, and most other tests compare issues as full texts, so severity, wording, order and
 * number all count.
 */
#include "engine/chart_import.h"
#include "engine/text.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// The text of an issue carries its "ERROR: " or "WARNING: " prefix, which its message field lacks,
// so comparing these lists checks the severity as well.
std::vector<std::string> texts(const std::vector<ChartIssue>& issues) {
    std::vector<std::string> out;
    for (const ChartIssue& issue : issues)
        out.push_back(issue.text());
    return out;
}

// The size is asserted first because the loop indexes both lists. A failed assertion leaves this
// helper alone; the calling test runs on.
void expectPoints(const std::vector<ChartPoint>& actual, const std::vector<ChartPoint>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].dip, expected[i].dip) << "point " << i;
        EXPECT_EQ(actual[i].volume, expected[i].volume) << "point " << i;
    }
}

// One separator is chosen for the whole line, a tab before a comma and a comma before a semicolon.
// The others then stay in the fields as plain characters, which is how "10<tab>1,890" keeps its
// grouped number.
TEST(SplitCsv, ChoosesTheSeparatorAndHonoursQuotes) {
    const struct {
        const char* line;
        // Quote marks are dropped wherever they stand, and an unclosed one runs to the end of the
        // line. There is at least one field, even for an empty line.
        std::vector<std::string> fields;
    } cases[] = {
        {"10,1890", {"10", "1890"}},
        {"10\t1,890", {"10", "1,890"}},
        {"10\t1;890", {"10", "1;890"}},
        {"10;1890", {"10", "1890"}},
        // With both ";" and "," on the line the comma wins.
        {"10;1,890", {"10;1", "890"}},
        {"10,\"1,890\"", {"10", "1,890"}},
        {"a\"b,c\"d,e", {"ab,cd", "e"}},
        {"\"open,quote", {"open,quote"}},
        {" a , b ", {"a", "b"}},
        {" a ,\tb\t, c ", {"a ,", "b", ", c"}},
        {",,", {"", "", ""}},
        {"", {""}},
        {"\u00A0x\u00A0,\u3000y", {"x", "y"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitCsv(c.line), c.fields);
    }
    // The chart reads two fields: the rest of a line is left unread.
    EXPECT_EQ(splitCsv("10,1890,x,y", 2), (std::vector<std::string>{"10", "1890"}));
    // Separators inside quotes do not use up the limit.
    EXPECT_EQ(splitCsv("\"1,0\",\"1,890\",x", 2), (std::vector<std::string>{"1,0", "1,890"}));
    // The limit is a maximum; missing fields are not filled in.
    EXPECT_EQ(splitCsv("10", 2), std::vector<std::string>{"10"});
    // With the limit, a million commas cost two empty fields instead of a million and one.
    EXPECT_EQ(splitCsv(std::string(1'000'000, ','), 2), (std::vector<std::string>{"", ""}));
}

TEST(ChartImport, ReadsTheEditorTemplate) {
    const ParsedChart chart = parseChartCsv("Tank name,HFO Tank 01\n"
                                            "Fraction threshold dip (mm),100\n"
                                            "Dip (mm),Volume (L)\n"
                                            "0,0\n10,1890\n20,3790\n30,5690\n"
                                            "Fraction (mm),Volume (L)\n"
                                            "1,189\n2,378\n3,567\n4,756\n5,945\n"
                                            "6,1134\n7,1323\n8,1512\n9,1701");
    EXPECT_EQ(chart.tankName, "HFO Tank 01");
    EXPECT_EQ(chart.fractionThresholdMm, 100.0);
    expectPoints(chart.points, {{0, 0}, {10, 1890}, {20, 3790}, {30, 5690}});
    // Just the volumes are kept; the millimetre is the position plus one, so 189 at index 0
    // belongs to 1 mm.
    EXPECT_EQ(chart.fraction,
              (std::vector<double>{189, 378, 567, 756, 945, 1134, 1323, 1512, 1701}));
    EXPECT_EQ(texts(chart.issues), std::vector<std::string>{});
}

TEST(ChartImport, ReadsSpreadsheetText) {
    // Byte-order mark, CRLF, tabs with grouped numbers, a quoted grouped number, a semicolon
    // line and a no-break space as thousands separator.
    const ParsedChart chart = parseChartCsv("\xEF\xBB\xBFTank\tT-7\r\n"
                                            "Dip (mm)\tVolume (L)\r\n"
                                            "0\t0\r\n"
                                            "10\t1,890\r\n"
                                            "20,\"3,790\"\r\n"
                                            "30;5690\r\n"
                                            "40\t7\u00A0590\r\n");
    // The name is found although a byte-order mark stands before its label.
    EXPECT_EQ(chart.tankName, "T-7");
    // The separator is chosen anew for each line, so tab, comma and semicolon rows can follow one
    // another in one chart.
    expectPoints(chart.points, {{0, 0}, {10, 1890}, {20, 3790}, {30, 5690}, {40, 7590}});
    EXPECT_EQ(texts(chart.issues), std::vector<std::string>{});
}

// Lines may end in CR alone; a chart saved as UTF-16 without its mark is named as such rather
// than found to have no rows.
TEST(ChartImport, ReadsEveryLineEndingAndNamesUtf16WithoutAMark) {
    const std::string lf = "Tank,T\nDip\n0,0\n10,1890\n\n20,x\n";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        // Printed in escaped form, as a bare CR or LF would be invisible in the failure message.
        SCOPED_TRACE(testing::PrintToString(end));
        std::string text;
        for (const char c : lf)
            text += c == '\n' ? std::string(end) : std::string(1, c);
        const ParsedChart chart = parseChartCsv(text);
        EXPECT_EQ(chart.tankName, "T");
        expectPoints(chart.points, {{0, 0}, {10, 1890}});
        EXPECT_EQ(texts(chart.issues),
                  std::vector<std::string>{"ERROR: Line 6: \"20\" / \"x\" are not numbers."});
    }
    // Mixed, as a file edited on two systems may be: CR LF stays one line end.
    expectPoints(parseChartCsv("Dip\r0,0\r\n10,5\n\r20,9").points, {{0, 0}, {10, 5}, {20, 9}});

    // A tank name in Cyrillic has no zero bytes of its own.
    const std::u16string utf16 = u"Tank,\u0411\u0430\u043A 2\r\nDip\r\n0,0\r\n10,1890\r\n";
    std::string littleEndian, bigEndian;
    // The bytes are split by hand, so both orders come out the same whatever the byte order of the
    // machine running the test.
    for (const char16_t unit : utf16) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        littleEndian += {low, high};
        bigEndian += {high, low};
    }
    // The added "x" leaves an odd number of bytes, as a cut-off file would; the text must still be
    // recognised. The single issue stands in place of any complaint about rows.
    for (const std::string& text : {littleEndian, bigEndian, littleEndian + "x"}) {
        EXPECT_EQ(texts(parseChartCsv(text).issues),
                  std::vector<std::string>{
                      "ERROR: The text looks like UTF-16 without a byte-order mark. Save it as "
                      "UTF-8, or as Unicode text with its byte-order mark."});
    }
    // UTF-32 is named as what it is.
    std::string utf32;
    // None of these characters needs a surrogate pair, so each unit becomes one UTF-32 character
    // by adding two zero bytes. The result is full of zero bytes too, and must not be reported as
    // UTF-16.
    for (const char16_t unit : utf16)
        utf32 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8), '\0', '\0'};
    EXPECT_EQ(texts(parseChartCsv(utf32).issues),
              std::vector<std::string>{
                  "ERROR: The text looks like UTF-32 without a byte-order mark. Save it as "
                  "UTF-8, or as Unicode text with its byte-order mark."});
}

// A line of commas no chart has, and a text past any chart's size: one issue each, not gigabytes.
TEST(ChartImport, QuotesLongFieldsShortAndRefusesAnOversizedText) {
    const std::string longField(100'000, '7');
    const std::string quoted = "\"" + longField.substr(0, kQuotedCharacters) + "\u2026\"";
    EXPECT_EQ(texts(parseChartCsv("Capacity," + longField + "x\nDip\n0,0\n10,1\n" + longField +
                                  "\n" + longField + "x," + std::string(1'000'000, ',') + "\n")
                        .issues),
              (std::vector<std::string>{"ERROR: Line 1: capacity " + quoted + " is not a number.",
                                        "ERROR: Line 5: expected two values, found " + quoted + ".",
                                        "ERROR: Line 6: " + quoted + " / \"\" are not numbers."}));

    std::string large = "Dip\n";
    // Stops at the first size above the limit, so the text is too large by no more than one row of
    // four bytes.
    while (large.size() <= kChartSizeLimit)
        large += "0,0\n";
    EXPECT_EQ(texts(parseChartCsv(large).issues),
              std::vector<std::string>{"ERROR: The text is larger than 20 MB, more than any tank "
                                       "calibration chart."});
}

// A field counts as a number only if all of it is used, once grouping commas and spaces are gone.
// Forms that C++ number parsing may accept, such as "inf", "nan" and "0x10", are refused, and so
// is "1e999", which no double can hold.
TEST(ChartImport, ReadsOnlyPlainDecimalNumbers) {
    const struct {
        const char* field;
        std::optional<double> number;
    } cases[] = {
        {"1890", 1890},
        {"+5", 5},
        {"-0.5", -0.5},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2.5E-1", 0.25},
        {"1,890.5", 1890.5},
        {" 1 890 ", 1890},
        {"1\u202F890", 1890},
        {"abc", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"nan", std::nullopt},
        {"1e", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"5-", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e999", std::nullopt},
        {"12\u2212", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Tab-separated, so that commas stay inside the field.
        const ParsedChart chart = parseChartCsv(std::string("Dip\n") + c.field + "\t0\n");
        if (c.number) {
            // Issues are not looked at here: a single row is too few for a chart, so an error is
            // expected even when the number is read well.
            ASSERT_EQ(chart.points.size(), 1u);
            EXPECT_EQ(chart.points[0].dip, *c.number);
        } else {
            EXPECT_TRUE(chart.points.empty());
            ASSERT_FALSE(chart.issues.empty());
            // The line's own problem comes first; the complaint about too few rows follows it.
            // This is the bare message, without the severity prefix.
            EXPECT_EQ(chart.issues[0].message,
                      "Line 2: \"" + std::string(c.field) + "\" / \"0\" are not numbers.");
        }
    }
}

// One text with the complete list of issues expected from it; an empty list means that the chart
// passes without a remark.
struct IssueCase {
    // Also becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* what;
    const char* text;
    std::vector<std::string> issues;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name; without it the
// parameter would be printed as raw bytes.
void PrintTo(const IssueCase& c, std::ostream* os) {
    *os << c.what;
}

class ChartImportIssues : public testing::TestWithParam<IssueCase> {};

TEST_P(ChartImportIssues, InLineOrderThenValidation) {
    EXPECT_EQ(texts(parseChartCsv(GetParam().text).issues), GetParam().issues);
}

// Some lists depend on what an earlier line left behind. A fraction row 4 where 3 was due is
// reported but kept, so the count found is 3. An unreadable second capacity discards the earlier
// 1200, so no warning about the difference follows. Where 1200 does stand, the highest volume of
// 1000 is short by 200 / 1200, or 16.7 %.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartImportIssues,
    testing::Values(
        IssueCase{"ThresholdAfterDipLineIsARow",
                  "Dip (mm),Volume (L)\nFraction threshold dip (mm),100\n0,0\n10,1890\n",
                  {"ERROR: Line 2: \"Fraction threshold dip (mm)\" / \"100\" are not numbers."}},
        IssueCase{"OneFieldQuotesTheTrimmedLine",
                  "Dip\n0,0\n  10 x  \n10,1890",
                  {"ERROR: Line 3: expected two values, found \"10 x\"."}},
        IssueCase{"SemicolonLineWithComma",
                  "Dip\n0;0\n10;1,890\n20;3790",
                  {"ERROR: Line 3: \"10;1\" / \"890\" are not numbers."}},
        IssueCase{"EmptySecondField",
                  "Dip\n0,0\n10,\n20,5",
                  {"ERROR: Line 3: \"10\" / \"\" are not numbers."}},
        IssueCase{"FractionRowsOutOfOrderAreStillKept",
                  "Dip\n0,0\n10,1000\nFraction\n1,90\n2,190\n4,290\n",
                  {"ERROR: Line 7: fractional rows must be 1, 2, \u2026 9 in order.",
                   "ERROR: The fractional table must have 9 rows (1 to 9 mm); found 3."}},
        IssueCase{"BlankAndCommentLinesAreCounted",
                  "# chart\n\nDip\n0,0\n   \n# 5,50\n10\n",
                  {"ERROR: Line 7: expected two values, found \"10\".",
                   "ERROR: The chart needs at least two dip/volume rows."}},
        IssueCase{"BadHeaderNumbers",
                  "Capacity (L),lots\nThreshold,1 0 x\nDip\n0,0\n10,1000",
                  {"ERROR: Line 1: capacity \"lots\" is not a number.",
                   "ERROR: Line 2: threshold \"1 0 x\" is not a number."}},
        IssueCase{"EmptyCapacityIsNoCapacity", "Capacity (L),\nCapacity\nDip\n0,0\n10,1000", {}},
        IssueCase{"CapacityReachesValidation",
                  "Capacity (L),\"1,200\"\nDip\n0,0\n10,1000",
                  {"WARNING: Highest chart volume (1000 L) differs from the stated capacity "
                   "(1200 L) by 16.7 %."}},
        IssueCase{"LaterCapacityLineReplacesEarlier",
                  "Capacity,1200\nCapacity,x\nDip\n0,0\n10,1000",
                  {"ERROR: Line 2: capacity \"x\" is not a number."}},
        IssueCase{"MixedInLineOrder",
                  "Threshold,?\nDip\n0,0\nFraction\n2,5\nDip\n10\n5,50\n",
                  {"ERROR: Line 1: threshold \"?\" is not a number.",
                   "ERROR: Line 5: fractional rows must be 1, 2, \u2026 9 in order.",
                   "ERROR: Line 7: expected two values, found \"10\".",
                   "ERROR: The fractional table must have 9 rows (1 to 9 mm); found 1."}}),
    [](const testing::TestParamInfo<IssueCase>& param) { return std::string(param.param.what); });

// Labels are matched without regard to case, and an unknown one such as "Site" is passed over
// silently. A table may be left and taken up again: fraction row 3 follows rows 1 and 2 although
// dip rows stand between them.
TEST(ChartImport, SectionsHeadersAndLabels) {
    const ParsedChart chart = parseChartCsv("TANK NO.,T-1\n"
                                            "Site,North\n"
                                            "5,50\n" // before any table: ignored
                                            "Tank,T-2\n"
                                            "FRACTION (mm),Volume\n"
                                            "1,10\n2,20\n"
                                            "DIPS (MM)\n"
                                            "0,0\n10,100\n"
                                            "fraction\n"
                                            "3,30\n"
                                            "dip\n"
                                            "20,200,extra\n");
    // The later tank line replaces the earlier one.
    EXPECT_EQ(chart.tankName, "T-2");
    EXPECT_EQ(chart.fractionThresholdMm, std::nullopt);
    expectPoints(chart.points, {{0, 0}, {10, 100}, {20, 200}});
    EXPECT_EQ(chart.fraction, (std::vector<double>{10, 20, 30}));
    // The three rows are in order, so just their number is reported.
    EXPECT_EQ(texts(chart.issues),
              std::vector<std::string>{
                  "ERROR: The fractional table must have 9 rows (1 to 9 mm); found 3."});

    // A tank line with no value empties the name.
    EXPECT_EQ(parseChartCsv("Tank,A\nTank name\nDip\n0,0\n10,1").tankName, "");
}

// Rows of numbers with no "Dip" line to begin the table are taken for header lines and not read;
// the parse says so, as none of its findings would.
TEST(ChartImport, TellsOfRowsWithoutADipLine) {
    const struct {
        const char* text;
        // Expected to be true when lines hold two numbers but no table was ever begun. A "Dip" or
        // "Fraction" line clears it, even if a row such as "5,50" came before, and "Dip" as the
        // second field begins nothing.
        bool rowsWithoutDipHeader;
    } cases[] = {
        {"0,0\n10,1890\n20,3790\n", true},
        {"0\t0\n10\t1,890\n", true},                            // copied from a spreadsheet
        {"Tank name,T1\nVolume (L),Dip\n0,0\n10,1890\n", true}, // the columns' names swapped
        {"5,50\nDip (mm),Volume (L)\n0,0\n10,1890\n", false},   // a table was begun
        {"Fraction (mm),Volume (L)\n1,189\n", false},           // read as the fraction table
        {"Tank name,T1\nCapacity (L),100000\n", false},         // header lines, no rows
        {"0\n10\n", false},                                     // not two numbers
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseChartCsv(c.text).rowsWithoutDipHeader, c.rowsWithoutDipHeader) << c.text;
}

TEST(ChartImport, AGivenCapacityReplacesTheTextsOwn) {
    const char* const text = "Capacity,100000\nDip\n0,0\n10,94000\n";
    // The highest volume is 6000 L short of 100000 L, which is 6.0 %.
    const char* const warning = "WARNING: Highest chart volume (94000 L) differs from the stated "
                                "capacity (100000 L) by 6.0 %.";
    EXPECT_EQ(texts(parseChartCsv(text).issues), std::vector<std::string>{warning});
    // The given capacity equals the highest volume, so any warning left would come from the text's
    // own 100000.
    EXPECT_TRUE(parseChartCsv(text, 94000.0).issues.empty());
    // The text's capacity line is still read and its problems reported.
    EXPECT_EQ(texts(parseChartCsv("Capacity,lots\nDip\n0,0\n10,94000\n", 94000.0).issues),
              std::vector<std::string>{"ERROR: Line 1: capacity \"lots\" is not a number."});
}

} // namespace
} // namespace korvane
