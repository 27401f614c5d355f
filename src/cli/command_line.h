#pragma once

// What every korvane command shares: the kinds of failure that end a run, the number readers,
// the option splitter and the buffered writer to standard output. Whole files are read and
// written with data/file_io, whose FileError ends a run as IoError does.

#include "data/date_time.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFindings = 1; // the run went through but found errors in its input
inline constexpr int kExitUsage = 2;    // bad arguments or unreadable input

// A bad argument: main prints the message on one line with a pointer to the command's help.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input or output that cannot be used (standard input that cannot be read, text in no known
// encoding, a data folder without data): one line, without the pointer to the help, since the
// arguments were fine. A FileError (data/storage.h) of a whole file ends a run the same way.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input that was read but is not something the command can use, such as a file that is not a
// backup: one line without the pointer to the help, and status 1 like other findings.
class InputRejected : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Args = std::span<const std::string_view>;

// "--help" or "-h" anywhere among the arguments wins over everything else.
bool asksForHelp(Args args);

// Writes a command's help text to standard output; returns kExitOk.
int printHelp(std::string_view text);

// `text` as it may reach a terminal: every byte of a control character (U+0000–U+001F, U+007F
// and U+0080–U+009F) and every byte that is not UTF-8 written as \xHH. Every text that a command
// shows and did not write itself (names and messages taken from a file, what the user typed)
// goes through here, field by field: an escape sequence or BEL in a chart or a backup would
// otherwise retitle or clear the terminal, and a NUL or line feed would cut a message or run it
// into the next one.
std::string printable(std::string_view text);

// parsePlainNumber, or a UsageError naming the argument: `DENSITY "abc" is not a number`.
double numberArgument(std::string_view text, std::string_view name);

// A whole number in decimal digits between `low` and `high`, or a UsageError naming the
// argument: `--tanks "0" must be a whole number from 1 to 100`.
std::uint64_t wholeNumberArgument(std::string_view text, std::string_view name, std::uint64_t low,
                                  std::uint64_t high);

// Noon, local time, of the day written YYYY-MM-DD in "--date", or a UsageError naming the
// argument: `--date "2024-02-30" is not a day of the calendar`.
DateTime dayArgument(std::string_view text);

// "--name value" or "--name=value" for options with a value, "--name" for flags. Anything else
// is positional, including negative numbers such as "-18".
struct OptionSpec {
    std::string_view name; // with the leading "--"
    bool takesValue = false;
};

struct ParsedArgs {
    struct Option {
        std::string_view name;
        std::string_view value; // empty for flags
    };
    std::vector<std::string_view> positional;
    std::vector<Option> options; // in the order given; an option may repeat

    bool has(std::string_view name) const;
    std::optional<std::string_view> last(std::string_view name) const;
    // Throws UsageError "unexpected argument "X"" for the first positional argument beyond the
    // `allowed` first ones.
    void refusePositionalBeyond(std::size_t allowed) const;
};

// Throws UsageError for an unknown option, a missing value or a value given to a flag.
ParsedArgs parseArgs(Args args, std::span<const OptionSpec> specs);

// The number of terminal columns a UTF-8 text takes, counting every code point as one.
std::size_t displayWidth(std::string_view text);

// `label` padded to `width` columns, then `value`, then a line feed: the aligned
// "Density @15 °C        860.3 kg/m³" lines of the human-readable output.
void appendLabelled(std::string& out, std::string_view label, std::string_view value,
                    std::size_t width);

// A figure as the outputs show it: nothing when it is not known, and nothing either when it
// overflowed (a sum past the largest double), so that it is shown as unknown like any other
// rather than as "Infinity".
std::optional<double> shownFigure(std::optional<double> value);

// 1234567 → "1,234,567": the counts of the data commands' reports.
std::string groupedCount(std::uint64_t count);

// `text` as one CSV field: as it is, or between double quotes with each quote doubled when it
// holds a separator, a quote or a line break (RFC 4180).
void appendCsvField(std::string& out, std::string_view text);

// Standard output through one large buffer: the table and CSV commands write megabytes, and a
// write per line would cost more than computing them. Throws IoError if the write fails.
class Output {
public:
    Output() { buffer_.reserve(kFlushAt + 4096); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    std::string& buffer() { return buffer_; }
    void append(std::string_view text) { buffer_ += text; }
    void flushIfLarge() {
        if (buffer_.size() >= kFlushAt)
            flush();
    }
    // Must be called at the end: the destructor writes nothing, so a run that ends in an
    // exception does not append a partial tail to what was already written.
    void flush();

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    std::string buffer_;
};

} // namespace korvane::cli
