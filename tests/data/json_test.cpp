/*
 * Checks the text that JsonWriter produces and the json:: helpers that read typed values back. The
 * writer tests compare exact output, then parse much of it again with simdjson, so that a wrong
 * expected string cannot pass as valid JSON. The reader tests share a fixture that parses small
 * documents and turns a DataError into its message, so the wording is checked too. A parsed
 * simdjson element points into its parser, so it must be used before that parser parses again or
 * is destroyed.
 */
#include "data/json.h"
#include "data/json_read.h"
#include "engine/number_text.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

std::string written(std::string_view text) {
    JsonWriter out;
    out.value(text);
    return out.take();
}

std::string written(double number) {
    JsonWriter out;
    out.value(number);
    return out.take();
}

// The text as a JSON reader sees it.
std::string readBack(const std::string& json) {
    simdjson::dom::parser parser;
    std::string_view text;
    EXPECT_EQ(json::parse(parser, json).get_string().get(text), simdjson::SUCCESS) << json;
    // Copied because the view points into memory of the local parser, which is gone once this
    // returns.
    return std::string(text);
}

TEST(JsonWriterText, EscapesWhatJsonRequiresAndPassesUtf8Through) {
    const struct {
        // A std::string, so that a text can hold a zero byte: the control character case passes
        // its length 3, as a bare literal would end at the first byte.
        std::string text;
        std::string json;
    } cases[] = {
        {"Tank 1", R"("Tank 1")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\data\\", R"("C:\\data\\")"},
        {"a\nb\tc\rd\be\ff", R"("a\nb\tc\rd\be\ff")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f/<>'", "\"\x7f/<>'\""},
        {"Ölwerk – 15 °C · 油 😀", "\"Ölwerk – 15 °C · 油 😀\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.text), c.json);
        EXPECT_EQ(readBack(written(c.text)), c.text);
    }
}

TEST(JsonWriterText, ReplacesBytesThatAreNotUtf8) {
    const struct {
        // Each refused byte gets its own U+FFFD, so the three bytes of a surrogate become three.
        // The first literal is split because "\xffb" would be read as one hex escape.
        std::string text;
        std::string json;
    } cases[] = {
        {"a\xff"
         "b",
         "\"a\uFFFDb\""},                                     // never a UTF-8 byte
        {"\x80", "\"\uFFFD\""},                               // continuation without a lead
        {"caf\xc3", "\"caf\uFFFD\""},                         // cut off
        {"\xc0\xaf", "\"\uFFFD\uFFFD\""},                     // overlong "/"
        {"\xed\xa0\x80", "\"\uFFFD\uFFFD\uFFFD\""},           // a surrogate
        {"\xf4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""}, // above U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.text), c.json);
        // The bytes were replaced, so the result cannot equal the input; what counts is the check
        // inside readBack().
        readBack(written(c.text)); // valid JSON for any reader
    }
}

TEST(JsonWriterNumber, DoublesShortestWithPointAndValidJson) {
    const struct {
        double number;
        const char* json;
    } cases[] = {
        {0.0, "0.0"},         {-0.0, "0.0"},
        {2.0, "2.0"},         {-3.0, "-3.0"},
        {45678.0, "45678.0"}, {0.1, "0.1"},
        {0.0011, "0.0011"},   {991.3, "991.3"},
        {-0.5, "-0.5"},       {0.1 + 0.2, "0.30000000000000004"},
        {1e-6, "0.000001"},   {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},   {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},      {-2.5e300, "-2.5e+300"},
        {5e-324, "5e-324"},   {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.number), c.json);
        simdjson::dom::parser parser;
        double back = 0;
        ASSERT_EQ(json::parse(parser, std::string(c.json)).get_double().get(back),
                  simdjson::SUCCESS)
            << c.json;
        // -0.0 is written without its sign and still passes here, because -0.0 == 0.0.
        EXPECT_EQ(back, c.number) << c.json;
    }
}

// The writer takes a shortcut for numbers with few decimals; whatever the number, it must
// write exactly the engine's shortest text.
TEST(JsonWriterNumber, AgreesWithTheShortestTextForAnyNumber) {
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(2024);
    std::vector<double> numbers;
    for (int i = 0; i < 100'000; ++i) {
        // Up to twelve digits divided by 10^0 to 10^11 give typical decimals: 123456 with an
        // exponent of 3 becomes 123.456.
        const auto whole = static_cast<double>(random() % 1'000'000'000'000);
        numbers.push_back(whole / std::pow(10.0, static_cast<double>(random() % 12)));
        numbers.push_back(-whole / 1e3);
        double bits = 0;
        // Random bit patterns reach exponents that the decimals above never do, very small and
        // very large ones alike.
        const std::uint64_t pattern = random();
        std::memcpy(&bits, &pattern, sizeof bits);
        // NaN and the infinities are left out because the writer throws on them, which would end
        // the test.
        if (std::isfinite(bits))
            numbers.push_back(bits);
        // The random shift of 0 to 63 spreads whole numbers over all magnitudes; unshifted, nearly
        // all would be huge. A shift of 64 would be undefined.
        numbers.push_back(static_cast<double>(random() >> (random() % 64)));
    }
    // Around the limits of the shortcut and of the plain notation.
    for (const double edge : {0x1p50, 0x1p50 / 10, 1e15, 1e-6, 1e-5, 0.1, 1e21, 0x1p53}) {
        double below = edge;
        double above = edge;
        // Adds the edge itself and its three nearest doubles on either side, where a limit that is
        // off by one step would show.
        for (int i = 0; i < 4; ++i) {
            numbers.push_back(below);
            numbers.push_back(above);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
        }
    }

    int failures = 0;
    for (const double number : numbers) {
        const std::string expected = shortestText(number, true);
        // The count goes up only on a mismatch, and only the first five are printed, so that a
        // broken writer does not flood the log. The check after the loop still reports the total.
        if (written(number) != expected && ++failures <= 5)
            ADD_FAILURE() << expected << " written as " << written(number);
    }
    EXPECT_EQ(failures, 0);
}

TEST(JsonWriterNumber, RefusesNumbersJsonCannotHold) {
    JsonWriter out;
    EXPECT_THROW(out.value(std::nan("")), DataError);
    EXPECT_THROW(out.value(std::numeric_limits<double>::infinity()), DataError);
    EXPECT_THROW(out.value(-std::numeric_limits<double>::infinity()), DataError);
}

TEST(JsonWriter, KeepsKeyOrderAndSeparatesNestedValues) {
    JsonWriter out;
    out.beginObject();
    // The smallest int64 has to be computed: its digits without the minus sign do not fit the
    // type.
    out.key("zeta").value(std::int64_t{-9'223'372'036'854'775'807} - 1);
    out.key("alpha").beginArray();
    out.value(1).beginObject().key("b").null().endObject().beginArray().endArray();
    // Ready-made JSON counts as one element, so the writer still puts a comma before and after it.
    out.raw(R"({"x":[1,2]})").value(true).value(false);
    out.endArray();
    out.key("max").value(std::numeric_limits<std::int64_t>::max());
    out.key("when").value(DateTime::local(2024, 5, 1, 8, 30, 0, 250));
    out.key("\"odd\" key").beginObject().endObject();
    out.endObject();
    EXPECT_EQ(out.text(), R"({"zeta":-9223372036854775808,"alpha":[1,{"b":null},[],{"x":[1,2]},)"
                          R"(true,false],"max":9223372036854775807,)"
                          R"("when":"2024-05-01T08:30:00.000250","\"odd\" key":{}})");

    // take() hands the text over and starts afresh; text() may be read while writing goes on.
    out.take();
    out.beginArray().value(1);
    EXPECT_EQ(out.text(), "[1");
    // The comma after 1 must still come, although text() was read in the middle of the array.
    out.value(std::string(5000, 'x')).endArray();
    EXPECT_EQ(out.text(), "[1,\"" + std::string(5000, 'x') + "\"]");
    out.clear();
    // clear() also forgets the open separators: no comma comes before this key. A JsonKey must
    // give the same quoted text as a plain string key.
    out.key(JsonKey("plain")).value(2);
    EXPECT_EQ(out.text(), R"("plain":2)");
}

