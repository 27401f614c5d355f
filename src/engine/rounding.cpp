#include "engine/rounding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace korvane {

namespace {

constexpr std::array<double, 23> kPow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Adds one to a string of decimal digits, growing it on carry out of the first digit.
void incrementDigits(std::string& digits) {
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

double signedNonZero(double magnitude, bool negative) {
    if (magnitude == 0.0)
        return 0.0;
    return negative ? -magnitude : magnitude;
}

} // namespace

namespace detail {

double roundHalfUpByText(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    if (value == 0.0)
        return 0.0;
    if (decimals < 0)
        decimals = 0;

    const bool negative = value < 0;
    const double magnitude = std::fabs(value);

    // The scientific form d[.ddd]e±x carries the same shortest digits as the plain form; only the
    // position of the point differs, which the exponent accounts for. Leading zeros of a plain
    // fraction do not change the integer that the kept digits make.
    char buf[40];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(written.ptr - buf));
    const std::size_t ePos = text.find('e');

    std::string digits(1, text[0]);
    if (ePos > 1)
        digits.append(text.substr(2, ePos - 2));

    int exponent = 0;
    std::string_view expText = text.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+')
        expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);

    const long long keep = static_cast<long long>(exponent) + 1 + decimals;
    const auto length = static_cast<long long>(digits.size());
    std::string kept;
    int next = 0;
    if (keep < 0) {
        kept = "0";
    } else if (keep == 0) {
        kept = "0";
        next = digits[0] - '0';
    } else if (keep < length) {
        kept = digits.substr(0, static_cast<std::size_t>(keep));
        next = digits[static_cast<std::size_t>(keep)] - '0';
    } else {
        kept = digits;
        kept.append(static_cast<std::size_t>(keep - length), '0');
    }
    if (next >= 5)
        incrementDigits(kept);

    kept += "e-";
    kept += std::to_string(decimals);
    double result = 0.0;
    std::from_chars(kept.data(), kept.data() + kept.size(), result);
    return signedNonZero(result, negative);
}

} // namespace detail

double roundHalfUp(double value, int decimals) {
    // Shortcut for ordinary values. The rule keeps N = floor(S·10^d + 1/2), where S is the
    // shortest decimal text of |value|. S lies within half an ulp of |value|, and the product
    // x = fl(|value|·10^d) within half an ulp of the exact product; with x below 2^31 both
    // distances are under 2^-22, so x is within 2^-21 of S·10^d. N changes only at half-integers,
    // so when x's fraction is farther than 2^-19 from one half, x and S·10^d give the same N.
    // N and 10^d (d ≤ 22) are exact doubles, and IEEE division rounds correctly, so N / 10^d is
    // the very double that reading the text "N e-d" gives. Anything else takes the text path.
    if (decimals >= 0 && decimals < static_cast<int>(kPow10.size())) {
        const double scaled = std::fabs(value) * kPow10[static_cast<std::size_t>(decimals)];
        if (scaled < 0x1p31) {
            // Truncation is floor for a non-negative value, and cheaper than a call to floor().
            const double whole = static_cast<double>(static_cast<std::int64_t>(scaled));
            const double fraction = scaled - whole;
            if (std::fabs(fraction - 0.5) > 0x1p-19) {
                const double kept = fraction > 0.5 ? whole + 1.0 : whole;
                return signedNonZero(kept / kPow10[static_cast<std::size_t>(decimals)], value < 0);
            }
        }
    }
    return detail::roundHalfUpByText(value, decimals);
}

} // namespace korvane
