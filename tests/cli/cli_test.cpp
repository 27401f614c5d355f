// The korvane binary as a user runs it: arguments, standard input, output, exit status.

#include "run_process.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

using korvane::test::Outcome;
using korvane::test::writeFile;

// Adds nothing to its base. It gives these tests their suite name and the base's helpers,
// korvane() to run the binary and temp() to name a scratch file.
class Cli : public korvane::test::CliTest {};

// Joins the path without looking at the disk, so a test may also name a file that does not exist,
// as the bad-argument cases do.
std::string fixture(std::string_view name) {
    return std::string(KORVANE_FIXTURES_DIR) + "/" + std::string(name);
}

// Splits at line feeds and drops them. "a\n\nb\n" gives "a", "" and "b": an empty line in the
// middle counts, while a final line feed adds no entry. The result is the same without that final
// line feed, so a test that cares about it also checks lineCount.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Counts line feeds, not pieces of text: an unfinished last line is left out. A count of 1
// therefore shows that a message is one line and that it is ended.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// ---- calc ----

TEST_F(Cli, CalcPrintsEveryResultWithTheScreensDecimals) {
    // The figures follow from each other: 860.3 / 1000 less the offset 0.0011 is WCF 0.8592, 10000
    // × 0.9877 is 9877 L, and 9877 × 0.8592 / 1000 = 8.4863, shown as 8.486.
    const Outcome run = korvane({"calc", "850.0", "30.00", "10000"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Observed density used  850.0 kg/m\u00b3\n"
                       "Temperature row        30.00 \u00b0C\n"
                       "Density @15 \u00b0C         860.3 kg/m\u00b3\n"
                       "VCF                    0.9877\n"
                       "Net volume @15 \u00b0C      9877 L\n"
                       "WCF                    0.8592\n"
                       "Mass                   8.486 MT\n");
}

TEST_F(Cli, CalcReadsEveryWayOfWritingTheSameDensity) {
    // The expected text comes from the program itself, so this test shows only that the spellings
    // agree. The numbers are pinned by the test before it.
    const std::string expected = korvane({"calc", "850", "30", "10000"}).out;
    // 0.85 and 0.8500 are taken as 850, a thousand times the figure typed. The rest are other
    // spellings of 850 itself: a sign, an exponent, a bare decimal point.
    for (const char* density : {"0.85", "0.8500", "+850", "8.5e2", "850.", "850.0"}) {
        const Outcome run = korvane({"calc", density, "30", "10000"});
        EXPECT_EQ(run.status, 0) << density;
        EXPECT_EQ(run.out, expected) << density;
    }
}

TEST_F(Cli, CalcUsesTheWcfOffsetGiven) {
    const Outcome run = korvane({"calc", "850", "30", "10000", "--wcf-offset", "0.0012"});
    EXPECT_EQ(run.status, 0);
    // The offset is subtracted from the density at 15 °C divided by 1000: 0.8603 − 0.0012 =
    // 0.8591, where the default run gives 0.8592.
    EXPECT_NE(run.out.find("WCF                    0.8591\n"), std::string::npos) << run.out;
    // 9877 × 0.8591 / 1000 = 8.4853…
    EXPECT_NE(run.out.find("Mass                   8.485 MT\n"), std::string::npos) << run.out;
    // An option's value may follow as the next argument or after an equals sign, and both forms
    // must give the same output.
    EXPECT_EQ(korvane({"calc", "850", "30", "10000", "--wcf-offset=0.0012"}).out, run.out);
}

TEST_F(Cli, CalcShowsWarningsAndDashesForAbsentValues) {
    // −0.1 lies nearest to the row 0 on the 0.25 grid. Rounding a small negative number gives
    // negative zero, which would print as "-0.00" if its sign were kept.
    const Outcome offGrid = korvane({"calc", "850", "-0.1"});
    EXPECT_EQ(offGrid.status, 0);
    // The row is positive zero, and a negative number is an argument, not an option.
    EXPECT_NE(offGrid.out.find("Temperature row        0.00 \u00b0C\n"), std::string::npos);
    EXPECT_NE(
        offGrid.out.find("Warning: Temperature is not on a 0.25 \u00b0C step: row 0.00 \u00b0C "
                         "used."),
        std::string::npos)
        << offGrid.out;
    // Without a volume argument the quantity lines are left out altogether. A dash is for a
    // quantity that was asked for and could not be computed, as in the next run.
    EXPECT_EQ(offGrid.out.find("Net volume"), std::string::npos) << "no volume, no quantity";

    // Both inputs are just past their upper limits, 1075 and 150. Each gets its own warning, and
    // the status stays 0 because a warning does not count as a failure.
    const Outcome outOfRange = korvane({"calc", "1075.05", "151", "10000"});
    EXPECT_EQ(outOfRange.status, 0);
    EXPECT_EQ(outOfRange.out, "Observed density used  1075.1 kg/m\u00b3\n"
                              "Temperature row        151.00 \u00b0C\n"
                              "Density @15 \u00b0C         \u2014\n"
                              "VCF                    \u2014\n"
                              "Net volume @15 \u00b0C      \u2014\n"
                              "WCF                    \u2014\n"
                              "Mass                   \u2014\n"
                              "Warning: Observed density outside the calculator range "
                              "(800\u20131075 kg/m\u00b3).\n"
                              "Warning: Temperature outside the table range (\u221218 to 150 "
                              "\u00b0C).\n");
}

// 870 kg/m³ at −10 °C has a VCF above 1, which takes the net volume past the largest double.
TEST_F(Cli, CalcGivesNoQuantityThatWouldBeInfinite) {
    // The volume is the largest finite double, so multiplying it by 1.0206 overflows to infinity.
    // Dashes and a warning must appear in place of "inf".
    const Outcome run = korvane({"calc", "870", "-10", "1.7976931348623157e308"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Observed density used  870.0 kg/m\u00b3\n"
                       "Temperature row        -10.00 \u00b0C\n"
                       "Density @15 \u00b0C         853.0 kg/m\u00b3\n"
                       "VCF                    1.0206\n"
                       "Net volume @15 \u00b0C      \u2014\n"
                       "WCF                    \u2014\n"
                       "Mass                   \u2014\n"
                       "Warning: Volume too large: net volume and mass cannot be computed.\n");

    // The CSV form of the same input keeps the WCF, 853.0 / 1000 − 0.0011 = 0.8519, where the
    // screen form shows a dash. Only the net volume and the mass are empty.
    const Outcome csv = korvane({"calc", "--csv"}, "870,-10,1.7976931348623157e308\n");
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out, "870,-10,853,1.0206,,0.8519,,Volume too large: net volume and mass cannot "
                       "be computed.\n");
}

// ---- calc --csv ----

TEST_F(Cli, CsvWritesOneLinePerInputLineAndSkipsBadOnes) {
    // A byte-order mark, CRLF, a blank spacer line, a malformed line in the middle and no final
    // line feed.
    const std::string input = "\xEF\xBB\xBF"
                              "850,30,10000\r\n"
                              "0.85,30.1\r\n"
                              "\r\n"
                              "850;30\n"
                              "700,200,5\n"
                              "850,30,,0.0012\n"
                              "850,30,10000";
    // Status 1 says that some input line was bad, although the good lines were still computed and
    // written.
    const Outcome run = korvane({"calc", "--csv"}, input);
    EXPECT_EQ(run.status, 1);
    const std::string step =
        "Temperature is not on a 0.25 \u00b0C step: row 30.00 \u00b0C used. The "
        "Standard does not intend interpolation on temperature \u2013 please "
        "read the thermometer to 0.25 \u00b0C.";
    // Blank and malformed input lines both give an empty output line, so output line n belongs to
    // input line n. The columns are density, temperature row, density at 15 °C, VCF, net volume,
    // WCF, mass and warnings. Several warnings share the last column, joined by " | ".
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{
                                  "850,30,860.3,0.9877,9877,0.8592,8.486,",
                                  "850,30,860.3,0.9877,,0.8592,," + step,
                                  "",
                                  "",
                                  "700,200,,,,,,Observed density outside the calculator range "
                                  "(800\u20131075 kg/m\u00b3). | Temperature outside the table "
                                  "range (\u221218 to 150 \u00b0C).",
                                  "850,30,860.3,0.9877,,0.8591,,",
                                  "850,30,860.3,0.9877,9877,0.8592,8.486,",
                              }));
    // The comparison above cannot tell whether the last line was ended. Seven line feeds show that
    // it was, though the last input line had none.
    EXPECT_EQ(lineCount(run.out), 7u);
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_NE(run.err.find("line 4: "), std::string::npos) << run.err;
}

