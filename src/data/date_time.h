#pragma once

#include "data/seam.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Local calendar fields of an instant.
struct LocalFields {
    int year = 2000;
    int month = 1; // 1–12
    int day = 1;   // 1–31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0; // 0–999 999
    int weekday = 6;     // 1 Monday … 7 Sunday
};

// An instant, held as microseconds since the Unix epoch, with the local-time view the screens
// and records use. Local time follows the process's time zone (TZ).
class DateTime {
public:
    constexpr DateTime() = default;
    static constexpr DateTime fromMicros(std::int64_t micros) { return DateTime(micros); }
    // The instant of a local wall-clock time. A time skipped by a daylight-saving change is
    // moved forward by the change; a repeated time takes its first occurrence. Fields out of
    // their range carry over (month 13 is January of the next year, day 0 the last day of the
    // month before, hour 24 the next day).
    static DateTime local(int year, int month, int day, int hour = 0, int minute = 0,
                          int second = 0, int microsecond = 0);

    constexpr std::int64_t micros() const { return micros_; }
    LocalFields localFields() const;

    // "2024-05-01T08:30:00.000", local time without zone designator, with microseconds appended
    // when they are not zero ("2024-05-01T08:30:00.000250").
    std::string toIso() const;
    // toIso's text written to `buffer`, which holds at least kIsoCapacity characters; returns
    // the end of the text. For writers that must not allocate per value.
    static constexpr std::size_t kIsoCapacity = 32;
    char* writeIso(char* buffer) const;
    // Lenient ISO-8601 reading: a date alone, "T" or a space before the time, minutes and
    // seconds optional, any number of fraction digits (microseconds kept), a "Z" or ±hh[:mm]
    // offset (then the instant is converted to local time). Fraction digits beyond the sixth
    // are cut off; field values out of range carry over as in local(). Empty or malformed text
    // gives nothing.
    static std::optional<DateTime> parseIso(std::string_view text);

    constexpr DateTime addMicros(std::int64_t delta) const { return DateTime(micros_ + delta); }
    // 00:00:00.000000 and 23:59:59.999000 local time of this instant's calendar day.
    DateTime startOfLocalDay() const;
    DateTime endOfLocalDay() const;
    // Year, month and day of both in local time.
    bool sameLocalDay(const DateTime& other) const;
    // The local calendar days from `earlier`'s day to this instant's day: 0 on the same day, 1
    // from any time of one day to any time of the next, however long the days are.
    std::int64_t localDaysSince(const DateTime& earlier) const;

    constexpr auto operator<=>(const DateTime&) const = default;

private:
    constexpr explicit DateTime(std::int64_t micros) : micros_(micros) {}
    std::int64_t micros_ = 0;
};

// The one source of the present time; tests replace it through seam().
class Clock {
public:
    static DateTime now();
    static Seam<DateTime()>& seam();
};

} // namespace korvane
