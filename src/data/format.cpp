#include "data/format.h"

#include "engine/number_text.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace korvane {

namespace {

constexpr std::string_view kMinus = "\u2212";

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The code point that starts `text` and its byte length in `length`; -1 for a broken sequence.
std::int32_t leadingCodePoint(std::string_view text, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (length == 0 || length > text.size())
        return -1;
    if (length == 1)
        return b0;
    std::int32_t cp = b0 & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return cp;
}

bool isSpace(std::int32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

// The byte length of the white-space character that ends `text`, or 0 when it ends otherwise.
std::size_t trailingSpaceLength(std::string_view text) {
    std::size_t start = text.size();
    // Step back over continuation bytes to the start of the last character (at most 4 bytes).
    while (start > 0 && text.size() - start < 4) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            break;
    }
    std::size_t length = 0;
    const std::int32_t cp = leadingCodePoint(text.substr(start), length);
    return cp >= 0 && start + length == text.size() && isSpace(cp) ? length : 0;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

} // namespace

std::string _group(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string fmtNum(double value, int decimals) {
    // Non-numbers are not grouped: "Infinity" must stay one word.
    if (!std::isfinite(value)) {
        if (std::isnan(value))
            return "NaN";
        return value < 0 ? std::string(kMinus) + "Infinity" : "Infinity";
    }
    // The digits come from the magnitude; the sign is ours, so that a value rounding to zero
    // never shows one.
    const std::string fixed = fixedDecimals(std::fabs(value), decimals);
    const auto point = fixed.find('.');
    std::string text = _group(std::string_view(fixed).substr(0, point));
    if (point != std::string::npos)
        text += std::string_view(fixed).substr(point);
    if (value < 0 && fixed.find_first_not_of("0.") != std::string::npos)
        text.insert(0, kMinus);
    return text;
}

std::string fmtNum(std::optional<double> value, int decimals) {
    return value ? fmtNum(*value, decimals) : std::string(kNoValue);
}

std::string fmtInt(double value) {
    return fmtNum(value, 0);
}

std::string fmtInt(std::optional<double> value) {
    return fmtNum(value, 0);
}

std::string fmtMt(double value) {
    return fmtNum(value, value == std::trunc(value) ? 0 : 3);
}

std::string fmtMt(std::optional<double> value) {
    return value ? fmtMt(*value) : std::string(kNoValue);
}

std::string _two(long long n) {
    std::string text = std::to_string(n);
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), '0');
    return text;
}

std::string fmtDate(const DateTime& at) {
    const LocalFields f = at.localFields();
    int yy = f.year % 100;
    if (yy < 0)
        yy += 100;
    return _two(f.day) + "-" + std::string(kMonths[static_cast<std::size_t>(f.month - 1)]) + "-" +
           _two(yy);
}

std::string fmtTime(const DateTime& at) {
    const LocalFields f = at.localFields();
    return _two(f.hour) + ":" + _two(f.minute);
}

std::string fmtDateTime(const DateTime& at) {
    return fmtDate(at) + " " + fmtTime(at);
}

std::string_view trimText(std::string_view text) {
    while (!text.empty()) {
        std::size_t length = 0;
        const std::int32_t cp = leadingCodePoint(text, length);
        if (cp < 0 || !isSpace(cp))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        const std::size_t length = trailingSpaceLength(text);
        if (length == 0)
            break;
        text.remove_suffix(length);
    }
    return text;
}

std::optional<double> parseNum(std::string_view text) {
    std::string s(trimText(text));
    replaceAll(s, ",", "");
    replaceAll(s, kMinus, "-");
    if (s.empty() || s == "-" || s == ".")
        return std::nullopt;
    return parsePlainNumber(s);
}

} // namespace korvane
