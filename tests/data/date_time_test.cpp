#include "data/date_time.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace korvane {
namespace {

constexpr std::int64_t kMicros = 1'000'000;

#ifdef _WIN32
// The Windows C library's names for the POSIX calls the tests compare with.
void setenv(const char* name, const char* value, int) {
    ::_putenv_s(name, value);
}
void unsetenv(const char* name) {
    ::_putenv_s(name, "");
}
void tzset() {
    ::_tzset();
}
std::time_t timegm(std::tm* fields) {
    return ::_mkgmtime(fields);
}
std::tm* localtime_r(const std::time_t* t, std::tm* fields) {
    return ::localtime_s(fields, t) == 0 ? fields : nullptr;
}
#endif

// Whether ZoneGuard can pin the zone. The Windows C library reads TZ only in its own form
// ("CET-1CEST", always with the United States' rules), never a zone's name, and without TZ it
// follows the system's zone: there a zone can be pinned only when it is the system's.
bool zoneAvailable([[maybe_unused]] const char* zone) {
#ifdef _WIN32
    DYNAMIC_TIME_ZONE_INFORMATION info{};
    if (::GetDynamicTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID)
        return false;
    // Windows' zones that follow the same rules (Wine picks one of them for Europe/Berlin).
    const std::wstring system = info.TimeZoneKeyName;
    const std::string name = zone;
    if (name == "Europe/Berlin")
        return system == L"W. Europe Standard Time" || system == L"Central Europe Standard Time" ||
               system == L"Central European Standard Time" || system == L"Romance Standard Time";
    if (name == "UTC")
        return system == L"UTC" || system == L"Greenwich Standard Time";
    return false;
#else
    return true;
#endif
}

#define SKIP_UNLESS_ZONE(zone)                                                                     \
    if (!zoneAvailable(zone))                                                                      \
    GTEST_SKIP() << (zone) << " is not the system's zone, the only one Windows can use"

// The first year with local times to compare: the Windows C library has none before 1970
// (localtime_s and _mkgmtime fail on negative times).
#ifdef _WIN32
constexpr int kFirstLocalYear = 1970;
#else
constexpr int kFirstLocalYear = 1965;
#endif

// Pins the process's time zone for one test and restores the one before.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
#ifdef _WIN32
        (void)zone; // the system's, as zoneAvailable made sure
        unsetenv("TZ");
#else
        setenv("TZ", zone, 1);
#endif
        tzset();
    }
    ~ZoneGuard() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
    std::optional<std::string> saved_;
};

// A UTC time, computed by the C library rather than by the code under test.
DateTime utc(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return DateTime::fromMicros(static_cast<std::int64_t>(timegm(&fields)) * kMicros);
}

struct WallClockCase {
    const char* zone;
    int year, month, day, hour, minute;
    DateTime expected;
    const char* why;
};

TEST(DateTimeLocal, WallClockTimesIncludingSkippedAndRepeatedOnes) {
    const WallClockCase cases[] = {
        {"Europe/Berlin", 2024, 5, 1, 8, 30, utc(2024, 5, 1, 6, 30), "summer time"},
        {"Europe/Berlin", 2024, 1, 15, 8, 30, utc(2024, 1, 15, 7, 30), "winter time"},
        {"Europe/Berlin", 2024, 3, 31, 1, 59, utc(2024, 3, 31, 0, 59), "just before the gap"},
        {"Europe/Berlin", 2024, 3, 31, 2, 30, utc(2024, 3, 31, 1, 30), "skipped: 03:30 CEST"},
        {"Europe/Berlin", 2024, 3, 31, 3, 0, utc(2024, 3, 31, 1, 0), "first summer time"},
        {"Europe/Berlin", 2024, 10, 27, 2, 30, utc(2024, 10, 27, 0, 30), "repeated: first"},
        {"Europe/Berlin", 2024, 10, 27, 3, 0, utc(2024, 10, 27, 2, 0), "after the repeat"},
        {"Europe/Berlin", 1900, 6, 1, 12, 0, utc(1900, 6, 1, 11, 0), "before summer time"},
        {"Europe/Berlin", 2150, 7, 1, 12, 0, utc(2150, 7, 1, 10, 0), "by the zone's rule"},
        {"America/New_York", 2024, 3, 10, 2, 30, utc(2024, 3, 10, 7, 30), "skipped"},
        {"America/New_York", 2024, 11, 3, 1, 30, utc(2024, 11, 3, 5, 30), "repeated: EDT"},
        {"Australia/Sydney", 2024, 10, 6, 2, 30, utc(2024, 10, 5, 16, 30), "southern gap"},
        {"Australia/Sydney", 2024, 4, 7, 2, 30, utc(2024, 4, 6, 15, 30), "southern repeat"},
        {"Australia/Lord_Howe", 2024, 10, 6, 2, 15, utc(2024, 10, 5, 15, 45), "half-hour gap"},
        {"America/Sao_Paulo", 2018, 11, 4, 0, 0, utc(2018, 11, 4, 3, 0), "midnight skipped"},
        {"Pacific/Apia", 2011, 12, 30, 12, 0, utc(2011, 12, 30, 22, 0), "a whole day skipped"},
        {"Asia/Kolkata", 2024, 5, 1, 8, 30, utc(2024, 5, 1, 3, 0), "half-hour offset"},
        {"UTC", 1969, 12, 31, 23, 59, utc(1969, 12, 31, 23, 59), "before the epoch"},
    };
    for (const WallClockCase& c : cases) {
        if (!zoneAvailable(c.zone) || c.year < kFirstLocalYear)
            continue;
        const ZoneGuard zone(c.zone);
        EXPECT_EQ(DateTime::local(c.year, c.month, c.day, c.hour, c.minute).micros(),
                  c.expected.micros())
            << c.zone << ' ' << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':'
            << c.minute << " (" << c.why << ")";
    }
}

