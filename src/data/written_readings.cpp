// Reading a tank's readings text in the one form that the store writes, without a general JSON
// parser. A large site opens some hundred thousand readings at every start; taking them
// straight from the text costs a fraction of building a document and walking it.

#include "data/memory.h"
#include "data/tank_texts.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <simdjson.h>

namespace korvane {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A cursor that accepts only what readingsInForceText writes. Each step either moves on or
// fails, and the first failure sends the whole text to the general reader: whatever is accepted
// here is valid JSON that the general reader reads to the same values.
class WrittenForm {
public:
    explicit WrittenForm(std::string_view text)
        : at_(text.data()), end_(text.data() + text.size()) {}

    bool atEnd() const { return at_ == end_; }

    // Exactly the characters of `expected`, a literal of at most 16 characters: two loads each
    // side, overlapping for a length between the load sizes, rather than a call.
    template <std::size_t N>
    bool literal(const char (&expected)[N]) {
        constexpr std::size_t size = N - 1;
        static_assert(size >= 1 && size <= 16);
        if (static_cast<std::size_t>(end_ - at_) < size)
            return false;
        bool same = false;
        if constexpr (size >= 8)
            same = sameEnds<std::uint64_t, size>(at_, expected);
        else if constexpr (size >= 4)
            same = sameEnds<std::uint32_t, size>(at_, expected);
        else if constexpr (size >= 2)
            same = sameEnds<std::uint16_t, size>(at_, expected);
        else
            same = *at_ == *expected;
        if (same)
            at_ += size;
        return same;
    }

    // A text up to and past its closing quote, the opening quote already passed. Escapes and
    // control characters are left to the general reader; other characters must be UTF-8.
    bool text(std::string_view& out) {
        const char* start = at_;
        // Eight characters at a time up to the first that needs a look: most are plain.
        while (end_ - at_ >= 8) {
            const std::uint64_t marks = needsALook(load<std::uint64_t>(at_));
            if (marks != 0) {
                at_ += std::countr_zero(marks) / 8;
                break;
            }
            at_ += 8;
        }
        bool beyondAscii = false;
        for (; at_ != end_; ++at_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') {
                out = std::string_view(start, static_cast<std::size_t>(at_ - start));
                ++at_;
                return !beyondAscii || simdjson::validate_utf8(out.data(), out.size());
            }
            if (c == '\\' || c < 0x20)
                return false;
            beyondAscii = beyondAscii || c >= 0x80;
        }
        return false;
    }

    // A whole number of up to 18 digits, which every reader holds exactly.
    bool integer(std::int64_t& value) {
        Number number;
        if (!read(number) || !number.whole || number.digits > 18)
            return false;
        value = number.negative ? -static_cast<std::int64_t>(number.mantissa)
                                : static_cast<std::int64_t>(number.mantissa);
        return true;
    }

    // Any number, read to the nearest double as the general reader reads it: a whole number
    // as an integer first. "-0", which readers keep apart from 0 in different ways, is left to
    // the general reader.
    bool number(double& value) {
        Number number;
        if (!read(number))
            return false;
        if (number.whole) {
            if (number.digits > 18 || (number.negative && number.mantissa == 0))
                return false;
            value = static_cast<double>(static_cast<std::int64_t>(number.mantissa));
        } else if (!number.exponent && number.digits <= 15) {
            // The digits as a whole number and the power of ten that scales them are both exact
            // doubles, and the division rounds once: the double nearest to the decimal, as any
            // exact reader gives it. The store's numbers are all of this kind ("937.7").
            static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            value = static_cast<double>(number.mantissa) / kPowers[number.fraction];
        } else {
            const char* last = number.text.data() + number.text.size();
            const auto [stop, error] = std::from_chars(number.text.data(), last, value);
            return error == std::errc() && stop == last;
        }
        if (number.negative)
            value = -value;
        return true;
    }

private:
    template <class Word>
    static Word load(const char* bytes) {
        Word word = 0;
        std::memcpy(&word, bytes, sizeof(Word));
        return word;
    }

    // Whether the first and the last sizeof(Word) of `size` bytes are the same in both.
    template <class Word, std::size_t size>
    static bool sameEnds(const char* a, const char* b) {
        return load<Word>(a) == load<Word>(b) &&
               load<Word>(a + size - sizeof(Word)) == load<Word>(b + size - sizeof(Word));
    }

    // The high bit of each byte of eight characters read in memory order that may be a quote,
    // a backslash, a control character or beyond ASCII. The lowest mark is exact: a borrow only
    // marks bytes after a byte that is marked rightly.
    static std::uint64_t needsALook(std::uint64_t word) {
        static_assert(std::endian::native == std::endian::little);
        constexpr std::uint64_t kOnes = 0x0101010101010101;
        constexpr std::uint64_t kHigh = 0x8080808080808080;
        const auto zeroByte = [](std::uint64_t w) { return (w - kOnes) & ~w; };
        const std::uint64_t quote = zeroByte(word ^ (kOnes * '"'));
        const std::uint64_t backslash = zeroByte(word ^ (kOnes * '\\'));
        const std::uint64_t control = (word - kOnes * 0x20) & ~word;
        return (quote | backslash | control | word) & kHigh;
    }

