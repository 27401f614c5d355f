#pragma once

#include "data/date_time.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The number and date texts that every screen and report shows. Plain C++, so that the reports
// and the screens share one definition.

// The text shown for a number that is not known: an em dash.
inline constexpr std::string_view kNoValue = "\u2014";

// `value` with exactly `decimals` digits after the point (no point for 0), rounded from its
// exact binary value with ties away from zero, the whole part grouped in threes with ",", a
// negative value led by the minus sign U+2212. A value that rounds to zero has no sign
// (−0.004 with 2 decimals is "0.00"). Not-a-number and the infinities are no results and are
// written "—", as an absent value.
std::string fmtNum(double value, int decimals);
// The same, or "—" when the value is absent.
std::string fmtNum(std::optional<double> value, int decimals);

// fmtNum with no decimals, of whole or real numbers alike.
std::string fmtInt(double value);
std::string fmtInt(std::optional<double> value);

// A mass in metric tons: no decimals for a whole number, else 3.
std::string fmtMt(double value);
std::string fmtMt(std::optional<double> value);

// "05-Mar-24": two-digit day, English month abbreviation, last two digits of the year; local
// time.
std::string fmtDate(const DateTime& at);
// "07:05": hour and minute on the 24-hour clock; local time.
std::string fmtTime(const DateTime& at);
// fmtDate, one space, fmtTime.
std::string fmtDateTime(const DateTime& at);

// The decimal text of `n`, padded on the left with "0" to at least two characters.
std::string zeroPadded(long long n);

// The whole part grouping: "," before every digit whose distance from the end (itself counted)
// is a multiple of three, except the first; "1234567" → "1,234,567".
std::string groupThousands(std::string_view digits);

// A number typed by the user, or nothing. Surrounding white space is ignored, every "," is a
// thousands separator and dropped (a decimal comma is not accepted: "12,5" reads as 125), the
// minus sign U+2212 reads as "-". The rest must be a plain decimal literal (sign, digits, point,
// exponent); a space inside it, a lone "-" or "." and the empty text give nothing.
std::optional<double> parseNum(std::string_view text);

} // namespace korvane