TEST(DateTimeLocal, FieldsOutOfRangeCarryOver) {
    SKIP_UNLESS_ZONE("Europe/Berlin");
    const ZoneGuard zone("Europe/Berlin");
    EXPECT_EQ(DateTime::local(2024, 13, 1), DateTime::local(2025, 1, 1));
    EXPECT_EQ(DateTime::local(2024, 0, 1), DateTime::local(2023, 12, 1));
    EXPECT_EQ(DateTime::local(2024, 3, 0), DateTime::local(2024, 2, 29));
    EXPECT_EQ(DateTime::local(2024, 5, 1, 24), DateTime::local(2024, 5, 2));
    EXPECT_EQ(DateTime::local(2024, 5, 1, 0, 0, 0, -1),
              DateTime::local(2024, 4, 30, 23, 59, 59, 999'999));
    // A day later across the spring change is 23 hours later.
    EXPECT_EQ(DateTime::local(2024, 3, 31, 12).micros() - DateTime::local(2024, 3, 30, 12).micros(),
              23 * 3600 * kMicros);
}

// The local view of every instant must agree with the C library, and turning the fields back
// into an instant must give the instant again, except for the second pass through a repeated
// hour, which reads as the first. Walks decades in steps that fall at every time of day, and
// every half hour of a year to the second, in zones with different kinds of change.
TEST(DateTimeLocal, AgreesWithTheCLibraryEverywhere) {
    const char* zones[] = {
        "Europe/Berlin",     "America/New_York", "Australia/Sydney", "Australia/Lord_Howe",
        "America/Sao_Paulo", "Pacific/Apia",     "Asia/Kolkata",     "UTC"};
    const auto cLocal = [](std::int64_t seconds) {
        const auto t = static_cast<std::time_t>(seconds);
        std::tm fields{};
        localtime_r(&t, &fields);
        return fields;
    };
    for (const char* name : zones) {
        if (!zoneAvailable(name))
            continue;
        const ZoneGuard zone(name);
        int failures = 0;
        const auto check = [&](std::int64_t seconds) {
            const DateTime t = DateTime::fromMicros(seconds * kMicros + 250);
            const LocalFields f = t.localFields();
            const std::tm ref = cLocal(seconds);
            const bool fieldsMatch =
                f.year == ref.tm_year + 1900 && f.month == ref.tm_mon + 1 && f.day == ref.tm_mday &&
                f.hour == ref.tm_hour && f.minute == ref.tm_min && f.second == ref.tm_sec &&
                f.microsecond == 250 && f.weekday == (ref.tm_wday == 0 ? 7 : ref.tm_wday);

            const auto sameWallClock = [&](std::int64_t earlier) {
                const std::tm other = cLocal(earlier);
                return other.tm_mday == ref.tm_mday && other.tm_hour == ref.tm_hour &&
                       other.tm_min == ref.tm_min && other.tm_sec == ref.tm_sec;
            };
            const bool secondPass = sameWallClock(seconds - 3600) || sameWallClock(seconds - 1800);
            const DateTime back =
                DateTime::local(f.year, f.month, f.day, f.hour, f.minute, f.second, f.microsecond);
            const bool roundTrips = secondPass ? back < t && back.toIso() == t.toIso() : back == t;

            // The stored form and a form read by the general path.
            std::string iso = t.toIso();
            const auto parsed = DateTime::parseIso(iso);
            iso[10] = ' ';
            const bool parsesBack = parsed && *parsed == back && DateTime::parseIso(iso) == back;
            if ((!fieldsMatch || !roundTrips || !parsesBack) && ++failures <= 3)
                ADD_FAILURE() << name << " at " << seconds << ": " << t.toIso() << " vs "
                              << ref.tm_year + 1900 << '-' << ref.tm_mon + 1 << '-' << ref.tm_mday
                              << ' ' << ref.tm_hour << ':' << ref.tm_min;
        };
        for (std::int64_t s = utc(kFirstLocalYear, 1, 2, 0, 0).micros() / kMicros;
             s < utc(2045, 1, 1, 0, 0).micros() / kMicros; s += 7 * 3600 + 13 * 60 + 31)
            check(s);
        for (std::int64_t s = utc(2011, 1, 1, 0, 0).micros() / kMicros;
             s < utc(2012, 1, 1, 0, 0).micros() / kMicros; s += 1800) {
            check(s - 1);
            check(s);
        }
        EXPECT_EQ(failures, 0) << name;
    }
}

TEST(DateTimeLocal, FollowsAChangeOfTimeZone) {
    SKIP_UNLESS_ZONE("America/New_York");
    SKIP_UNLESS_ZONE("Europe/Berlin");
    const ZoneGuard berlin("Europe/Berlin");
    const DateTime noon = DateTime::local(2024, 5, 1, 12);
    {
        const ZoneGuard newYork("America/New_York");
        EXPECT_EQ(noon.localFields().hour, 6);
        EXPECT_EQ(DateTime::local(2024, 5, 1, 6), noon);
    }
    EXPECT_EQ(noon.localFields().hour, 12);
}

// Zones with a fixed offset in the form that both C libraries read from TZ, so that this runs on
// Windows too: each change, also one that only removes TZ or sets another variable, is followed
// by the stored times read next.
TEST(DateTimeLocal, FollowsEveryChangeOfTheEnvironmentsZone) {
    std::optional<std::string> saved;
    if (const char* old = std::getenv("TZ"))
        saved = old;
    const auto hourOf = [](const char* text) {
        return DateTime::parseIso(text)->micros() / (3600 * kMicros);
    };
    const char* noon = "2024-01-15T12:00:00.000";
    setenv("TZ", "UTC0", 1);
    const std::int64_t utcNoon = hourOf(noon);
    setenv("TZ", "EST5", 1);
    EXPECT_EQ(hourOf(noon) - utcNoon, 5);
    setenv("KORVANE_UNRELATED", "1", 1);
    EXPECT_EQ(hourOf(noon) - utcNoon, 5);
    setenv("TZ", "JST-9", 1);
    EXPECT_EQ(hourOf(noon) - utcNoon, -9);
    EXPECT_EQ(DateTime::local(2024, 1, 15, 12).micros() / (3600 * kMicros) - utcNoon, -9);
    unsetenv("KORVANE_UNRELATED");
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(hourOf(noon), utcNoon);

    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DateTimeIso, WritesMillisecondsAndMicrosecondsWhenPresent) {
    SKIP_UNLESS_ZONE("Europe/Berlin");
    const ZoneGuard zone("Europe/Berlin");
    const struct {
        DateTime time;
        const char* text;
    } cases[] = {
        {DateTime::local(2024, 5, 1, 8, 30), "2024-05-01T08:30:00.000"},
        {DateTime::local(2024, 5, 1, 8, 30, 0, 250), "2024-05-01T08:30:00.000250"},
        {DateTime::local(2024, 12, 31, 23, 59, 59, 999'999), "2024-12-31T23:59:59.999999"},
        {DateTime::local(2024, 1, 2, 3, 4, 5, 6'000), "2024-01-02T03:04:05.006"},
        {DateTime::local(12024, 1, 1), "+012024-01-01T00:00:00.000"},
        {DateTime::local(-1, 1, 1), "-0001-01-01T00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.time.toIso(), c.text);
        EXPECT_EQ(DateTime::parseIso(c.text), c.time) << c.text;
    }
    // The second pass through the repeated autumn hour has the same text as the first, and the
    // text reads as the first.
    const DateTime firstPass = DateTime::local(2024, 10, 27, 2, 30);
    const DateTime secondPass = firstPass.addMicros(3600 * kMicros);
    EXPECT_EQ(secondPass.toIso(), "2024-10-27T02:30:00.000");
    EXPECT_EQ(DateTime::parseIso(secondPass.toIso()), firstPass);
}

TEST(DateTimeIso, ReadsLenientlyAndRefusesMalformedText) {
    SKIP_UNLESS_ZONE("Europe/Berlin");
    const ZoneGuard zone("Europe/Berlin");
    const struct {
        const char* text;
        const char* iso; // nullptr: refused
    } cases[] = {
        {"2024-05-01", "2024-05-01T00:00:00.000"},
        {"2024-05-01T08:30", "2024-05-01T08:30:00.000"},
        {"2024-05-01 08:30:00.5", "2024-05-01T08:30:00.500"},
        {"2024-05-01T08:30:00,123456789", "2024-05-01T08:30:00.123456"},
        {"2024-05-01T08", "2024-05-01T08:00:00.000"},
        {"20240501T083015", "2024-05-01T08:30:15.000"},
        {"+002024-05-01T08:30", "2024-05-01T08:30:00.000"},
        {"2024-05-01T08:30:00Z", "2024-05-01T10:30:00.000"},
        {"2024-05-01T08:30:00.000z", "2024-05-01T10:30:00.000"},
        {"2024-05-01T08:30:00+05:30", "2024-05-01T05:00:00.000"},
        {"2024-05-01T08:30 -0100", "2024-05-01T11:30:00.000"},
        {"2024-05-01T08:30+02", "2024-05-01T08:30:00.000"},
        {"2024-03-31T02:30", "2024-03-31T03:30:00.000"}, // skipped by the spring change
        {"2024-02-30", "2024-03-01T00:00:00.000"},       // carried over
        {"", nullptr},
        {"2024", nullptr},
        {"2024-5-1", nullptr},
        {"2024-05-01T", nullptr},
        {"2024-05-01T8:30", nullptr},
        {"2024-05-01T08:30:00.", nullptr},
        {"2024-05-01T08:30.5", nullptr},
        {"2024-05-01Z", nullptr},
        {" 2024-05-01", nullptr},
        {"2024-05-01x", nullptr},
        {"2024-05-01T08:30:00+1", nullptr},
        {"2024-05-01t08:30", nullptr},
        {"999999-01-01", nullptr},            // beyond the range any reader holds
        {"20-4-05-01T08:30:00.000", nullptr}, // the stored form's shape, a sign among the digits
        {"2024-0+-01T08:30:00.000000", nullptr},
        {"not a date", nullptr},
    };
    for (const auto& c : cases) {
        const auto parsed = DateTime::parseIso(c.text);
        if (c.iso == nullptr) {
            EXPECT_FALSE(parsed) << '"' << c.text << "\" read as " << parsed->toIso();
        } else {
            ASSERT_TRUE(parsed) << c.text;
            EXPECT_EQ(parsed->toIso(), c.iso) << c.text;
        }
    }
}

TEST(DateTimeDay, StartEndAndSameDayFollowLocalDays) {
    SKIP_UNLESS_ZONE("America/Sao_Paulo");
    {
        const ZoneGuard zone("Europe/Berlin");
        const DateTime lateAutumnNight = DateTime::local(2024, 10, 27, 23, 30);
        EXPECT_EQ(lateAutumnNight.startOfLocalDay(), utc(2024, 10, 26, 22, 0));
        EXPECT_EQ(lateAutumnNight.endOfLocalDay().toIso(), "2024-10-27T23:59:59.999");
        EXPECT_TRUE(lateAutumnNight.sameLocalDay(DateTime::local(2024, 10, 27)));
        // Half past midnight is the same day in UTC, but not in local time.
        EXPECT_FALSE(lateAutumnNight.sameLocalDay(DateTime::local(2024, 10, 28, 0, 30)));
        // Days are counted on the calendar, not in 24 hours: the 27th has 25, and its first
        // and last half hour lie 24½ hours apart on the same day; an hour later is the next.
        const DateTime midnight = DateTime::local(2024, 10, 27, 0, 0);
        EXPECT_EQ(lateAutumnNight.micros() - midnight.micros(), 88'200'000'000);
        EXPECT_EQ(lateAutumnNight.localDaysSince(midnight), 0);
        EXPECT_EQ(DateTime::local(2024, 10, 28, 0, 30).localDaysSince(lateAutumnNight), 1);
        EXPECT_EQ(midnight.localDaysSince(DateTime::local(2024, 10, 28, 0, 30)), -1);
        // Across the end of February of a leap year, and of a year.
        EXPECT_EQ(DateTime::local(2025, 3, 1, 1).localDaysSince(DateTime::local(2024, 2, 28, 23)),
                  367);
    }
    const ZoneGuard zone("America/Sao_Paulo");
    EXPECT_EQ(DateTime::local(2018, 11, 4, 12).startOfLocalDay().toIso(),
              "2018-11-04T01:00:00.000"); // the day began at 01:00
}

TEST(ClockTest, GivesTheReplacementUntilReset) {
    const DateTime fixed = DateTime::fromMicros(1'714'545'000'123'456);
    {
        const SeamScope clock = Clock::seam().replace([fixed] { return fixed; });
        EXPECT_EQ(Clock::now(), fixed);
    }
    const auto system = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_NEAR(static_cast<double>(Clock::now().micros()), static_cast<double>(system), 5e6);
}

} // namespace
} // namespace korvane