    struct Number {
        std::string_view text;
        bool negative = false;
        std::uint64_t mantissa = 0; // the digits before and after the point, while 19 or fewer
        std::size_t digits = 0;     // how many there are
        std::size_t fraction = 0;   // how many of them come after the point
        bool whole = true;          // no point and no exponent
        bool exponent = false;
    };

    // JSON's number form, -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, in one pass.
    bool read(Number& number) {
        const char* start = at_;
        number.negative = at_ != end_ && *at_ == '-';
        if (number.negative)
            ++at_;
        if (at_ == end_ || !isDigit(*at_))
            return false;
        if (*at_ == '0')
            takeDigits(number, 1);
        else
            takeDigits(number, SIZE_MAX);
        if (at_ != end_ && *at_ == '.') {
            ++at_;
            const std::size_t before = number.digits;
            if (!takeDigits(number, SIZE_MAX))
                return false;
            number.fraction = number.digits - before;
            number.whole = false;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-'))
                ++at_;
            Number exponentDigits;
            if (!takeDigits(exponentDigits, SIZE_MAX))
                return false;
            number.whole = false;
            number.exponent = true;
        }
        number.text = std::string_view(start, static_cast<std::size_t>(at_ - start));
        return true;
    }

    // Up to `most` digits into the number; whether there was at least one.
    bool takeDigits(Number& number, std::size_t most) {
        const char* start = at_;
        for (; at_ != end_ && isDigit(*at_) && static_cast<std::size_t>(at_ - start) < most;
             ++at_) {
            if (++number.digits <= 19)
                number.mantissa = number.mantissa * 10 + static_cast<std::uint64_t>(*at_ - '0');
        }
        return at_ != start;
    }

    const char* at_;
    const char* end_;
};

// One reading, the opening brace already passed, up to and past its closing brace.
bool readOne(WrittenForm& in, Reading& reading) {
    std::string_view view;
    if (!in.literal("\"id\":\"") || !in.text(view))
        return false;
    reading.id.assign(view);
    if (!in.literal(",\"tankId\":\"") || !in.text(view))
        return false;
    reading.tankId.assign(view);
    if (!in.literal(",\"at\":\"") || !in.text(view))
        return false;
    const std::optional<DateTime> at = DateTime::parseIso(view);
    if (!in.literal(",\"dip\":") || !in.integer(reading.dip) || !in.literal(",\"temp\":") ||
        !in.number(reading.temp) || !in.literal(",\"dens\":") || !in.number(reading.dens) ||
        !in.literal(",\"vol\":") || !in.number(reading.vol) || !in.literal(",\"wcfOff\":") ||
        !in.number(reading.wcfOff) || !in.literal(",\"created\":\"") || !in.text(view))
        return false;
    const std::optional<DateTime> created = DateTime::parseIso(view);
    if (!in.literal(",\"edited\":"))
        return false;
    if (in.literal("\"")) {
        if (!in.text(view))
            return false;
        reading.editedAt = DateTime::parseIso(view);
    } else if (!in.literal("null")) {
        return false;
    }
    if (!in.literal(",\"reason\":\"") || !in.text(view))
        return false;
    reading.editReason.assign(view);
    if (!in.literal(",\"tag\":\"") || !in.text(view) || !in.literal("}"))
        return false;
    reading.tag.assign(view);
    // What the general reader makes of a time it cannot read.
    reading.at = at ? *at : DateTime::local(2000, 1, 1);
    reading.createdAt = created ? *created : Clock::now();
    return true;
}

std::size_t countOf(char c, std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = text.find(c); at != std::string_view::npos; at = text.find(c, at + 1))
        ++count;
    return count;
}

} // namespace

std::optional<std::vector<Reading>> readWrittenReadings(std::string_view text) {
    WrittenForm in(text);
    std::vector<Reading> readings;
    if (!in.literal("["))
        return std::nullopt;
    if (!in.literal("]")) {
        // Room for as many readings as the text has opening braces, at least one each, so that
        // the list neither grows nor keeps memory it does not need for a site's lifetime.
        readings.reserve(countOf('{', text));
        prefaultForWriting(readings.data(), readings.capacity() * sizeof(Reading));
        // Every field is set from the text; the blank's clock and calendar are read once.
        const Reading blank;
        do {
            if (!in.literal("{") || !readOne(in, readings.emplace_back(blank)))
                return std::nullopt;
        } while (in.literal(","));
        if (!in.literal("]"))
            return std::nullopt;
    }
    if (!in.atEnd())
        return std::nullopt;
    return readings;
}

} // namespace korvane
