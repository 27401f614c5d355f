/*
 * Exercises text handling from single bytes upwards: decoding UTF-8, trimming, converting text
 * files to UTF-8, and naming or quoting text for messages. In decoding and in conversion from wide
 * encodings the Malformed policy decides: replace puts in U+FFFD, refuse gives back no value.
 * decodeAll drives the decoder over a whole string, while utf16 and utf32 build the wide bytes,
 * broken ones included, for the conversion tests.
 */
#include "engine/text.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace korvane {
namespace {

// The whole of `text` decoded character by character and written out again; nothing when a
// character is refused.
std::optional<std::string> decodeAll(std::string_view text, Malformed policy) {
    std::string out;
    while (!text.empty()) {
        const std::optional<Utf8Char> c = decodeUtf8(text, policy);
        if (!c)
            return std::nullopt;
        appendUtf8(out, c->codePoint);
        // The length must be at least 1, or the loop would not end. After a malformed byte it is
        // 1, so the next byte is tried as a fresh start: E2 82 followed by "(" yields two U+FFFD
        // and then the bracket.
        text.remove_prefix(c->length);
    }
    return out;
}

TEST(Utf8, DecodesValidTextAndReplacesOrRefusesEachMalformedByte) {
    const std::string fffd = "\uFFFD";
    const struct {
        const char* name;
        std::string bytes;
        std::string replaced; // under replace; under refuse the same bytes, or nothing if changed
    } cases[] = {
        {"ASCII", "Tank 1", "Tank 1"},
        {"two to four bytes", "\u00E4\u20AC\U0001F6E2", "\u00E4\u20AC\U0001F6E2"},
        {"edges of the ranges", "\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF",
         "\u0080\u07FF\u0800\uD7FF\uE000\uFFFF\U00010000\U0010FFFF"},
        {"stray continuation bytes", "a\x80\xBF", "a" + fffd + fffd},
        {"lead bytes that start nothing", "\xC0\xC1\xF5\xFF", fffd + fffd + fffd + fffd},
        {"overlong two bytes", "\xC0\xAF", fffd + fffd},
        {"overlong three bytes", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", fffd + fffd + fffd + fffd},
        {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"cut off by the next character", "\xE2\x82(", fffd + fffd + "("},
        {"cut off at the end", "ok\xF0\x9F\x9B", "ok" + fffd + fffd + fffd},
        {"broken in the third byte", "\xE2\x82\xC3\xA4", fffd + fffd + "\u00E4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeAll(c.bytes, Malformed::replace), c.replaced);
        // A malformed byte turns into the three bytes of U+FFFD, so the replaced text equals its
        // input just when nothing was malformed. That lets one column give the expectation for
        // both policies.
        const std::optional<std::string> refused =
            c.replaced == c.bytes ? std::optional(c.bytes) : std::nullopt;
        EXPECT_EQ(decodeAll(c.bytes, Malformed::refuse), refused);
    }
    // An empty text holds no character, so even replace has nothing to stand in for.
    EXPECT_FALSE(decodeUtf8("", Malformed::replace));
}

// Whole characters are judged, not bytes: E2 80 83 at an end is removed as a space, but when a
// stray 80 follows it, that byte is not white space and shields the space before it.
TEST(Trim, RemovesUnicodeWhiteSpaceAtTheEndsOnly) {
    const std::string exotic = "\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2005\u200A\u2028\u2029"
                               "\u202F\u205F\u3000\uFEFF";
    const struct {
        std::string text, trimmed;
    } cases[] = {
        {"  a b \t", "a b"},
        {"\u2003x\u00A0y\u202F", "x\u00A0y"},
        {" \u00A0 ", ""},
        {"\u00C4", "\u00C4"}, // a two-byte letter is not cut
        {exotic + "x" + exotic, "x"},
        {exotic, ""},
        // Not white space: the zero-width space, and malformed bytes even where they would read
        // as a space in Latin-1 (0xA0) or as an overlong form (C0 A0).
        {"\u200Bx\u200B", "\u200Bx\u200B"},
        {"\xA0x\xA0", "\xA0x\xA0"},
        {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
        // A stray continuation byte after a space, and a space cut off at the end, stay whole.
        {"x\u2003\x80", "x\u2003\x80"},
        {"x \xE2\x80", "x \xE2\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimText(c.text), c.trimmed) << c.text;
    }
}

// UTF-16 text after its byte-order mark, little- or big-endian.
std::string utf16(std::u16string_view units, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Units are written as given, without pairing surrogates, which lets the cases hold lone
    // halves. U+20AC becomes AC 20 little-endian and 20 AC big-endian.
    for (const char16_t unit : units) {
        const auto high = static_cast<char>(unit >> 8);
        const auto low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// UTF-32 text after its byte-order mark, little- or big-endian; `mark` false leaves it out.
std::string utf32(std::u32string_view units, bool bigEndian, bool mark = true) {
    std::string bytes;
    // Putting U+FEFF in front sends the mark through the same byte loop: FF FE 00 00
    // little-endian, 00 00 FE FF big-endian. Without it, a case can append more units to text that
    // already has a mark.
    for (const char32_t unit : mark ? U"\uFEFF" + std::u32string(units) : std::u32string(units)) {
        for (int i = 0; i < 4; ++i) {
            const int shift = 8 * (bigEndian ? 3 - i : i);
            bytes += static_cast<char>((unit >> shift) & 0xFF);
        }
    }
    return bytes;
}

// Bytes without a mark pass through unchanged, even malformed ones under refuse; a UTF-8 mark is
// dropped. UTF-32's little-endian mark has to be recognised before UTF-16's, or the text would be
// read as UTF-16 with zero units in it. A leftover too short for a unit gives one U+FFFD, on top
// of the one for an open high surrogate. Of D83D D83D DEE2 the first unit is replaced and the
// other two form a pair.
TEST(TextFile, ConvertsByTheByteOrderMark) {
    const std::string fffd = "\uFFFD";
    const struct {
        const char* name;
        std::string bytes;
        std::string replaced;
        // Needs a column of its own: converted text differs from its bytes even when valid, so a
        // refusal cannot be derived by comparing the two.
        std::optional<std::string> refused;
    } cases[] = {
        {"UTF-8", "T\u00E4nk", "T\u00E4nk", "T\u00E4nk"},
        {"UTF-8 mark", "\xEF\xBB\xBFT\u00E4nk", "T\u00E4nk", "T\u00E4nk"},
        {"malformed UTF-8 as it stands", "a\xFF\xC3", "a\xFF\xC3", "a\xFF\xC3"},
        {"only a mark", "\xFF\xFE", "", ""},
        {"little-endian", utf16(u"T\u00E4nk \u20AC", false), "T\u00E4nk \u20AC",
         "T\u00E4nk \u20AC"},
        {"big-endian", utf16(u"T\u00E4nk \u20AC", true), "T\u00E4nk \u20AC", "T\u00E4nk \u20AC"},
        {"surrogate pair", utf16(u"\U0001F6E2", true), "\U0001F6E2", "\U0001F6E2"},
        {"a second mark is text", utf16(u"\uFEFFa", false), "\uFEFFa", "\uFEFFa"},
        {"lone high surrogate",
         utf16(u"\xD83D"
               u"a",
               false),
         fffd + "a", std::nullopt},
        {"high surrogate at the end", utf16(u"a\xD83D", true), "a" + fffd, std::nullopt},
        {"lone low surrogate",
         utf16(u"\xDE00"
               u"a",
               false),
         fffd + "a", std::nullopt},
        {"two high surrogates, then a low one", utf16(u"\xD83D\xD83D\xDEE2", false),
         fffd + "\U0001F6E2", std::nullopt},
        {"odd length", utf16(u"ab", true) + "c", "ab" + fffd, std::nullopt},
        {"odd length in a pair", utf16(u"a\xD83D", false) + "\xE2", "a" + fffd + fffd,
         std::nullopt},
        // UTF-32's little-endian mark begins like UTF-16's.
        {"UTF-32 little-endian", utf32(U"T\u00E4nk \U0001F6E2", false), "T\u00E4nk \U0001F6E2",
         "T\u00E4nk \U0001F6E2"},
        {"UTF-32 big-endian", utf32(U"T\u00E4nk", true), "T\u00E4nk", "T\u00E4nk"},
        {"UTF-32 surrogate", utf32(U"a", false) + utf32(U"\xD800", false, false), "a" + fffd,
         std::nullopt},
        {"UTF-32 beyond Unicode", utf32(U"\x110000", true) + utf32(U"b", true, false), fffd + "b",
         std::nullopt},
        {"UTF-32 cut short", utf32(U"ab", false) + "c", "ab" + fffd, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(textFileToUtf8(c.bytes, Malformed::replace), c.replaced);
        EXPECT_EQ(textFileToUtf8(c.bytes, Malformed::refuse), c.refused);
    }
}

// The encoding a text that is not UTF-8 is named by in messages.
TEST(TextFile, NamesWideEncodingsWithOrWithoutAMark) {
    // The Cyrillic letters have a non-zero high byte (U+0411 is 04 11), so the text is not simply
    // ASCII with a zero beside each byte.
    const std::u16string chart16 = u"Dip,Volume\n0,0\n10,\u0411\u0430\u043A\n";
    std::string little16, big16;
    for (const char16_t unit : chart16) {
        // The braced list appends both bytes even when one is zero; appended as a C string, the
        // zero would end the text.
        little16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big16 += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    const std::u32string chart32 = U"Dip,Volume\n0,0\n10,\u0411\u0430\u043A\n";
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string_view> encoding;
    } cases[] = {
        {"UTF-8", "Dip,Volume\n0,0\n10,\u0411\u0430\u043A\n", std::nullopt},
        {"Latin-1", "Tank,Soci\xE9t\xE9\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"UTF-16 mark", utf16(u"x", false), "UTF-16"},
        {"UTF-16 little-endian", little16, "UTF-16"},
        {"UTF-16 big-endian", big16, "UTF-16"},
        {"UTF-16 of an odd length", little16 + "x", "UTF-16"},
        {"UTF-32 mark", utf32(U"x", true), "UTF-32"},
        {"UTF-32 little-endian", utf32(chart32, false, false), "UTF-32"},
        {"UTF-32 big-endian", utf32(chart32, true, false), "UTF-32"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wideEncodingOf(c.bytes), c.encoding) << c.name;
}

TEST(QuotedExcerpt, ShortensALongTextBetweenCharacters) {
    const std::string forty(kQuotedCharacters, 'x');
    // Two bytes per letter, so a limit counted in bytes would cut this text at half its length.
    std::string umlauts;
    for (std::size_t i = 0; i < kQuotedCharacters; ++i)
        umlauts += "\u00E4";
    // The ellipsis comes after the full count of kept characters and inside the quotes. In the
    // last case two C3 bytes follow one letter fewer than the limit: the first still fits and is
    // kept as it is, the second gives way to the ellipsis.
    const struct {
        std::string text, quoted;
    } cases[] = {
        {"", "\"\""},
        {"1,5 x", "\"1,5 x\""},
        {forty, "\"" + forty + "\""},
        {forty + "y", "\"" + forty + "\u2026\""},
        {std::string(10'000'000, 'x'), "\"" + forty + "\u2026\""},
        {umlauts + "\u00E4", "\"" + umlauts + "\u2026\""},
        // A malformed byte counts as one character, as it shows as one.
        {std::string(kQuotedCharacters - 1, 'x') + "\xC3\xC3",
         "\"" + forty.substr(1) + "\xC3\u2026\""},
    };
    // Prints just the start of the text, as one case is ten million characters long.
    for (const auto& c : cases)
        EXPECT_EQ(quotedExcerpt(c.text), c.quoted) << c.text.substr(0, 60);
}

} // namespace
} // namespace korvane
