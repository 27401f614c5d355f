#include "data/json.h"

#include "data/json_read.h"
#include "data/memory.h"
#include "engine/number_text.h"
#include "engine/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

namespace korvane {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes `text` in quotes with JSON's escapes; needs room for 6 characters per byte and 2.
char* writeQuoted(char* out, std::string_view text) {
    *out++ = '"';
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Eight plain characters at a time: no control character, quote, backslash or byte
        // from 0x80 among them.
        if (end - p >= 8) {
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            constexpr std::uint64_t kOnes = 0x0101010101010101;
            constexpr std::uint64_t kHighs = 0x8080808080808080;
            const auto hasZeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
            const std::uint64_t special = ((chunk - kOnes * 0x20) & ~chunk) |
                                          hasZeroByte(chunk ^ (kOnes * '"')) |
                                          hasZeroByte(chunk ^ (kOnes * '\\')) | chunk;
            if ((special & kHighs) == 0) {
                std::memcpy(out, p, 8);
                out += 8;
                p += 8;
                continue;
            }
        }
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *out++ = static_cast<char>(c);
            ++p;
            continue;
        }
        if (c >= 0x80) {
            const std::optional<Utf8Char> decoded =
                decodeUtf8({reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)},
                           Malformed::refuse);
            if (!decoded) {
                std::memcpy(out, "\xEF\xBF\xBD", 3); // U+FFFD REPLACEMENT CHARACTER
                out += 3;
                ++p;
                continue;
            }
            std::memcpy(out, p, decoded->length);
            out += decoded->length;
            p += decoded->length;
            continue;
        }
        *out++ = '\\';
        switch (c) {
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case '\b':
            *out++ = 'b';
            break;
        case '\f':
            *out++ = 'f';
            break;
        case '\n':
            *out++ = 'n';
            break;
        case '\r':
            *out++ = 'r';
            break;
        case '\t':
            *out++ = 't';
            break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 0xF];
        }
        ++p;
    }
    *out++ = '"';
    return out;
}

constexpr std::size_t quotedRoom(std::string_view text) {
    return text.size() * 6 + 2;
}

// The longest plain number: "-0.0000012345678901234567", or 21 digits with a sign and ".0".
constexpr std::size_t kMaxNumber = 26;

// Most stored numbers have a few decimals (28.5 °C, 991.3 kg/m³, 0.0011, 45678.25 L), and
// to_chars's general search for the shortest digits costs several times what they need. For
// a number that is n / 10^k exactly as a double, with k at most 6 and n at most 2^50, the
// smallest such k gives the shortest text: below 2^50 one unit in the last place of the number
// is less than a quarter of 10^-k, so n is the only candidate with k decimals, the rounded
// product finds it when it exists, and a text with fewer decimals would have been found first.
// The text reads back to the number because reading rounds n / 10^k exactly as the division
// does. Writes it and returns the end, or nullptr for every other number.
char* writeShortDecimal(char* out, double number) {
    static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double magnitude = std::fabs(number);
    for (int k = 0; k <= 6; ++k) {
        const double power = kPowers[k];
        const double scaled = magnitude * power;
        if (!(scaled <= 0x1p50))
            return nullptr;
        const double whole = (scaled + 0x1p52) - 0x1p52; // nearest integer, without a libm call
        // A candidate lies within scaled·2^-52 of the product (half a unit in the last place of
        // the number, scaled, and the product's rounding); this cheap test spares the division
        // for the others.
        if (std::fabs(scaled - whole) > scaled * 0x1p-50 || whole / power != magnitude)
            continue;

        static constexpr std::uint64_t kWholePowers[] = {1,      10,      100,      1000,
                                                         10'000, 100'000, 1'000'000};
        const auto n = static_cast<std::uint64_t>(whole);
        if (number < 0)
            *out++ = '-';
        out = std::to_chars(out, out + 17, n / kWholePowers[k]).ptr;
        *out++ = '.';
        if (k == 0) {
            *out++ = '0';
            return out;
        }
        std::uint64_t fraction = n % kWholePowers[k];
        for (int i = k - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        return out + k;
    }
    return nullptr;
}

} // namespace

void JsonWriter::grow(std::size_t bytes) {
    // Grows the written size in steps within the capacity (resize fills what it adds), and the
    // capacity itself geometrically, as std::string does.
    constexpr std::size_t kStep = 4096;
    const std::size_t needed = size_ + bytes;
    out_.resize(std::max(needed, std::min(out_.capacity(), size_ + kStep)));
}

JsonWriter& JsonWriter::key(std::string_view name) {
    char* p = room(quotedRoom(name) + 1);
    p = writeQuoted(p, name);
    *p++ = ':';
    return done(p, false);
}

JsonWriter& JsonWriter::value(std::string_view text) {
    return done(writeQuoted(room(quotedRoom(text)), text));
}

JsonWriter& JsonWriter::value(double number) {
    if (!std::isfinite(number)) {
        std::string message = "JSON cannot hold the number ";
        message += shortestText(number);
        throw DataError(message);
    }
    char* p = room(kMaxNumber);
    if (char* end = writeShortDecimal(p, number))
        return done(end);
    const double magnitude = std::fabs(number);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // shortestText's plain form, written in place: to_chars gives the shortest digits that
        // read back to the same double.
        p = std::to_chars(p, p + kMaxNumber, number, std::chars_format::fixed).ptr;
        if (std::trunc(number) == number) { // whole numbers are written without a point
            *p++ = '.';
            *p++ = '0';
        }
        return done(p);
    }
    const std::string text = shortestText(number, true); // "1e-7", "1e+21"
    p = room(text.size());
    std::memcpy(p, text.data(), text.size());
    return done(p + text.size());
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    char* p = room(20);
    return done(std::to_chars(p, p + 20, number).ptr);
}