TEST_F(Cli, CsvReportsEachKindOfBadLineByNumber) {
    // In order: too few fields, too many fields, no density, a temperature that is not a number, a
    // hexadecimal volume and an infinite offset. The seventh line is good and shows that reading
    // goes on after six failures.
    const std::string input = "850\n"
                              "850,30,1,2,3\n"
                              ",30\n"
                              "850,nan\n"
                              "850,30,0x10\n"
                              "850,30,100,inf\n"
                              "850,30,100,0.0011\n";
    const Outcome run = korvane({"calc", "--csv"}, input);
    EXPECT_EQ(run.status, 1);
    // Six empty lines stand for the bad ones. For the good one, 100 × 0.9877 = 98.77 is written as
    // 99.
    EXPECT_EQ(run.out, "\n\n\n\n\n\n850,30,860.3,0.9877,99,0.8592,0.085,\n");
    const auto messages = lines(run.err);
    // Stops here on a wrong count, since the loop pairs message i with input line i + 1.
    ASSERT_EQ(messages.size(), 6u) << run.err;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_NE(messages[i].find("line " + std::to_string(i + 1) + ": "), std::string::npos)
            << messages[i];
    }
}

// A NUL cut a line's message short and ran the next message into it.
TEST_F(Cli, MessagesQuoteBytesThatDoNotPrint) {
    // The NUL is appended as a single char, because a string built from a literal would end at it.
    std::string input = "850,3";
    input += '\0';
    input += "0\n850,\x1B[2J\n850,x\n";
    const Outcome csv = korvane({"calc", "--csv"}, input);
    EXPECT_EQ(csv.status, 1);
    // A byte that does not print appears as \x and two hexadecimal digits. In \x000 the last 0 is
    // the digit that followed the NUL in the input, not a part of the escape.
    EXPECT_EQ(csv.err, "korvane calc: line 1: temperature \"3\\x000\" is not a number\n"
                       "korvane calc: line 2: temperature \"\\x1b[2J\" is not a number\n"
                       "korvane calc: line 3: temperature \"x\" is not a number\n");

    // A program argument cannot contain a NUL, so a line feed is used here. Printed raw, it would
    // split the message into two lines.
    const Outcome argument = korvane({"calc", "85\n0", "30"});
    EXPECT_EQ(argument.status, 2);
    EXPECT_EQ(argument.err,
              "korvane calc: DENSITY \"85\\x0a0\" is not a number (see 'korvane calc --help')\n");
}

