#include "data/date_time.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <utility>
#include <vector>

#ifndef _WIN32
extern char** environ;
#endif

namespace korvane {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kSecondsPerDay = 86'400;

constexpr std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1–12, day 1–31),
// by Howard Hinnant's days_from_civil.
constexpr std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(year, 400);
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

constexpr CivilDate civilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = floorDiv(days, 146'097);
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153; // 0 = March
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(daysFromCivil(2000, 3, 1) == 11'017);
static_assert(civilFromDays(11'017).month == 3);

// Seconds of a wall-clock time counted as if it were UTC; fields out of range carry over.
std::int64_t wallSeconds(std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                         std::int64_t minute, std::int64_t second) {
    const std::int64_t monthIndex = month - 1;
    const std::int64_t yearCarry = floorDiv(monthIndex, 12);
    const auto monthInYear = static_cast<int>(monthIndex - yearCarry * 12 + 1);
    const std::int64_t days = daysFromCivil(year + yearCarry, monthInYear, 1) + day - 1;
    return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// The process's UTC offset in seconds at an instant, from the C library.
std::int32_t probeOffset(std::int64_t seconds) {
    // Far outside any calendar the C library handles, the offset at the nearest end counts.
    constexpr std::int64_t kProbeLimit = std::int64_t{1} << 40;
    const auto t = static_cast<std::time_t>(std::clamp(seconds, -kProbeLimit, kProbeLimit));
    std::tm fields{};
#ifdef _WIN32
    if (localtime_s(&fields, &t) != 0)
        return 0;
    return static_cast<std::int32_t>(_mkgmtime(&fields) - t);
#else
    if (localtime_r(&t, &fields) == nullptr)
        return 0;
    return static_cast<std::int32_t>(fields.tm_gmtoff);
#endif
}

// More than any two UTC offsets of one zone differ (a day at most): a wall-clock time read with
// an offset that holds this far around the answer has no other reading.
constexpr std::int64_t kUniqueMargin = 2 * kSecondsPerDay;

// A stretch of UTC seconds [start, end) over which the UTC offset does not change.
struct OffsetWindow {
    std::int64_t start;
    std::int64_t end;
    std::int32_t offset;
};

// The local-time rules of the process's time zone, learnt from the C library a stretch at a time
// and kept. Asking localtime_r or mktime for every value costs several times the rest of the
// conversion, and loading the stored data converts some hundred thousand times; with the
// stretches at hand a conversion is a look-up and some arithmetic.
class ZoneRules {
public:
    // Forgets everything learnt when TZ has changed since the last call, so that tests (and
    // anyone else) may switch zones with setenv; tzset is called then so that the C library
    // agrees.
    void followZoneChanges() {
        if (!zoneChanged())
            return;
        noteZone();
        windows_.clear();
        last_ = 0;
        day_ = LocalDay();
        wallDay_ = WallDay();
    }

    // The UTC microseconds of a text in the form toIso writes ("2024-05-01T08:30:00.000", with
    // 3 or 6 fraction digits), or nothing for any other text. The start of a large site reads
    // some 600 000 of them, a few on each day, so the day last read is kept with its number
    // and, when one offset covers all of it, that offset.
    std::optional<std::int64_t> readWrittenForm(std::string_view text) {
        if ((text.size() != 23 && text.size() != 26) || text[4] != '-' || text[7] != '-' ||
            text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != '.')
            return std::nullopt;
        // Every digit is read whatever the ones before were, and any character that is no
        // digit leaves a mark: no branch per digit.
        const char* at = text.data();
        unsigned notDigit = 0;
        if (!sameDay(at, wallDay_.text)) {
            const std::int64_t year = twoDigits(at, notDigit) * 100 + twoDigits(at + 2, notDigit);
            const std::int64_t month = twoDigits(at + 5, notDigit);
            const std::int64_t day = twoDigits(at + 8, notDigit);
            // Checked before the arithmetic: a character that is no digit gives a number far
            // beyond any calendar, and the day count would overflow.
            if (notDigit != 0)
                return std::nullopt;
            learnWallDay(at, wallSeconds(year, month, day, 0, 0, 0) / kSecondsPerDay);
        }
        const std::int64_t secondOfDay = twoDigits(at + 11, notDigit) * 3600 +
                                         twoDigits(at + 14, notDigit) * 60 +
                                         twoDigits(at + 17, notDigit);
        const std::int64_t millis = twoDigits(at + 20, notDigit) * 10 + oneDigit(at + 22, notDigit);
        const std::int64_t micros =
            text.size() == 23
                ? millis * 1000
                : millis * 1000 + oneDigit(at + 23, notDigit) * 100 + twoDigits(at + 24, notDigit);
        if (notDigit != 0)
            return std::nullopt;
        const std::int64_t local = wallDay_.start + secondOfDay;
        const std::int64_t utc = wallDay_.uniform ? local - wallDay_.offset : toUtc(local);
        return utc * kMicrosPerSecond + micros;
    }

    std::int32_t offsetAt(std::int64_t utcSeconds) { return windowAt(utcSeconds).offset; }

    // The UTC second of a local wall-clock second.
    std::int64_t toUtc(std::int64_t local) {
        // An answer inside an offset window and kUniqueMargin from its ends is the only one.
        const std::int32_t guess = windows_.empty() ? 0 : windows_[last_].offset;
        const OffsetWindow window = windowAt(local - guess);
        const std::int64_t t = local - window.offset;
        if (t >= window.start + kUniqueMargin && t < window.end - kUniqueMargin)
            return t;

        // Near a change: the offsets in force a while before and after are the only candidates.
        const std::int32_t before = offsetAt(local - kUniqueMargin);
        const std::int32_t after = offsetAt(local + kUniqueMargin);
        const std::int64_t early = local - before;
        const std::int64_t late = local - after;
        const bool earlyFits = offsetAt(early) == before;
        const bool lateFits = offsetAt(late) == after;
        if (earlyFits && lateFits)
            return std::min(early, late); // a repeated time: its first occurrence
        if (lateFits)
            return late;
        // Only the earlier offset fits, or the time was skipped; read with the offset from before
        // the change, a skipped time moves forward by the length of the gap.
        return early;
    }

    // The local calendar day of a UTC second, or the part of it that one offset covers. Times
    // written one after another mostly fall on the same day, so the last one is kept.
    struct LocalDay {
        std::int64_t utcStart = 0; // [utcStart, utcEnd) in UTC seconds
        std::int64_t utcEnd = 0;
        std::int64_t localStart = 0; // 00:00 of the day in local seconds
        std::int64_t days = 0;       // since 1970-01-01
        std::int32_t offset = 0;
        CivilDate date{1970, 1, 1};
    };

    const LocalDay& dayOf(std::int64_t utcSeconds) {
        if (utcSeconds >= day_.utcStart && utcSeconds < day_.utcEnd)
            return day_;
        const OffsetWindow window = windowAt(utcSeconds);
        const std::int64_t days = floorDiv(utcSeconds + window.offset, kSecondsPerDay);
        day_.localStart = days * kSecondsPerDay;
        day_.utcStart = std::max(day_.localStart - window.offset, window.start);
        day_.utcEnd = std::min(day_.localStart + kSecondsPerDay - window.offset, window.end);
        day_.days = days;
        day_.offset = window.offset;
        day_.date = civilFromDays(days);
        return day_;
    }

private:
    static std::int64_t oneDigit(const char* at, unsigned& notDigit) {
        const auto digit = static_cast<unsigned>(at[0] - '0');
        notDigit |= digit > 9 ? 1u : 0u;
        return digit;
    }

    static std::int64_t twoDigits(const char* at, unsigned& notDigit) {
        return oneDigit(at, notDigit) * 10 + oneDigit(at + 1, notDigit);
    }

    // Whether two texts begin with the same "YYYY-MM-DD": two loads each, not a call.
    static bool sameDay(const char* a, const char* b) {
        std::uint64_t headA = 0;
        std::uint64_t headB = 0;
        std::uint16_t tailA = 0;
        std::uint16_t tailB = 0;
        std::memcpy(&headA, a, 8);
        std::memcpy(&headB, b, 8);
        std::memcpy(&tailA, a + 8, 2);
        std::memcpy(&tailB, b + 8, 2);
        return headA == headB && tailA == tailB;
    }

    // A local calendar day as the ISO text names it.
    struct WallDay {
        char text[10] = {};     // "2024-05-01"
        std::int64_t start = 0; // 00:00 in local seconds
        std::int32_t offset = 0;
        bool uniform = false; // one offset holds, kUniqueMargin around the whole day
    };

    void learnWallDay(const char* text, std::int64_t days) {
        std::memcpy(wallDay_.text, text, sizeof wallDay_.text);
        wallDay_.start = days * kSecondsPerDay;
        const std::int32_t guess = windows_.empty() ? 0 : windows_[last_].offset;
        const OffsetWindow window = windowAt(wallDay_.start - guess);
        const std::int64_t first = wallDay_.start - window.offset;
        wallDay_.offset = window.offset;
        wallDay_.uniform = first >= window.start + kUniqueMargin &&
                           first + kSecondsPerDay <= window.end - kUniqueMargin;
    }

    OffsetWindow windowAt(std::int64_t t) {
        if (!windows_.empty()) {
            const OffsetWindow& hit = windows_[last_];
            if (t >= hit.start && t < hit.end)
                return hit;
            const auto next = std::upper_bound(
                windows_.begin(), windows_.end(), t,
                [](std::int64_t value, const OffsetWindow& w) { return value < w.start; });
            if (next != windows_.begin() && t < std::prev(next)->end) {
                last_ = static_cast<std::size_t>(std::prev(next) - windows_.begin());
                return windows_[last_];
            }
        }
        return learnWindowAround(t);
    }

    // Probes the offset at `t` and follows it both ways to where it changes. Probes lie a step
    // apart, far less than any zone has kept an offset, so no pair of changes hides between two
    // probes; a change found between probes is narrowed to the second.
    OffsetWindow learnWindowAround(std::int64_t t) {
        constexpr std::int64_t kStep = std::int64_t{1} << 20;  // about 12 days
        constexpr std::int64_t kReach = std::int64_t{1} << 25; // about a year each way
        const std::int32_t offset = probeOffset(t);

        const auto edge = [offset](std::int64_t from, std::int64_t direction) {
            std::int64_t same = from;
            while (std::abs(same - from) < kReach) {
                const std::int64_t probe = same + direction * kStep;
                if (probeOffset(probe) == offset) {
                    same = probe;
                    continue;
                }
                std::int64_t other = probe;
                while (std::abs(other - same) > 1) {
                    const std::int64_t mid = same + (other - same) / 2;
                    (probeOffset(mid) == offset ? same : other) = mid;
                }
                break;
            }
            return same; // the last second known to have `offset`
        };
        OffsetWindow window{edge(t, -1), edge(t, 1) + 1, offset};

        const auto next = std::upper_bound(
            windows_.begin(), windows_.end(), t,
            [](std::int64_t value, const OffsetWindow& w) { return value < w.start; });
        if (next != windows_.begin())
            window.start = std::max(window.start, std::prev(next)->end);
        if (next != windows_.end())
            window.end = std::min(window.end, next->start);
        const auto inserted = windows_.insert(next, window);
        last_ = static_cast<std::size_t>(inserted - windows_.begin());
        return window;
    }

    // Looking TZ up with getenv costs a scan of the environment, more than the whole conversion
    // (on Windows, where names are compared without regard to case, several times more); the C
    // library's table of the environment is watched instead: its address, the TZ entry and its
    // text, or without one the end of the table. setenv, putenv and _putenv replace an entry,
    // grow the table or move the entries after one they remove; Wine's C library writes the
    // whole table again, possibly where it was, which the TZ entry's text still shows. (A text
    // given to putenv and changed in place afterwards goes unnoticed.)
    bool zoneChanged() const {
        char** env = environ;
        if (!known_ || env != env_)
            return true;
        if (env == nullptr)
            return false;
        if (index_ >= 0)
            return env[index_] != entry_ || tzEntry_ != entry_;
        return env[count_] != nullptr || (count_ > 0 && env[count_ - 1] != entry_);
    }

    static bool isTzEntry(const char* entry) {
#ifdef _WIN32
        return _strnicmp(entry, "TZ=", 3) == 0;
#else
        return std::strncmp(entry, "TZ=", 3) == 0;
#endif
    }

    void noteZone() {
        char** env = environ;
        std::string tzEntry;
        std::ptrdiff_t index = -1;
        std::ptrdiff_t count = 0;
        if (env != nullptr) {
            for (; env[count] != nullptr; ++count) {
                if (index < 0 && isTzEntry(env[count]))
                    index = count;
            }
        }
        if (index >= 0)
            tzEntry = env[index];
        if (!known_ || tzEntry != tzEntry_ || (index < 0) != (index_ < 0)) {
#ifdef _WIN32
            _tzset();
#else
            tzset();
#endif
        }
        known_ = true;
        env_ = env;
        index_ = index;
        count_ = count;
        entry_ = index >= 0 ? env[index] : (count > 0 ? env[count - 1] : nullptr);
        tzEntry_ = std::move(tzEntry);
    }

    bool known_ = false;
    char** env_ = nullptr;
    std::ptrdiff_t index_ = -1;   // of the TZ entry, or -1 without one
    std::ptrdiff_t count_ = 0;    // entries in the environment
    const char* entry_ = nullptr; // the TZ entry, or the last entry without one
    std::string tzEntry_;

    std::vector<OffsetWindow> windows_; // ascending, not overlapping
    std::size_t last_ = 0;              // the window of the last look-up
    LocalDay day_;                      // empty until the first look-up
    WallDay wallDay_;
};

// The calling thread's own rules, so that conversions need no lock. They live on the heap, found
// through a plain pointer, and a thread-specific key gives them back when the thread ends: a
// thread_local object with a destructor would do the same in one line, but MinGW's runtime runs
// such destructors on memory it may already have handed out again, which broke the Windows
// program's heap now and then when the thread that loads the store ended.
ZoneRules& zone() {
    thread_local ZoneRules* rules = nullptr;
    if (rules == nullptr) {
        static const pthread_key_t owner = [] {
            pthread_key_t key{};
            pthread_key_create(&key, [](void* ended) { delete static_cast<ZoneRules*>(ended); });
            return key;
        }();
        rules = new ZoneRules;
        pthread_setspecific(owner, rules);
    }
    rules->followZoneChanges();
    return *rules;
}

// The local fields of an instant.
LocalFields fieldsOf(std::int64_t micros, ZoneRules& rules) {
    const std::int64_t seconds = floorDiv(micros, kMicrosPerSecond);
    const ZoneRules::LocalDay& day = rules.dayOf(seconds);
    const std::int64_t secondOfDay = seconds + day.offset - day.localStart;
    LocalFields f;
    f.year = static_cast<int>(day.date.year);
    f.month = day.date.month;
    f.day = day.date.day;
    f.hour = static_cast<int>(secondOfDay / 3600);
    f.minute = static_cast<int>(secondOfDay / 60 % 60);
    f.second = static_cast<int>(secondOfDay % 60);
    f.microsecond = static_cast<int>(micros - seconds * kMicrosPerSecond);
    const std::int64_t sinceMonday = day.days + 3; // 1970-01-01 was a Thursday
    f.weekday = static_cast<int>(sinceMonday - floorDiv(sinceMonday, 7) * 7) + 1;
    return f;
}

DateTime fromWallMicros(std::int64_t wallSecondsValue, std::int64_t extraMicros) {
    const std::int64_t carry = floorDiv(extraMicros, kMicrosPerSecond);
    const std::int64_t local = wallSecondsValue + carry;
    const std::int64_t utc = zone().toUtc(local);
    return DateTime::fromMicros(utc * kMicrosPerSecond + (extraMicros - carry * kMicrosPerSecond));
}

char* twoDigits(char* out, int value) {
    out[0] = static_cast<char>('0' + value / 10);
    out[1] = static_cast<char>('0' + value % 10);
    return out + 2;
}

char* digits(char* out, std::int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// A small cursor over the text that parseIso reads.
struct Cursor {
    std::string_view text;
    std::size_t pos = 0;

    bool atEnd() const { return pos == text.size(); }
    bool take(char c) {
        if (pos < text.size() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    bool isDigit(std::size_t at) const {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    }
    // Exactly `count` digits.
    bool number(std::size_t count, std::int64_t& value) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!isDigit(pos + i))
                return false;
        }
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value = value * 10 + (text[pos + i] - '0');
        pos += count;
        return true;
    }
};

struct IsoParts {
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micros = 0;
    std::optional<std::int64_t> offsetSeconds; // present with "Z" or ±hh[:mm]
};

// Everything after a year of `yearDigits` digits: -?MM-?DD, then optionally [ T]hh, :?mm, :?ss,
// [.,]fraction and a zone, each only after the one before.
bool parseRest(Cursor c, IsoParts& parts) {
    c.take('-');
    if (!c.number(2, parts.month))
        return false;
    c.take('-');
    if (!c.number(2, parts.day))
        return false;
    if (c.atEnd())
        return true;
    if (!c.take('T') && !c.take(' '))
        return false;
    if (!c.number(2, parts.hour))
        return false;

    const auto optionalPair = [&c](std::int64_t& value) {
        Cursor attempt = c;
        attempt.take(':');
        if (!attempt.number(2, value))
            return false;
        c = attempt;
        return true;
    };
    if (optionalPair(parts.minute) && optionalPair(parts.second) && (c.take('.') || c.take(','))) {
        if (!c.isDigit(c.pos))
            return false;
        std::int64_t scale = 100'000;
        for (; c.isDigit(c.pos); ++c.pos, scale /= 10)
            parts.micros += (c.text[c.pos] - '0') * scale;
    }
    if (c.atEnd())
        return true;

    Cursor zoneCursor = c;
    zoneCursor.take(' ');
    if (zoneCursor.take('Z') || zoneCursor.take('z')) {
        parts.offsetSeconds = 0;
        return zoneCursor.atEnd();
    }
    const bool minus = zoneCursor.take('-');
    if (!minus && !zoneCursor.take('+'))
        return false;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    if (!zoneCursor.number(2, hours))
        return false;
    if (!zoneCursor.atEnd()) {
        zoneCursor.take(':');
        if (!zoneCursor.number(2, minutes))
            return false;
    }
    parts.offsetSeconds = (minus ? -1 : 1) * (hours * 3600 + minutes * 60);
    return zoneCursor.atEnd();
}

} // namespace

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int microsecond) {
    return fromWallMicros(wallSeconds(year, month, day, hour, minute, second), microsecond);
}

LocalFields DateTime::localFields() const {
    return fieldsOf(micros_, zone());
}

char* DateTime::writeIso(char* out) const {
    const LocalFields f = localFields();
    if (f.year >= -9999 && f.year <= 9999) {
        if (f.year < 0)
            *out++ = '-';
        out = digits(out, f.year < 0 ? -f.year : f.year, 4);
    } else {
        *out++ = f.year < 0 ? '-' : '+';
        out = digits(out, f.year < 0 ? -std::int64_t{f.year} : f.year, 6);
    }
    *out++ = '-';
    out = twoDigits(out, f.month);
    *out++ = '-';
    out = twoDigits(out, f.day);
    *out++ = 'T';
    out = twoDigits(out, f.hour);
    *out++ = ':';
    out = twoDigits(out, f.minute);
    *out++ = ':';
    out = twoDigits(out, f.second);
    *out++ = '.';
    out = digits(out, f.microsecond / 1000, 3);
    if (f.microsecond % 1000 != 0)
        out = digits(out, f.microsecond % 1000, 3);
    return out;
}

std::string DateTime::toIso() const {
    char buffer[kIsoCapacity];
    return std::string(buffer, writeIso(buffer));
}

std::optional<DateTime> DateTime::parseIso(std::string_view text) {
    if (const auto micros = zone().readWrittenForm(text)) // every stored time
        return fromMicros(*micros);

    IsoParts parts;
    Cursor c{text};
    const bool negative = c.take('-');
    if (!negative)
        c.take('+');
    std::size_t run = 0;
    while (c.isDigit(c.pos + run))
        ++run;

    // The year takes 4 to 6 digits; the longest that leaves a readable rest wins ("20240501"
    // is 2024-05-01).
    bool parsed = false;
    for (std::size_t yearDigits = std::min<std::size_t>(run, 6); yearDigits >= 4 && !parsed;
         --yearDigits) {
        parts = IsoParts{};
        Cursor year = c;
        year.number(yearDigits, parts.year);
        parsed = parseRest(year, parts);
    }
    if (!parsed)
        return std::nullopt;
    if (negative)
        parts.year = -parts.year;

    const std::int64_t wall =
        wallSeconds(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second);
    // The range that every reader of these texts can hold: 100 000 000 days either side of 1970.
    constexpr std::int64_t kLimit = 100'000'000 * kSecondsPerDay;
    if (wall < -kLimit - kSecondsPerDay || wall > kLimit + kSecondsPerDay)
        return std::nullopt;
    if (parts.offsetSeconds)
        return fromMicros((wall - *parts.offsetSeconds) * kMicrosPerSecond + parts.micros);
    return fromWallMicros(wall, parts.micros);
}

DateTime DateTime::startOfLocalDay() const {
    const LocalFields f = localFields();
    return local(f.year, f.month, f.day);
}

DateTime DateTime::endOfLocalDay() const {
    const LocalFields f = localFields();
    return local(f.year, f.month, f.day, 23, 59, 59, 999'000);
}

bool DateTime::sameLocalDay(const DateTime& other) const {
    ZoneRules& rules = zone();
    const LocalFields a = fieldsOf(micros_, rules);
    const LocalFields b = fieldsOf(other.micros_, rules);
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

std::int64_t DateTime::localDaysSince(const DateTime& earlier) const {
    ZoneRules& rules = zone();
    const LocalFields a = fieldsOf(earlier.micros_, rules);
    const LocalFields b = fieldsOf(micros_, rules);
    return daysFromCivil(b.year, b.month, b.day) - daysFromCivil(a.year, a.month, a.day);
}

DateTime Clock::now() {
    return seam()();
}

Seam<DateTime()>& Clock::seam() {
    // The system clock goes through the seam's unlocked path, so it costs nothing extra.
    static Seam<DateTime()> clock([] {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        return DateTime::fromMicros(std::chrono::floor<std::chrono::microseconds>(since).count());
    });
    return clock;
}

} // namespace korvane
