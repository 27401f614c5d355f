#include "cli/command_line.h"

#include "data/memory.h"
#include "engine/number_text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvane::cli {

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

double numberArgument(std::string_view text, std::string_view name) {
    if (const auto value = parsePlainNumber(text))
        return *value;
    throw UsageError(std::string(name) + " \"" + std::string(text) + "\" is not a number");
}

std::uint64_t wholeNumberArgument(std::string_view text, std::string_view name, std::uint64_t low,
                                  std::uint64_t high) {
    std::uint64_t value = 0;
    const bool digitsOnly = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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

bool ParsedArgs::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(),
                       [name](const Option& option) { return option.name == name; });
}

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
    out.append(used < width ? width - used : 1, ' ');
    out += value;
    out += '\n';
}

std::string groupedCount(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += ',';
        text += digits[i];
    }
    return text;
}

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

IoError fileError(std::string_view verb, const std::string& path, std::string_view reason) {
    std::string message = "could not ";
    message += verb;
    message += " \"";
    message += path;
    message += "\": ";
    message += reason;
    return IoError(message);
}

IoError fileError(std::string_view verb, const std::string& path, int error) {
    return fileError(verb, path, std::strerror(error));
}

// Until this returns, the bytes may still sit in the system's cache; a rename that reaches the
// disk before them could leave an empty file under the final name after a power cut.
bool syncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return fsync(fileno(file)) == 0;
#endif
}

// The rename itself is an entry of the folder, which has its own cache.
void syncFolder([[maybe_unused]] const std::filesystem::path& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

std::string readWholeFile(const std::string& path) {
    const File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw fileError("read", path, errno);
    // Backups run to tens of megabytes: read a regular file in one piece rather than let the
    // text grow, and copy, chunk by chunk.
    std::string bytes;
    std::error_code unknownSize;
    const auto size = std::filesystem::file_size(path, unknownSize);
    if (!unknownSize && size > 0) {
        // Capacity to spare lets the JSON reader parse a backup where it lies.
        bytes.reserve(static_cast<std::size_t>(size) + 64);
        prefaultForWriting(bytes.data(), bytes.capacity());
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    }
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.append(chunk, got);
    if (std::ferror(file.get()))
        throw fileError("read", path, errno);
    return bytes;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    // "x" refuses a name that exists, so a leftover of an earlier crash or a second writer at
    // the same moment makes us take the next name instead of writing into its file.
    std::string temp;
    std::FILE* opened = nullptr;
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
        temp = path;
        temp += ".tmp";
        if (attempt > 0)
            temp += std::to_string(attempt);
        opened = std::fopen(temp.c_str(), "wbx");
        if (!opened && errno != EEXIST)
            throw fileError("write", path, errno);
    }
    if (!opened)
        throw fileError("write", path, "too many leftover .tmp files beside it");

    File file(opened, &std::fclose);
    const auto fail = [&](const std::string& reason) {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return fileError("write", path, reason);
    };
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0 || !syncToDisk(file.get()))
        throw fail(std::strerror(errno));
    if (std::fclose(file.release()) != 0)
        throw fail(std::strerror(errno));

    std::error_code renamed;
    std::filesystem::rename(temp, path, renamed);
    if (renamed)
        throw fail(renamed.message());
    syncFolder(std::filesystem::path(path).parent_path());
}

void Output::flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size())
        throw IoError(std::string("could not write the output: ") + std::strerror(errno));
    buffer_.clear();
    if (std::fflush(stdout) != 0)
        throw IoError(std::string("could not write the output: ") + std::strerror(errno));
}

} // namespace korvane::cli