TEST_F(Cli, CsvAppliesTheDefaultOffsetOnlyWhereALineHasNone) {
    // The first line has no offset and takes the option's 0.0012, for a WCF of 0.8591. The second
    // line's own 0.0011 wins over the option and gives 0.8592.
    const Outcome run =
        korvane({"calc", "--csv", "--wcf-offset", "0.0012"}, "850,30,10000\n850,30,10000,0.0011\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "850,30,860.3,0.9877,9877,0.8591,8.485,\n"
                       "850,30,860.3,0.9877,9877,0.8592,8.486,\n");
}

// ---- failures and help ----

TEST_F(Cli, BadArgumentsGiveOneLineAndStatusTwo) {
    // A chart that reads without errors, so the cases that use it fail for their arguments and not
    // for the chart.
    const std::string clean = fixture("chart_clean.csv");
    // Each list breaks one rule: an unknown command, too few or too many arguments, text that is
    // not a finite number, an unknown option, an option without its value, or a path that cannot
    // be read as a file. "1e999" looks like a number but is too large for a double.
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"calc"},
        {"calc", "850"},
        {"calc", "abc", "30"},
        {"calc", "850", ""},
        {"calc", "850", "nan"},
        {"calc", "850", "inf"},
        {"calc", "850", "0x1E"},
        {"calc", "850", "1e999"},
        {"calc", "850", "+-30"},
        {"calc", "850", "30", "10000", "5"},
        {"calc", "850", "30", "--wcf-offset"},
        {"calc", "850", "30", "--wcf-offset", "x"},
        {"calc", "850", "30", "--volume", "5"},
        {"calc", "--csv=yes"},
        {"calc", "--csv", "850", "30"},
        {"table"},
        {"table", "55b"},
        {"table", "53b", "54b"},
        {"chart"},
        {"chart", "verify", clean},
        {"chart", "check"},
        {"chart", "check", clean, clean},
        {"chart", "check", fixture("no_such_chart.csv")},
        {"chart", "check", KORVANE_FIXTURES_DIR},
        {"chart", "check", clean, "--dip", "ten"},
        {"chart", "check", clean, "--capacity", "0"},
    };
    for (const auto& args : cases) {
        // Names the case in a failure message. The quotes make an empty argument visible.
        std::string shown;
        for (const auto& arg : args)
            shown += " '" + arg + "'";
        const Outcome run = korvane(args);
        // Status 2 is for a command that could not be carried out, as against status 1 for faults
        // found in the data. Nothing may reach standard output, where a script would take it for a
        // result.
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(lineCount(run.err), 1u) << shown << "\n" << run.err;
        EXPECT_TRUE(run.err.starts_with("korvane")) << shown << "\n" << run.err;
    }
}