JsonWriter& JsonWriter::value(bool flag) {
    return raw(flag ? "true" : "false");
}

JsonWriter& JsonWriter::value(const DateTime& time) {
    char* p = room(DateTime::kIsoCapacity + 2);
    *p++ = '"';
    p = time.writeIso(p);
    *p++ = '"';
    return done(p);
}

JsonWriter& JsonWriter::null() {
    return raw("null");
}

JsonWriter& JsonWriter::raw(std::string_view json) {
    char* p = room(json.size());
    std::memcpy(p, json.data(), json.size());
    return done(p + json.size());
}

void JsonWriter::reserve(std::size_t bytes) {
    out_.reserve(bytes);
    prefaultForWriting(out_.data() + out_.size(), out_.capacity() - out_.size());
}

namespace json {

void fail(Where where, std::string_view problem) {
    std::string message(where.record);
    if (!where.key.empty()) {
        message += " \"";
        message += where.key;
        message += '"';
    }
    message += ": ";
    message += problem;
    throw DataError(message);
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNumberCharacter(char c) {
    return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// An integer literal that the 64-bit integers cannot hold.
bool isBigInteger(std::string_view literal) {
    if (!std::all_of(literal.begin() + 1, literal.end(), isDigit))
        return false;
    const char* first = literal.data();
    const char* last = first + literal.size();
    std::int64_t negative = 0;
    std::uint64_t positive = 0;
    const std::errc error = *first == '-' ? std::from_chars(first, last, negative).ec
                                          : std::from_chars(first, last, positive).ec;
    return error == std::errc::result_out_of_range;
}

// Calls `visit` with each number literal of the text outside its strings, in order, until it
// returns true. The literals are not checked against JSON's grammar: parsing does that.
template <class Visit>
void visitNumberLiterals(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '"') { // strings are skipped whole, escaped quotes included
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\';
            ++i;
            continue;
        }
        if (text[i] != '-' && !isDigit(text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (++i < text.size() && isNumberCharacter(text[i])) {
        }
        if (visit(text.substr(start, i - start)))
            return;
    }
}

// The text with ".0" after every integer literal beyond the 64-bit range, or nothing when it
// has none. simdjson refuses such a literal as a number error, which would make a whole
// document unreadable over one value; written with a point, it reads as the double it denotes,
// as JSON means it to.
std::optional<std::string> widenBigIntegers(std::string_view text) {
    std::string widened;
    std::size_t copied = 0;
    visitNumberLiterals(text, [&](std::string_view literal) {
        if (isBigInteger(literal)) {
            const auto end =
                static_cast<std::size_t>(literal.data() + literal.size() - text.data());
            widened.append(text.substr(copied, end - copied));
            widened += ".0";
            copied = end;
        }
        return false;
    });
    if (copied == 0)
        return std::nullopt;
    widened.append(text.substr(copied));
    return widened;
}

// Whether a literal that from_chars found out of range lies above the doubles rather than below
// them: its first significant digit stands at a positive power of ten.
bool aboveDoubles(std::string_view literal) {
    if (literal.starts_with('-'))
        literal.remove_prefix(1);
    const std::size_t e = literal.find_first_of("eE");
    const std::string_view digits = literal.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view power = literal.substr(e + 1);
        if (power.starts_with('+'))
            power.remove_prefix(1);
        if (std::from_chars(power.data(), power.data() + power.size(), exponent).ec ==
            std::errc::result_out_of_range)
            return !power.starts_with('-');
    }
    const std::size_t point = std::min(digits.find('.'), digits.size());
    const std::size_t first = digits.find_first_of("123456789");
    if (first == std::string_view::npos)
        return false; // zero
    const auto place = first < point ? static_cast<long long>(point - first) - 1
                                     : -static_cast<long long>(first - point);
    return exponent + place > 0;
}

// `padded`: the text may be parsed where it lies, with simdjson::SIMDJSON_PADDING readable
// bytes after it.
Element parsed(simdjson::dom::parser& parser, std::string_view text, bool padded) {
    // A byte-order mark is no part of JSON, but Windows Notepad saves one before it.
    text = withoutUtf8Mark(text);
    Element element;
    auto error = parser.parse(text.data(), text.size(), !padded).get(element);
    if (error == simdjson::NUMBER_ERROR) {
        if (const std::optional<std::string> widened = widenBigIntegers(text))
            error = parser.parse(*widened).get(element);
    }
    if (error != simdjson::SUCCESS) {
        std::string message = "invalid JSON: ";
        message += simdjson::error_message(error);
        throw DataError(message);
    }
    return element;
}

} // namespace

std::optional<std::string_view> numberBeyondDoubles(std::string_view text) {
    std::optional<std::string_view> found;
    visitNumberLiterals(text, [&found](std::string_view literal) {
        double value = 0;
        if (std::from_chars(literal.data(), literal.data() + literal.size(), value).ec ==
                std::errc::result_out_of_range &&
            aboveDoubles(literal))
            found = literal;
        return found.has_value();
    });
    return found;
}

Element parse(simdjson::dom::parser& parser, const std::string& text) {
    return parsed(parser, text, text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING);
}

Element parse(simdjson::dom::parser& parser, std::string_view text) {
    return parsed(parser, text, false);
}

} // namespace json

} // namespace korvane
