#include "data/format.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace korvane {
namespace {

// The minus sign of every formatted negative number.
const std::string M = "\u2212";

TEST(FmtNum, RoundsGroupsAndSigns) {
    struct Case {
        double value;
        int decimals;
        std::string expected;
    };
    const Case cases[] = {
        {1234.5, 3, "1,234.500"},
        {-1234567, 0, M + "1,234,567"},
        {1234567.891, 2, "1,234,567.89"},
        {999, 0, "999"},
        {1000, 0, "1,000"},
        {123456.7, 1, "123,456.7"},
        {100, 2, "100.00"},
        // Exact binary ties go away from zero; values just below a tie do not.
        {0.125, 2, "0.13"},
        {-0.125, 2, M + "0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, M + "3"},
        {1.005, 2, "1.00"}, // 1.00499999999999989...
        {999.5, 0, "1,000"},
        // A value that rounds to zero never has a sign.
        {0.0, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {-0.004, 2, "0.00"},
        {-0.04, 1, "0.0"},
        {-0.05, 1, M + "0.1"},
        {-0.4, 0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmtNum(c.value, c.decimals), c.expected) << c.value << " / " << c.decimals;
}

TEST(FmtNum, AbsentAndNonFiniteValues) {
    EXPECT_EQ(fmtNum(std::optional<double>{}, 2), "\u2014");
    EXPECT_EQ(fmtNum(std::optional<double>{-1234.5}, 1), M + "1,234.5");
    // A total that overflowed shows as unknown, never as "Infinity".
    EXPECT_EQ(fmtNum(std::numeric_limits<double>::quiet_NaN(), 2), "\u2014");
    EXPECT_EQ(fmtNum(-std::numeric_limits<double>::infinity(), 0), "\u2014");
    EXPECT_EQ(fmtNum(std::optional<double>{std::numeric_limits<double>::infinity()}, 3), "\u2014");
    EXPECT_EQ(fmtMt(std::numeric_limits<double>::infinity()), "\u2014");
}

TEST(FmtNum, IntAndMt) {
    EXPECT_EQ(fmtInt(1234.5), "1,235");
    EXPECT_EQ(fmtInt(-0.4), "0");
    EXPECT_EQ(fmtInt(std::optional<double>{}), "\u2014");
    EXPECT_EQ(fmtMt(12), "12");
    EXPECT_EQ(fmtMt(12.5), "12.500");
    EXPECT_EQ(fmtMt(-1234), M + "1,234");
    EXPECT_EQ(fmtMt(0.0005), "0.001"); // not whole, so 3 decimals, and a tie upwards
    EXPECT_EQ(fmtMt(std::optional<double>{}), "\u2014");
}

TEST(FmtNum, GroupAndTwo) {
    EXPECT_EQ(groupThousands(""), "");
    EXPECT_EQ(groupThousands("123"), "123");
    EXPECT_EQ(groupThousands("1234"), "1,234");
    EXPECT_EQ(groupThousands("1234567"), "1,234,567");
    EXPECT_EQ(groupThousands("123456"), "123,456");
    EXPECT_EQ(zeroPadded(0), "00");
    EXPECT_EQ(zeroPadded(7), "07");
    EXPECT_EQ(zeroPadded(12), "12");
    EXPECT_EQ(zeroPadded(123), "123");
}

TEST(FmtDate, DatesAndTimesInLocalTime) {
    struct Case {
        DateTime at;
        std::string expected;
    };
    const Case cases[] = {
        {DateTime::local(2024, 3, 5, 7, 5), "05-Mar-24 07:05"},
        {DateTime::local(2009, 1, 1), "01-Jan-09 00:00"},
        {DateTime::local(1999, 12, 31, 23, 59, 59, 999999), "31-Dec-99 23:59"},
        {DateTime::local(2000, 1, 1), "01-Jan-00 00:00"},
        {DateTime::local(2100, 11, 20, 14, 30), "20-Nov-00 14:30"},
        {DateTime::local(2024, 10, 27, 2, 30), "27-Oct-24 02:30"}, // repeated hour in Berlin
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmtDateTime(c.at), c.expected);
        EXPECT_EQ(fmtDate(c.at) + " " + fmtTime(c.at), c.expected);
    }
    // An instant near midnight takes its local calendar day, across the turn of the year.
    const DateTime newYear = DateTime::local(2024, 1, 1);
    EXPECT_EQ(fmtDateTime(newYear.addMicros(-1)), "31-Dec-23 23:59");
    EXPECT_EQ(fmtDateTime(newYear), "01-Jan-24 00:00");
}

TEST(ParseNum, AcceptsTypedNumbers) {
    struct Case {
        std::string text;
        double expected;
    };
    const Case cases[] = {
        {"  1,234.5  ", 1234.5},
        {"\u22123.2", -3.2},
        {"-3.2", -3.2},
        {"12,5", 125}, // a comma is always a thousands separator
        {"1,234,567", 1234567},
        {".5", 0.5},
        {"5.", 5},
        {"+7", 7},
        {"1e3", 1000},
        {"-2.5E-1", -0.25},
        {"\t42\n", 42},
        {"\u00A0"
         "8\u3000",
         8}, // Unicode spaces at the ends
        {"0", 0},
    };
    for (const auto& c : cases) {
        const auto value = parseNum(c.text);
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(*value, c.expected) << c.text;
    }
}

TEST(ParseNum, RefusesEverythingElse) {
    for (const std::string text :
         {"", "   ", "-", ".", "\u2212", ",", "-.", "1 234", "abc", "12.5.1", "1e", "nan", "inf",
          "Infinity", "0x10", "1e999", "--1", "3 kg"}) {
        EXPECT_FALSE(parseNum(text)) << '"' << text << '"';
    }
}

} // namespace
} // namespace korvane