TEST_F(Cli, EveryCommandHasHelp) {
    // A request for help wins over what else is wrong with the arguments: "calc 850 --help" lacks
    // a temperature and "--date x" is no date, yet both succeed. Running without arguments also
    // prints help.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--help"},
        {"calc", "--help"},
        {"calc", "850", "--help"},
        {"chart", "--help"},
        {"chart", "check", "-h"},
        {"table", "--help"},
        {"backup", "--help"},
        {"backup", "info", "-h"},
        {"data", "--help"},
        {"data", "import", "--help"},
        {"data", "export", "--help"},
        {"demo", "--help"},
        {"stock", "--date", "x", "--help"},
        {"history", "--tank", "x", "--help"},
        {"publish", "--to", "x", "--help"},
    };
    for (const auto& args : cases) {
        const Outcome run = korvane(args);
        EXPECT_EQ(run.status, 0) << ::testing::PrintToString(args);
        // Help that was asked for is output, not an error, so it goes to standard output and can
        // be piped.
        EXPECT_EQ(run.err, "") << ::testing::PrintToString(args);
        EXPECT_TRUE(run.out.starts_with("Usage: korvane")) << run.out;
    }
}

// ---- chart check ----

constexpr std::string_view kCleanSummary = "Tank                Heiz\u00f6l T1\n"
                                           "Rows                5\n"
                                           "Usual step          10 mm\n"
                                           "Dips                0\u201340 mm\n"
                                           "Volumes             0\u20134000 L\n"
                                           "Fraction table      yes, 9 entries\n"
                                           "Fraction threshold  0 mm\n";

