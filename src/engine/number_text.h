#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The shortest decimal text that reads back to the same double, in plain notation for
// magnitudes from 10^-6 up to (not including) 10^21 and as mantissa, "e" and a signed exponent
// otherwise (one ten-millionth is "1e-7", 10^21 is "1e+21"). Whole numbers have no point unless
// `pointZeroOnWhole` asks for ".0" (2 → "2.0"). Negative zero is written "0".
std::string shortestText(double value, bool pointZeroOnWhole = false);

// `value` with exactly `decimals` digits after the point, rounded from its exact binary value
// with exact ties going away from zero: 0.125 → "0.13", 6.25 → "6.3" (printf and std::format
// round such ties to even). A result that rounds to zero is written without a minus sign.
// Every fixed-decimals text of the system goes through here.
std::string fixedDecimals(double value, int decimals);

// A plain decimal number: an optional sign ("+" too), digits with an optional point, an optional
// exponent. The whole text must be used and the number must be finite, so "nan", "inf", hex,
// "1e999" and the empty text give nothing. Independent of the locale.
std::optional<double> parsePlainNumber(std::string_view text);

} // namespace korvane
