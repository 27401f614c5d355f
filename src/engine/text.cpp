/*
 * Turns bytes into Unicode code points and back, and builds trimming, quoting and file conversion
 * on that. decodeUtf8 has sequenceLength check the bytes before codePointOf assembles their bits,
 * so codePointOf itself checks nothing. Trimming and quoting step by whole decoded characters,
 * which keeps their cuts off the middle of a sequence. textFileToUtf8 picks a converter by the
 * byte-order mark, and the UTF-16 and UTF-32 converters write through appendUtf8. The views that
 * trimText and withoutUtf8Mark return point into the caller's bytes, which must outlive them.
 */
#include "engine/text.h"

namespace korvane {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid sequence at the front of `text` (not empty), or 0. The second byte's
// range is narrowed where the lead alone allows overlong forms (E0, F0), surrogates (ED) or code
// points above U+10FFFF (F4).
std::size_t sequenceLength(std::string_view text) {
    const auto b = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = b(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms: C1 BF would be U+007F,
    // which fits in one byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // The size is tested first, so that b(1) is not read beyond a sequence cut off after its lead.
    if (text.size() < length || b(1) < low || b(1) > high)
        return 0;
    // Only the second byte ever has a narrowed range; the later ones need just the continuation
    // pattern.
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(b(i)))
            return 0;
    }
    return length;
}

// Needs a whole sequence that sequenceLength accepted; the size of the view tells how many bits
// the lead carries.
char32_t codePointOf(std::string_view sequence) {
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead;
    // The shifted mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes.
    // E2 82 AC gives 2, then 0x82, then 0x20AC.
    auto value = static_cast<char32_t>(lead & (0x7F >> sequence.size()));
    for (std::size_t i = 1; i < sequence.size(); ++i)
        value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return value;
}

// The length in bytes of the white-space character that ends `text`, or 0.
std::size_t whiteSpaceAtBack(std::string_view text) {
    // A character takes at most four bytes: step back over up to three continuation bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           isContinuation(static_cast<unsigned char>(text[start])))
        --start;
    const std::size_t length = whiteSpaceAtFront(text.substr(start));
    // The character must end exactly where the text does. In 20 80 the step back reaches the
    // space, but its length of 1 leaves the stray 80 over, so the result is 0.
    return start + length == text.size() ? length : 0;
}

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian, Malformed policy) {
    const auto unitAt = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char32_t{first} << 8 | second : char32_t{second} << 8 | first;
    };
    const auto isHigh = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };

    std::string out;
    // A unit outside the surrogates takes at most three bytes in UTF-8, and a pair takes four for
    // its two units.
    out.reserve(bytes.size() / 2 * 3);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (!isHigh(unit) && !isLow(unit)) {
            appendUtf8(out, unit);
        } else if (isHigh(unit) && i + 3 < bytes.size() && isLow(unitAt(i + 2))) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            // Together with the loop's own step this passes both halves of the pair.
            i += 2;
        } else if (policy == Malformed::replace) {
            // Only the lone half goes: the unit after a high surrogate is read on its own.
            appendUtf8(out, kReplacementCharacter);
        } else {
            return std::nullopt;
        }
    }
    if (i < bytes.size()) { // an odd last byte, half of a unit
        if (policy == Malformed::refuse)
            return std::nullopt;
        appendUtf8(out, kReplacementCharacter);
    }
    return out;
}

std::optional<std::string> utf32ToUtf8(std::string_view bytes, bool bigEndian, Malformed policy) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 3 < bytes.size(); i += 4) {
        char32_t unit = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // The most significant byte is taken first in either order, so little-endian units are
            // read from their fourth byte back.
            const auto byte = static_cast<unsigned char>(bytes[i + (bigEndian ? k : 3 - k)]);
            unit = unit << 8 | byte;
        }
        if (unit <= 0x10FFFF && !(unit >= 0xD800 && unit <= 0xDFFF))
            appendUtf8(out, unit);
        else if (policy == Malformed::replace)
            appendUtf8(out, kReplacementCharacter);
        else
            return std::nullopt;
    }
    if (i < bytes.size()) { // a last unit cut short
        if (policy == Malformed::refuse)
            return std::nullopt;
        appendUtf8(out, kReplacementCharacter);
    }
    return out;
}

// The lengths are given because a view made from the literal alone would stop at its first zero
// byte; the big-endian mark would then be empty and match every text.
constexpr std::string_view kUtf32LeMark("\xFF\xFE\0\0", 4);
constexpr std::string_view kUtf32BeMark("\0\0\xFE\xFF", 4);

} // namespace