TEST_F(Cli, ChartCheckSummarisesACleanChartAndReadsDips) {
    // 13 mm takes the fraction table (1000 + 290), not the straight line (1300); 45 mm is outside.
    const Outcome run =
        korvane({"chart", "check", fixture("chart_clean.csv"), "--dip", "13", "--dip=45"});
    // A dip outside the chart is answered with a sentence in place of a volume and does not change
    // the status.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(kCleanSummary) +
                           "\n"
                           "No errors or warnings.\n"
                           "\n"
                           "Dip 13 mm           1290 L\n"
                           "Dip 45 mm           Dip 45 mm is outside the chart (0\u201340 mm).\n");
}

TEST_F(Cli, ChartCheckListsEveryIssueAndFailsOnErrors) {
    const std::string parseError = "ERROR: Line 7: \"20\" / \"abc\" are not numbers.\n";
    const std::string rowError =
        "ERROR: Row 3: volume 900 L is smaller than at 10 mm (1000 L). Volume must not decrease.\n";
    // The difference is taken relative to the stated capacity: (9000 − 4000) / 9000 = 55.6 %.
    const std::string capacityWarning = "WARNING: Highest chart volume (4000 L) differs from the "
                                        "stated capacity (9000 L) by 55.6 %.\n";

    const Outcome fromFile = korvane({"chart", "check", fixture("chart_with_errors.csv")});
    EXPECT_EQ(fromFile.status, 1);
    // Searching for the three texts joined also checks their order: reading errors, then faults in
    // the rows, then the capacity warning, with nothing in between.
    EXPECT_NE(fromFile.out.find(parseError + rowError + capacityWarning), std::string::npos)
        << fromFile.out;

    // --capacity replaces the file's capacity; the reading errors stay.
    const Outcome overridden =
        korvane({"chart", "check", fixture("chart_with_errors.csv"), "--capacity", "4000"});
    EXPECT_EQ(overridden.status, 1);
    // The blank line before the first error shows that the list of issues starts there, right
    // after the summary.
    EXPECT_NE(overridden.out.find("\n\n" + parseError + rowError), std::string::npos)
        << overridden.out;
    // 4000 L is exactly the highest volume in the chart, so no capacity warning remains.
    EXPECT_EQ(overridden.out.find("Highest chart volume"), std::string::npos) << overridden.out;
}

