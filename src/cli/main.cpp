// korvane: the command-line companion of Korvane Pro. This file only finds the subcommand and
// turns its failures into one line on standard error: status 1 for rejected input, 2 for
// everything else.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "data/storage.h"
#include "data/version.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace korvane::cli {
namespace {

struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(Args);
};

// A new subcommand is one line here and one run function.
constexpr std::array kCommands = {
    Command{"backup", "show what a backup file holds", runBackup},
    Command{"calc", "density @15 \u00b0C, VCF, net volume, WCF and mass of one sample or of a CSV",
            runCalc},
    Command{"chart", "check a tank calibration chart file", runChart},
    Command{"data", "import a backup into the program's data, or export one", runData},
    Command{"demo", "write the backup of a realistic demo site", runDemo},
    Command{"history", "every reading of a tank with its corrections and deletions", runHistory},
#ifdef KORVANE_WITH_PUBLISH
    Command{"publish", "copy the site's records and daily stock to a PostgreSQL database",
            runPublish},
#else
    Command{"publish", "(not available in this build) copy the site to a PostgreSQL database",
            runPublish},
#endif
#ifdef KORVANE_WITH_REPORTS
    Command{"report", "make the daily stock or a receipt report from a backup", runReport},
#endif
    Command{"stock", "the stock of every tank on a day, from a backup or a data folder", runStock},
    Command{"table", "print every cell of Table 53B or 54B as CSV", runTable},
};

void printUsage() {
    std::string text = "Usage: korvane COMMAND [ARGUMENTS]\n"
                       "\n"
                       "The command-line companion of Korvane Pro.\n"
                       "\n"
                       "Commands:\n";
    for (const auto& command : kCommands)
        appendLabelled(text, "  " + std::string(command.name), command.summary, 11);
    text += "\n"
            "Run 'korvane COMMAND --help' for the arguments of a command.\n";
    std::fputs(text.c_str(), stdout);
}

void printFailure(std::string_view command, std::string_view message, bool pointToHelp) {
    std::string line = "korvane";
    if (!command.empty())
        line += " " + std::string(command);
    line += ": " + printable(message); // one line, whatever the input it quotes
    if (pointToHelp)
        line +=
            " (see 'korvane" + (command.empty() ? "" : " " + std::string(command)) + " --help')";
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

int run(const std::vector<std::string>& arguments) {
    const auto first = arguments.begin() + (arguments.empty() ? 0 : 1); // past the program
    const std::vector<std::string_view> args(first, arguments.end());
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage();
        return kExitOk;
    }
    if (args[0] == "--version") {
        const std::string line = "korvane " + std::string(kVersion) + "\n";
        std::fputs(line.c_str(), stdout);
        return kExitOk;
    }
    for (const auto& command : kCommands) {
        if (command.name != args[0])
            continue;
        try {
            return command.run(Args(args).subspan(1));
        } catch (const UsageError& error) {
            printFailure(command.name, error.what(), true);
        } catch (const IoError& error) {
            printFailure(command.name, error.what(), false);
        } catch (const FileError& error) { // a file named on the command line
            printFailure(command.name, error.what(), false);
        } catch (const InputRejected& error) {
            printFailure(command.name, error.what(), false);
            return kExitFindings;
        } catch (const std::exception& error) {
            // Not expected (memory exhausted, say), but still one line rather than an abort.
            printFailure(command.name, error.what(), false);
        }
        return kExitUsage;
    }
    printFailure({}, "unknown command \"" + std::string(args[0]) + "\"", true);
    return kExitUsage;
}

// The arguments in UTF-8, as every command takes them. Windows hands main() its arguments in
// the ANSI code page, which loses every character outside it ("Dhaka" in Bengali, say), so
// there they are taken from the UTF-16 command line.
std::vector<std::string> utf8Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 0; wide != nullptr && i < count; ++i) {
        const int length =
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), length, nullptr, nullptr);
        text.resize(text.size() - 1); // the terminating zero
        arguments.push_back(std::move(text));
    }
    ::LocalFree(wide);
    return arguments;
#else
    return std::vector<std::string>(argv, argv + argc);
#endif
}

} // namespace
} // namespace korvane::cli

int main(int argc, char** argv) {
#ifdef _WIN32
    // The same bytes as on every other system: the C library would write each "\n" as "\r\n",
    // and the CSV of `table` and `calc --csv` would differ by system. Our text is UTF-8, which
    // a console shows right only in its UTF-8 code page.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    ::SetConsoleOutputCP(CP_UTF8);
#endif
    return korvane::cli::run(korvane::cli::utf8Arguments(argc, argv));
}
