/*
 * Turns command-line text into checked values, and results into text for the terminal or a CSV
 * file. parseArgs splits the arguments into positional ones and options, a command picks out what
 * it needs with has, last or the options list, and the argument readers convert it; a bad argument
 * leaves as a UsageError that names it. The results hold views, not copies, so the argument text
 * must outlive a ParsedArgs. On the way out the append helpers add to a string the caller owns,
 * which can be Output's buffer, and Output::flush hands that buffer to standard output.
 */
#include "cli/command_line.h"

#include "engine/number_text.h"
#include "engine/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace korvane::cli {

// Compares whole arguments without regard to their place, so a "-h" meant as the value of an
// option also counts, while "--help=x" does not.
bool asksForHelp(Args args) {
    return std::any_of(args.begin(), args.end(),
                       [](std::string_view arg) { return arg == "--help" || arg == "-h"; });
}

int printHelp(std::string_view text) {
    Output out;
    out.append(text);
    out.flush();
    return kExitOk;
}

std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Writes each byte as two hex digits, high half first: 0x1B becomes \x1b. The cast to unsigned
    // char matters where char is signed, since a byte from 0x80 up would otherwise give a negative
    // index into kHex.
    const auto quote = [&out](std::string_view bytes) {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    };
    while (!text.empty()) {
        const std::optional<Utf8Char> c = decodeUtf8(text, Malformed::refuse);
        // A byte that does not decode is taken alone, so decoding resumes at the very next byte
        // and the rest of the text is kept. A control character of two bytes is quoted whole:
        // U+0085 is written \xc2\x85.
        const std::size_t length = c ? c->length : 1;
        if (!c || c->codePoint < 0x20 || (c->codePoint >= 0x7F && c->codePoint <= 0x9F))
            quote(text.substr(0, length));
        else
            out += text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

double numberArgument(std::string_view text, std::string_view name) {
    if (const auto value = parsePlainNumber(text))
        return *value;
    throw UsageError(std::string(name) + " \"" + std::string(text) + "\" is not a number");
}

std::uint64_t wholeNumberArgument(std::string_view text, std::string_view name, std::uint64_t low,
                                  std::uint64_t high) {
    std::uint64_t value = 0;
    // all_of is true for an empty range, hence the separate test for empty text.
    const bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number past 64 bits, such as 18446744073709551616, sets error and leaves value at 0.
    // Without the test of error it would pass as 0 whenever low is 0.
    if (!digitsOnly || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        std::string message(name);
        message += " \"";
        message += text;
        message += "\" must be a whole number from ";
        message += std::to_string(low);
        message += " to ";
        message += std::to_string(high);
        throw UsageError(message);
    }
    return value;
}

DateTime dayArgument(std::string_view text) {
    int year = 0, month = 0, day = 0;
    char dash1 = 0, dash2 = 0, rest = 0;
    // sscanf needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    // Exactly 5 conversions means the text ended with the day: in "2024-01-05x" the last %c also
    // matches and the count is 6. The length test refuses unpadded forms such as "2024-1-5", which
    // sscanf alone would accept.
    if (std::sscanf(copy.c_str(), "%4d%c%2d%c%2d%c", &year, &dash1, &month, &dash2, &day, &rest) !=
            5 ||
        dash1 != '-' || dash2 != '-' || month < 1 || month > 12 || day < 1 || day > 31 ||
        copy.size() != 10)
        throw UsageError("--date \"" + copy + "\" is not a date of the form YYYY-MM-DD");
    const DateTime noon = DateTime::local(year, month, day, 12);
    // The range test above lets 31 through for every month. Reading the fields back catches a day
    // that did not survive the conversion, such as April 31.
    const LocalFields f = noon.localFields();
    if (f.year != year || f.month != month || f.day != day)
        throw UsageError("--date \"" + copy + "\" is not a day of the calendar");
    return noon;
}

void ParsedArgs::refusePositionalBeyond(std::size_t allowed) const {
    // `allowed` is also the index of the first argument too many: with 1 allowed, positional[1] is
    // the one named.
    if (positional.size() > allowed)
        throw UsageError("unexpected argument \"" + std::string(positional[allowed]) + "\"");
}

bool ParsedArgs::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [name](const Option& option) { return option.name == name; });
}

// Searches from the back, so a later option overrides an earlier one. An option given with an
// empty value returns an empty view, which differs from nullopt for one not given.
std::optional<std::string_view> ParsedArgs::last(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->name == name)
            return it->value;
    }
    return std::nullopt;
}

ParsedArgs parseArgs(Args args, std::span<const OptionSpec> specs) {
    ParsedArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!arg.starts_with("--")) {
            parsed.positional.push_back(arg);
            continue;
        }
        // Splits at the first '=', so "--out=a=b" has the value "a=b". Without one, find returns
        // npos and substr yields the whole argument as the name.
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const auto known = std::find_if(specs.begin(), specs.end(),
                                        [name](const OptionSpec& s) { return s.name == name; });
        if (known == specs.end())
            throw UsageError("unknown option " + std::string(name));
        if (!known->takesValue) {
            if (equals != std::string_view::npos)
                throw UsageError("option " + std::string(name) + " takes no value");
            parsed.options.push_back({name, {}});
        } else if (equals != std::string_view::npos) {
            parsed.options.push_back({name, arg.substr(equals + 1)});
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, even one starting with "--", and the
            // increment keeps the loop from reading it again.
            parsed.options.push_back({name, args[++i]});
        } else {
            throw UsageError("option " + std::string(name) + " needs a value");
        }
    }
    return parsed;
}

std::size_t displayWidth(std::string_view text) {
    // Continuation bytes (10xxxxxx) do not start a code point.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void appendLabelled(std::string& out, std::string_view label, std::string_view value,
                    std::size_t width) {
    out += label;
    const std::size_t used = displayWidth(label);
    // A label as wide as the column or wider still gets one space, so it never touches its value.
    // With a width of 20, "Tank" is followed by 16 spaces.
    out.append(used < width ? width - used : 1, ' ');
    out += value;
    out += '\n';
}

std::optional<double> shownFigure(std::optional<double> value) {
    // This also covers NaN, which is not finite either.
    if (value && !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::string groupedCount(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: in 1234567
        // before the 2 (six left) and the 5 (three left). The test of i prevents a leading comma
        // in 123456.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

void appendCsvField(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void Output::flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size())
        throw IoError(std::string("could not write the output: ") + std::strerror(errno));
    // Cleared once fwrite has taken the bytes, so that a later flush cannot write them twice. The
    // fflush is still needed, since fwrite may only have filled the C library's buffer and a full
    // disk can show up first here.
    buffer_.clear();
    if (std::fflush(stdout) != 0)
        throw IoError(std::string("could not write the output: ") + std::strerror(errno));
}

} // namespace korvane::cli
