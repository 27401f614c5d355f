#include "engine/number_text.h"

#include <charconv>
#include <cmath>

namespace korvane {

namespace {

std::string nonFiniteText(double value) {
    if (std::isnan(value))
        return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

// Adds one unit in the last place to a decimal text such as "-12.99" (giving "-13.00").
void incrementMagnitude(std::string& text) {
    for (auto i = text.size(); i-- > 0;) {
        char& c = text[i];
        if (c == '.')
            continue;
        if (c == '-')
            break;
        if (c != '9') {
            ++c;
            return;
        }
        c = '0';
    }
    text.insert(text[0] == '-' ? 1 : 0, 1, '1');
}

bool isExactTie(double magnitude, int decimals) {
    // magnitude·10^d = k + 1/2 exactly  ⇔  magnitude·2^(d+1)·5^d is odd. A dyadic number times
    // the odd 5^d is an integer only if it already is one, so the test is whether
    // magnitude·2^(d+1) is an odd integer; doubles of 2^53 and more are all even.
    const double scaled = std::ldexp(magnitude, decimals + 1);
    return scaled < 0x1p53 && scaled == std::floor(scaled) && std::fmod(scaled, 2.0) == 1.0;
}

std::string toFixed(double value, int precision) {
    std::string out(330 + static_cast<std::size_t>(precision), '\0');
    const auto r = std::to_chars(out.data(), out.data() + out.size(), value,
                                 std::chars_format::fixed, precision);
    out.resize(static_cast<std::size_t>(r.ptr - out.data()));
    return out;
}

} // namespace

std::string shortestText(double value, bool pointZeroOnWhole) {
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (value == 0.0)
        return pointZeroOnWhole ? "0.0" : "0";

    const double magnitude = std::fabs(value);
    char buf[64];
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        std::string text(buf, r.ptr);
        if (pointZeroOnWhole && text.find('.') == std::string::npos)
            text += ".0";
        return text;
    }

    // to_chars writes at least two exponent digits ("1e-07"); the exponent is written plainly.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    const auto ePos = text.find('e');
    std::string out(text.substr(0, ePos + 2)); // mantissa, "e" and the sign
    std::string_view expDigits = text.substr(ePos + 2);
    while (expDigits.size() > 1 && expDigits.front() == '0')
        expDigits.remove_prefix(1);
    out += expDigits;
    return out;
}

std::string fixedDecimals(double value, int decimals) {
    if (!std::isfinite(value))
        return nonFiniteText(value);
    if (decimals < 0)
        decimals = 0;

    std::string text;
    if (isExactTie(std::fabs(value), decimals)) {
        // The tie has exactly decimals + 1 digits after the point, the last one a 5.
        text = toFixed(value, decimals + 1);
        text.pop_back();
        if (text.back() == '.')
            text.pop_back();
        incrementMagnitude(text);
    } else {
        text = toFixed(value, decimals);
    }

    if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::optional<double> parsePlainNumber(std::string_view text) {
    // from_chars takes a '-' but no '+', and it also reads "inf", "nan" and their kin: after at
    // most one sign there must be a digit or the point.
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    const std::size_t first = !plus && text.starts_with('-') ? 1 : 0;
    if (first >= text.size() || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.'))
        return std::nullopt;

    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace korvane
