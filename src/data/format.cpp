/*
 * Turns numbers and local times into display text, and typed text back into numbers. Every present
 * number goes through fmtNum(double, int), which groups the whole part and adds the sign itself;
 * the optional overloads answer for absent values before that. parseNum undoes the grouping and
 * the U+2212 sign. No state is kept between calls.
 */
#include "data/format.h"

#include "engine/number_text.h"
#include "engine/text.h"

#include <array>
#include <cmath>

namespace korvane {

namespace {

constexpr std::string_view kMinus = "\u2212";

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
        text.replace(pos, from.size(), to);
        // Resuming after the inserted text keeps a replacement from being matched again; `from`
        // must not be empty, or the loop would never end.
        pos += to.size();
    }
}

} // namespace

std::string groupThousands(std::string_view digits) {
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // With 7 digits the commas fall before indexes 1 and 4, where 6 and 3 digits remain; `i >
        // 0` keeps "123" from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string fmtNum(double value, int decimals) {
    // A figure that overflowed is no result: it is shown, printed and reported as unknown.
    if (!std::isfinite(value))
        return std::string(kNoValue);
    // The digits come from the magnitude; the sign is ours, so that a value rounding to zero
    // never shows one.
    const std::string fixed = fixedDecimals(std::fabs(value), decimals);
    const auto point = fixed.find('.');
    std::string text = groupThousands(std::string_view(fixed).substr(0, point));
    if (point != std::string::npos)
        text += std::string_view(fixed).substr(point);
    // The test reads the rounded digits, not the value: −0.004 gives "0.00", which holds no
    // nonzero digit.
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
    // 12.0 gives "12" and 12.5 gives "12.500"; not-a-number fails the comparison, and fmtNum then
    // writes it as unknown.
    return fmtNum(value, value == std::trunc(value) ? 0 : 3);
}

std::string fmtMt(std::optional<double> value) {
    return value ? fmtMt(*value) : std::string(kNoValue);
}

std::string zeroPadded(long long n) {
    std::string text = std::to_string(n);
    if (text.size() < 2)
        text.insert(0, 2 - text.size(), '0');
    return text;
}

std::string fmtDate(const DateTime& at) {
    const LocalFields f = at.localFields();
    // The remainder takes the year's sign, so year -5 gives -5 and is lifted to 95.
    int yy = f.year % 100;
    if (yy < 0)
        yy += 100;
    return zeroPadded(f.day) + "-" + std::string(kMonths[static_cast<std::size_t>(f.month - 1)]) +
           "-" + zeroPadded(yy);
}

std::string fmtTime(const DateTime& at) {
    const LocalFields f = at.localFields();
    return zeroPadded(f.hour) + ":" + zeroPadded(f.minute);
}

std::string fmtDateTime(const DateTime& at) {
    return fmtDate(at) + " " + fmtTime(at);
}

std::optional<double> parseNum(std::string_view text) {
    std::string s(trimText(text));
    replaceAll(s, ",", "");
    replaceAll(s, kMinus, "-");
    // Checked after the replacements, since a lone "," has become empty and a lone U+2212 has
    // become "-" by now.
    if (s.empty() || s == "-" || s == ".")
        return std::nullopt;
    return parsePlainNumber(s);
}

} // namespace korvane
