#include "data/json_read.h"
#include "data/tank_texts.h"
#include "support/records.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace korvane {
namespace {

using records::reading;

// The stored text of the first of `list` alone.
std::string firstAlone(const std::vector<Reading>& list) {
    return readingsInForceText(std::span(list).first(1));
}

// What the store reads from a readings text when nothing short-cuts it.
std::vector<Reading> generalRead(const std::string& text) {
    simdjson::dom::parser parser;
    return json::records<Reading>(json::parse(parser, text), "readings");
}

// Readings whose stored figures take each form the writer has: negative, zero, whole, with many
// digits, very small and very large (written with an exponent), text beyond ASCII.
std::vector<Reading> awkwardReadings() {
    std::vector<Reading> list;
    Reading usual = reading("ekvq4lbilo8p95", "ekgepf0xp91obf", DateTime::local(2016, 12, 3, 6, 48),
                            272751.2, 938.0, 51.5);
    usual.dip = 5857;
    list.push_back(usual);
    Reading cold = reading("a", "ekgepf0xp91obf", DateTime::local(2024, 1, 31, 23, 59, 59, 999'999),
                           0, 0.1, -3.5);
    cold.dip = -12;
    cold.wcfOff = 0;
    list.push_back(cold);
    Reading corrected = reading("", "", DateTime::local(2024, 3, 31, 2, 30), 1e21, 999.9, 0.0011);
    corrected.dip = 999'999'999'999'999'999;
    corrected.wcfOff = 1e-7;
    corrected.editedAt = DateTime::local(2024, 4, 1, 8, 0, 0, 1);
    corrected.editReason = "Ölstand nachgemessen – 2 °C wärmer";
    corrected.tag = kTagReceiptAfter;
    list.push_back(corrected);
    Reading precise = reading("p", "t", DateTime::local(1999, 12, 31), 123456.789012345,
                              0.30000000000000004, 1.0 / 3);
    precise.createdAt = DateTime::local(2000, 2, 29, 12);
    list.push_back(precise);
    return list;
}

TEST(WrittenReadings, ReadTheStoredFormAsTheGeneralReaderDoes) {
    for (const auto& list : {std::vector<Reading>{}, awkwardReadings()}) {
        const std::string text = readingsInForceText(list);
        SCOPED_TRACE(text);
        const auto read = readWrittenReadings(text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, list);
        EXPECT_EQ(*read, generalRead(text));
    }
}

// Anything the store does not write is left to the general reader, which reads it (or fails)
// with its own rules.
TEST(WrittenReadings, LeaveEveryOtherFormToTheGeneralReader) {
    const std::string one = firstAlone(awkwardReadings());
    const auto changed = [&one](std::string_view from, std::string_view to) {
        std::string text = one;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    ASSERT_TRUE(readWrittenReadings(one).has_value());
    const std::string otherForms[] = {
        changed("[", " ["),            // spacing
        changed("[", "\xEF\xBB\xBF["), // a byte-order mark
        changed("]", "]\n"),           // anything after the end
        changed(",\"tag\":\"\"", ""),  // a key missing
        changed("\"dip\":5857,\"temp\":51.5", "\"temp\":51.5,\"dip\":5857"), // key order
        changed("\"tag\":\"\"", "\"tag\":\"\",\"versions\":[]"),  // a key it does not write
        changed("\"reason\":\"\"", "\"reason\":\"a \\\"b\\\"\""), // an escape
        changed("\"reason\":\"\"", "\"reason\":\"\xC3\""),        // broken UTF-8
        changed("\"reason\":\"\"", "\"reason\":\"\t\""),          // a control character
        changed("\"temp\":51.5", "\"temp\":null"),
        changed("\"temp\":51.5", "\"temp\":\"51.5\""),
        changed("\"temp\":51.5", "\"temp\":-0"),
        changed("\"temp\":51.5", "\"temp\":051.5"),
        changed("\"temp\":51.5", "\"temp\":51."),
        changed("\"temp\":51.5", "\"temp\":.5"),
        changed("\"temp\":51.5", "\"temp\":1e400"),
        changed("\"dip\":5857", "\"dip\":5857.5"),
        changed("\"dip\":5857", "\"dip\":1234567890123456789"), // 19 digits
        changed("\"edited\":null", "\"edited\":false"),
        changed("\"at\":\"2016", "\"at\":null,\"x\":\"2016"),
        one.substr(0, one.size() - 1), // cut off
        one.substr(0, one.size() - 1) + ",]",
    };
    for (const std::string& text : otherForms)
        EXPECT_FALSE(readWrittenReadings(text).has_value()) << text;
}

// Texts are looked through eight characters at a time: a character that needs a look is found
// wherever it falls, in every text length.
TEST(WrittenReadings, TextsOfEveryLengthWithACharacterAnywhere) {
    struct Case {
        std::string character;
        bool read; // by the short cut
    };
    const Case cases[] = {{"x", true},     {"\x7f", true}, {"\xC3\xA9", true}, {"\"", false},
                          {"\\", false},   {"\t", false},  {"\x1f", false},    {"\xFF", false},
                          {"\xC3", false}, {"\x80", false}};
    for (const Case& c : cases) {
        for (std::size_t length = 1; length <= 20; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string reason(length, 'r');
                reason.replace(at, 1, c.character);
                std::string text = firstAlone(awkwardReadings());
                text.replace(text.find("\"reason\":\"\""), 11, "\"reason\":\"" + reason + "\"");
                const auto read = readWrittenReadings(text);
                ASSERT_EQ(read.has_value(), c.read) << text;
                if (read) {
                    EXPECT_EQ(read->front().editReason, reason);
                }
            }
        }
    }
}

// Numbers in the forms the writer never uses but JSON allows read exactly as the general
// reader reads them.
TEST(WrittenReadings, NumbersOfEveryJsonFormMatchTheGeneralReader) {
    const std::string one = firstAlone(awkwardReadings());
    for (const std::string number :
         {"0", "-7", "51", "2.5E+1", "25e-1", "-0.0", "0.1000000000000000055511151231257827",
          "123456789012345678", "9007199254740993", "1.7976931348623157e308", "4.9e-324",
          "937.70000000000000000001", "0.0000000000000001"}) {
        std::string text = one;
        text.replace(text.find("51.5"), 4, number);
        SCOPED_TRACE(text);
        const auto read = readWrittenReadings(text);
        ASSERT_TRUE(read.has_value());
        const std::vector<Reading> general = generalRead(text);
        EXPECT_EQ(*read, general);
        EXPECT_EQ(readingsInForceText(*read), readingsInForceText(general)); // -0 and 0 apart
    }
}

} // namespace
} // namespace korvane