TEST_F(Cli, ChartCheckWarnsOfAStatedCapacityWithoutFailing) {
    // The chart states no capacity of its own, as the summary constant has no such line. The
    // option adds the line and the warning: (5000 − 4000) / 5000 = 20.0 %. A warning alone leaves
    // the status at 0.
    const Outcome run =
        korvane({"chart", "check", fixture("chart_clean.csv"), "--capacity", "5000"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string(kCleanSummary) +
                           "Capacity            5000 L\n"
                           "\n"
                           "WARNING: Highest chart volume (4000 L) differs from the stated "
                           "capacity (5000 L) by 20.0 %.\n");
}

// Encodes text as UTF-16 bytes with a byte-order mark in front. "T", 0x0054, becomes 00 54 in
// big-endian order and 54 00 in little-endian order. It copies code units without checking
// surrogate pairs, so a test can also write a broken one.
std::string utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

TEST_F(Cli, ChartCheckReadsExcelUnicodeTextAndByteOrderMarks) {
    // A tank name outside the Basic Multilingual Plane needs a surrogate pair.
    const std::u16string text = u"Tank\tHeiz\u00f6l \U0001F6E2\r\nDip (mm)\tVolume (L)\r\n"
                                u"0\t0\r\n10\t\"1,000\"\r\n";
    const std::string utf8 = "\xEF\xBB\xBFTank\tHeiz\xC3\xB6l \xF0\x9F\x9B\xA2\r\n"
                             "Dip (mm)\tVolume (L)\r\n0\t0\r\n10\t\"1,000\"\r\n";
    // The same text is written in four encodings. The UTF-8 file serves as the reference for the
    // other three.
    writeFile(temp("utf8.txt"), utf8);
    writeFile(temp("utf16le.txt"), utf16(text, false));
    writeFile(temp("utf16be.txt"), utf16(text, true));
    // UTF-32 with its mark, little-endian: the mark begins like UTF-16's.
    std::string utf32 = std::string("\xFF\xFE\0\0", 4);
    // A char32_t holds a whole code point, so the character outside the basic plane is one element
    // here and no surrogate pair is needed.
    for (const char32_t c : std::u32string(U"Tank\tHeiz\u00f6l \U0001F6E2\r\nDip (mm)\tVolume "
                                           U"(L)\r\n0\t0\r\n10\t\"1,000\"\r\n")) {
        // Low byte first, to match the little-endian mark.
        for (int shift = 0; shift < 32; shift += 8)
            utf32 += static_cast<char>((c >> shift) & 0xFF);
    }
    writeFile(temp("utf32le.txt"), utf32);

    const Outcome reference = korvane({"chart", "check", temp("utf8.txt"), "--dip", "5"});
    EXPECT_EQ(reference.status, 0) << reference.out;
    EXPECT_TRUE(reference.out.starts_with("Tank                Heiz\u00f6l \xF0\x9F\x9B\xA2\n"))
        << reference.out;
    // Halfway between 0 L at 0 mm and 1000 L at 10 mm. The answer is 500 L only if the quoted
    // "1,000" was read as one number with a thousands separator.
    EXPECT_NE(reference.out.find("Dip 5 mm            500 L\n"), std::string::npos);
    for (const char* name : {"utf16le.txt", "utf16be.txt", "utf32le.txt"}) {
        const Outcome run = korvane({"chart", "check", temp(name), "--dip", "5"});
        EXPECT_EQ(run.status, 0) << name;
        // The whole reports are compared, so a wrongly decoded tank name would show as well as a
        // wrong number.
        EXPECT_EQ(run.out, reference.out) << name;
    }

    // Without the byte-order mark (utf16 writes one) the text is named, not found empty.
    writeFile(temp("unmarked.txt"), utf16(text, false).substr(2));
    const Outcome unmarked = korvane({"chart", "check", temp("unmarked.txt")});
    // The bytes can be read, so the problem is reported as an error in the chart with status 1,
    // not as an unreadable file with status 2.
    EXPECT_EQ(unmarked.status, 1);
    EXPECT_NE(unmarked.out.find("ERROR: The text looks like UTF-16 without a byte-order mark."),
              std::string::npos)
        << unmarked.out;

    // Cut off in the middle of a character, and a lone surrogate.
    writeFile(temp("odd.txt"), utf16(text, false) + "x");
    // 0xD83D is the first half of a surrogate pair, and here nothing follows it.
    writeFile(temp("lone.txt"), utf16(u"Tank,\xD83D", false));
    for (const char* name : {"odd.txt", "lone.txt"}) {
        const Outcome run = korvane({"chart", "check", temp(name)});
        // Text that cannot be decoded is refused as a whole: one message, and status 2 in place of
        // a chart report.
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    }
}

// A chart's texts may hold any byte: what reaches the terminal has its control characters
// quoted, and a field of megabytes is quoted short, in a report of a few lines.
TEST_F(Cli, ChartCheckQuotesControlCharactersAndLongFields) {
    // The tank name holds terminal control sequences. The literal is split before "31m" because
    // hexadecimal digits directly after \x9B would be read as part of that escape. The bytes C2 9B
    // are the UTF-8 form of the control character U+009B.
    std::string chart = "Tank,\x1B]0;owned\x07T-1\x1B[2J\nDip\n0,0\n10,100\n20,\xC2\x9B"
                        "31m\n";
    // The length 5 is given because the NUL would otherwise end the string at "30,4".
    chart += std::string("30,4\0", 5) + "5\n";
    // Ten million digits without a separator make one field of about 10 MB, still under the size
    // limit for chart files, so the file is read and the field reaches the message.
    chart += std::string(10'000'000, '5') + "\n";
    writeFile(temp("hostile.csv"), chart);
    const Outcome run = korvane({"chart", "check", temp("hostile.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    // The long field is cut to its first 40 characters and an ellipsis. Both bytes of U+009B are
    // quoted, although together they are valid UTF-8.
    const std::vector<std::string> expected = {
        "Tank                \\x1b]0;owned\\x07T-1\\x1b[2J",
        "ERROR: Line 5: \"20\" / \"\\xc2\\x9b31m\" are not numbers.",
        "ERROR: Line 6: \"30\" / \"4\\x005\" are not numbers.",
        "ERROR: Line 7: expected two values, found \"" + std::string(40, '5') + "\u2026\".",
    };
    for (const std::string& line : expected)
        EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << "\n" << run.out;
    // Catches the long field being printed in full anywhere in the report. The failure text is cut
    // too, so it does not flood the log.
    EXPECT_LT(run.out.size(), 1000u) << run.out.substr(0, 1000);
    // Looks for control characters other than the line feed. Where char is signed, the bytes of
    // UTF-8 characters are negative, and the test for c >= 0 keeps the ellipsis from being
    // counted.
    EXPECT_EQ(std::count_if(run.out.begin(), run.out.end(),
                            [](char c) { return (c >= 0 && c < 0x20 && c != '\n') || c == 0x7F; }),
              0);
}

// No chart comes near 20 MB: a larger file is refused before it is read.
TEST_F(Cli, ChartCheckRefusesAFileLargerThanAnyChart) {
    std::string chart = "Dip\n";
    // Stops at the first size above 20 × 1024 × 1024 = 20,971,520 bytes, so the file is past the
    // limit by at most one added line.
    while (chart.size() <= (std::size_t{20} << 20))
        chart += std::string(4096, ',') + "\n";
    writeFile(temp("large.csv"), chart);
    const Outcome run = korvane({"chart", "check", temp("large.csv")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The refusal names the file and the limit, with status 2 and no partial report.
    EXPECT_EQ(run.err, "korvane chart: could not read \"" + temp("large.csv") +
                           "\": the file is larger than 20 MB, more than any tank calibration "
                           "chart\n");
}

// ---- table ----

TEST_F(Cli, TablesListEveryCellOfTheirGrid) {
    // Every second whole density is a column, which gives (1077 − 799) / 2 + 1 = 140 and (1160 −
    // 776) / 2 + 1 = 193. A cell text that ends in a comma checks only that the cell is listed,
    // and the others check its value too.
    const struct {
        const char* table;
        std::size_t columns;
        std::vector<std::string> cells;
    } cases[] = {
        // Odd columns 799–1077, a fixed cell among them.
        {"53b", 140, {"799,-18.00,", "811,59.75,842.1", "1077,150.00,", "851,15.00,851.0"}},
        // Even columns 776–1160; 4 decimals even where the value is 1.
        {"54b", 193, {"776,-18.00,", "860,30.00,0.9877", "1160,150.00,", "776,15.00,1.0000"}},
    };
    // (150 + 18) / 0.25 + 1 = 673, both ends included.
    constexpr std::size_t kRows = 673; // −18.00 to 150.00 by 0.25
    for (const auto& c : cases) {
        const Outcome run = korvane({"table", c.table});
        EXPECT_EQ(run.status, 0) << c.table;
        EXPECT_TRUE(run.out.starts_with("column,row,value\n")) << c.table;
        // One header line and one line for each cell: 1 + 140 × 673 = 94,221 for the first table.
        EXPECT_EQ(lineCount(run.out), 1 + c.columns * kRows) << c.table;
        // The line feed in front ties the text to the start of a line, so it cannot match inside
        // another cell's line.
        for (const auto& cell : c.cells)
            EXPECT_NE(run.out.find("\n" + cell), std::string::npos) << c.table << " " << cell;
    }
}

} // namespace