std::optional<Utf8Char> decodeUtf8(std::string_view text, Malformed policy) {
    if (text.empty())
        return std::nullopt;
    if (const std::size_t length = sequenceLength(text))
        return Utf8Char{codePointOf(text.substr(0, length)), length};
    if (policy == Malformed::refuse)
        return std::nullopt;
    // A length of 1 lets a caller always move on: E2 82 41 comes out as two U+FFFD and then "A".
    return Utf8Char{kReplacementCharacter, 1};
}

// The limits are what 7, 11 and 16 payload bits can hold. U+00A0 needs two bytes, C2 A0.
// Surrogates are not checked for here, so the callers sort them out first.
void appendUtf8(std::string& out, char32_t codePoint) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    if (codePoint < 0x80) {
        byte(codePoint);
    } else if (codePoint < 0x800) {
        byte(0xC0 | (codePoint >> 6));
        byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        byte(0xE0 | (codePoint >> 12));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    } else {
        byte(0xF0 | (codePoint >> 18));
        byte(0x80 | ((codePoint >> 12) & 0x3F));
        byte(0x80 | ((codePoint >> 6) & 0x3F));
        byte(0x80 | (codePoint & 0x3F));
    }
}

bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::size_t whiteSpaceAtFront(std::string_view text) {
    // Refusing makes an empty text and a malformed byte both count as 0, which is also what ends
    // the first loop of trimText.
    const std::optional<Utf8Char> c = decodeUtf8(text, Malformed::refuse);
    return c && isWhiteSpace(c->codePoint) ? c->length : 0;
}

std::string_view trimText(std::string_view text) {
    while (const std::size_t length = whiteSpaceAtFront(text))
        text.remove_prefix(length);
    // whiteSpaceAtBack subtracts 1 from the size, so it must not be given an empty text.
    while (!text.empty()) {
        const std::size_t length = whiteSpaceAtBack(text);
        if (length == 0)
            break;
        text.remove_suffix(length);
    }
    return text;
}

std::string quotedExcerpt(std::string_view text) {
    std::size_t end = 0;
    // The result can be dereferenced because the text is not empty and replacing always yields a
    // character. A malformed byte counts as one character, but is copied unchanged.
    for (std::size_t count = 0; count < kQuotedCharacters && end < text.size(); ++count)
        end += decodeUtf8(text.substr(end), Malformed::replace)->length;
    std::string out;
    // Two quotes of one byte each and the three bytes of the ellipsis.
    out.reserve(end + 5);
    out += '"';
    out += text.substr(0, end);
    if (end < text.size())
        out += "\u2026";
    out += '"';
    return out;
}

std::string_view withoutUtf8Mark(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark))
        bytes.remove_prefix(kUtf8Mark.size());
    return bytes;
}

std::optional<std::string> textFileToUtf8(std::string_view bytes, Malformed policy) {
    if (bytes.starts_with(kUtf8Mark))
        return std::string(withoutUtf8Mark(bytes));
    // Before UTF-16's mark, which UTF-32's little-endian one begins with.
    if (bytes.starts_with(kUtf32LeMark))
        return utf32ToUtf8(bytes.substr(4), false, policy);
    if (bytes.starts_with(kUtf32BeMark))
        return utf32ToUtf8(bytes.substr(4), true, policy);
    if (bytes.starts_with("\xFF\xFE"))
        return utf16ToUtf8(bytes.substr(2), false, policy);
    if (bytes.starts_with("\xFE\xFF"))
        return utf16ToUtf8(bytes.substr(2), true, policy);
    return std::string(bytes);
}

std::optional<std::string_view> wideEncodingOf(std::string_view bytes) {
    if (bytes.starts_with(kUtf32LeMark) || bytes.starts_with(kUtf32BeMark))
        return "UTF-32";
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        return "UTF-16";
    // Zeros at each position within four bytes. ASCII in UTF-32 has them at the two middle
    // positions whichever the byte order; in UTF-16, at every other position.
    std::size_t zeros[4] = {0, 0, 0, 0};
    // Counts by position modulo 4, which serves both tests below: positions 0 and 2 are the first
    // bytes of UTF-16 units, 1 and 3 the second.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        zeros[i % 4] += bytes[i] == '\0';
    const std::size_t quads = bytes.size() / 4;
    // Tested before UTF-16, since ASCII in UTF-32 would pass that test as well. Half of the groups
    // is enough, which leaves room for other characters.
    if (quads > 0 && zeros[1] * 2 >= quads && zeros[2] * 2 >= quads)
        return "UTF-32";
    const std::size_t pairs = bytes.size() / 2;
    // "1,2," in little-endian UTF-16 has 4 pairs and zeros at positions 1 and 3, two each: 4 * 2
    // >= 4. Without the check on pairs, an empty text would pass as 0 >= 0.
    if (pairs > 0 && ((zeros[0] + zeros[2]) * 2 >= pairs || (zeros[1] + zeros[3]) * 2 >= pairs))
        return "UTF-16";
    return std::nullopt;
}

} // namespace korvane