// The typed reading helpers that every record uses.
class JsonRead : public ::testing::Test {
protected:
    // The element is valid only until the next call, which parses into the same parser_.
    json::Element value(const std::string& text) { return json::parse(parser_, text); }

    template <class F>
    std::string failure(const std::string& text, F read) {
        // Parsing is inside the try as well, so a document that does not parse returns its message
        // here instead of ending the test.
        try {
            read(value(text));
        } catch (const DataError& error) {
            return error.what();
        }
        return "(no failure)";
    }

    // Static, so the lambdas below can use it without capturing anything.
    static constexpr json::Where kWhere{"Reading", "dip"};

private:
    simdjson::dom::parser parser_;
};

TEST_F(JsonRead, IntegersAreTruncatedAndRangeChecked) {
    // Fractions are cut towards zero, so -3.7 gives -3 and not -4, and null counts as 0. The last
    // case is exactly -2^63, which a double holds, so it is still in range.
    const struct {
        const char* json;
        std::int64_t expected;
    } read[] = {
        {"1234", 1234},
        {"1234.9", 1234},
        {"-3.7", -3},
        {"1e3", 1000},
        {"null", 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-9.223372036854775808e18", std::numeric_limits<std::int64_t>::min()},
    };
    for (const auto& c : read)
        EXPECT_EQ(json::integer(value(c.json), kWhere), c.expected) << c.json;

    // The first number is 2^63, one more than an int64 holds. Texts and booleans are not
    // converted, even where they look like numbers.
    const struct {
        const char* json;
        const char* message;
    } refused[] = {
        {"9223372036854775808", R"(Reading "dip": number out of range)"},
        {"9.3e18", R"(Reading "dip": number out of range)"},
        {"-1e300", R"(Reading "dip": number out of range)"},
        {R"("12")", R"(Reading "dip": expected a number)"},
        {"true", R"(Reading "dip": expected a number)"},
        {"[1]", R"(Reading "dip": expected a number)"},
    };
    for (const auto& c : refused)
        EXPECT_EQ(failure(c.json, [](json::Element e) { json::integer(e, kWhere); }), c.message);
}

TEST_F(JsonRead, NumbersTextsTimesAndFlags) {
    // Any number is a double; anything else counts as missing.
    EXPECT_EQ(json::number(value("15")), 15.0);
    // 2^64 - 1 has no exact double; the reader and the literal both round it to 2^64.
    EXPECT_EQ(json::number(value("18446744073709551615")), 18446744073709551615.0);
    EXPECT_EQ(json::number(value(R"("15")")), std::nullopt);
    EXPECT_EQ(json::number(value("null")), std::nullopt);

    EXPECT_EQ(json::text(value(R"("a\"b")"), kWhere), "a\"b");
    EXPECT_EQ(json::text(value("null"), kWhere), "");
    // text() turns null into an empty text, while optionalText() keeps the two apart.
    EXPECT_EQ(json::optionalText(value("null"), kWhere), std::nullopt);
    EXPECT_EQ(failure("15",
                      [](json::Element e) {
                          json::text(e, {"Tank", "id"});
                      }),
              R"(Tank "id": expected text)");

    EXPECT_EQ(json::time(value(R"("2024-05-01T08:30:00.000")"), kWhere),
              DateTime::local(2024, 5, 1, 8, 30));
    // A text that is no time counts as missing, but a value that is not a text at all throws.
    EXPECT_EQ(json::time(value(R"("yesterday")"), kWhere), std::nullopt);
    EXPECT_EQ(failure("20240501", [](json::Element e) { json::time(e, kWhere); }),
              R"(Reading "dip": expected text)");

    EXPECT_TRUE(json::flag(value("true"), kWhere));
    EXPECT_FALSE(json::flag(value("null"), kWhere));
    EXPECT_EQ(failure(R"("true")", [](json::Element e) { json::flag(e, kWhere); }),
              R"(Reading "dip": expected true, false or null)");
}

// Windows Notepad saves a byte-order mark, and JSON has no limit on the size of an integer.
TEST_F(JsonRead, BigIntegersAreDoublesAndAByteOrderMarkIsSkipped) {
    // The cases with \" guard the search for big integers: if the escaped quote were taken as the
    // end of the text, the number after it would seem to lie inside a string and would not be
    // widened.
    const struct {
        std::string json;
        double expected; // of the array's last element
    } read[] = {
        {"[18446744073709551616]", 18446744073709551616.0},
        {"[-9223372036854775809]", -9223372036854775809.0},
        {"[1" + std::string(30, '0') + "]", 1e30},
        {R"(["18446744073709551616\"",99999999999999999999, 2])", 2},
        {R"(["\"",99999999999999999999])", 99999999999999999999.0},
        {"\xEF\xBB\xBF[1.5]", 1.5},
        {"\xEF\xBB\xBF[18446744073709551616]", 18446744073709551616.0},
    };
    // A second parser, because both roots in the loop below are alive at once and parsing again
    // with parser_ would invalidate the first.
    simdjson::dom::parser parser;
    for (const auto& c : read) {
        for (const json::Element root :
             {value(c.json), json::parse(parser, std::string_view(c.json))}) {
            const json::Array array = json::array(root, {"test", {}});
            // size() - 1 is valid because each array above has at least one element.
            EXPECT_EQ(json::number(array.at(array.size() - 1).value()), c.expected) << c.json;
        }
    }
    // The text beside a widened number is read as it was.
    EXPECT_EQ(json::text(value(R"(["18446744073709551616\"",18446744073709551616])").at(0).value(),
                         kWhere),
              "18446744073709551616\"");
    // A whole number still has to fit where one is required.
    EXPECT_EQ(failure("18446744073709551616", [](json::Element e) { json::integer(e, kWhere); }),
              R"(Reading "dip": number out of range)");

    // One byte-order mark is skipped, but a second or a cut-off one is an error. Widening does not
    // loosen the grammar either: a leading zero, a lone minus and a number beyond the range of a
    // double are refused.
    for (const char* broken : {"[01]", "[1e400]", "[-]", "\xEF\xBB\xBF\xEF\xBB\xBF[1]", "\xEF\xBB"})
        EXPECT_THROW(value(broken), DataError) << broken;
}

TEST_F(JsonRead, DocumentsAndCollections) {
    simdjson::dom::parser parser;
    EXPECT_THROW(json::parse(parser, std::string(R"({"a":)")), DataError);
    EXPECT_THROW(json::parse(parser, std::string_view("")), DataError);

    // The object points into parser_, so both lookups come before failure() parses the next
    // document.
    const json::Object object = json::object(value(R"({"a":1,"b":2,"a":3})"), {"Plant", {}});
    EXPECT_EQ(json::number(*json::find(object, "a")), 3.0); // the last of a repeated key
    EXPECT_FALSE(json::find(object, "c"));
    // With the second part of the place left empty, the message has no quoted name after "Plant".
    EXPECT_EQ(failure("[]",
                      [](json::Element e) {
                          json::object(e, {"Plant", {}});
                      }),
              "Plant: expected an object");
}

} // namespace
} // namespace korvane
