// `korvane data import` and `korvane data export`: a backup file into the program's data folder
// and out of it, through the store's own restore and backup, so that the result is exactly what
// the program's settings screen would have made.

#include "cli/backup_file.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "data/file_io.h"
#include "data/storage.h"
#include "data/store.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = "Usage: korvane data import FILE [--data-dir DIR]\n"
                                    "       korvane data export --out FILE [--data-dir DIR]\n";

constexpr std::string_view kDescription =
    "\n"
    "Moves Korvane Pro's data in and out of its data folder, the way the program's own\n"
    "restore and backup do. 'import' replaces everything in the folder with the contents of\n"
    "the backup FILE; what it replaces is kept, and the program can undo that restore once.\n"
    "'export' writes a backup of everything in the folder to FILE. Korvane Pro must not be\n"
    "running with the same folder.\n"
    "\n"
    "  FILE             the backup file (.kvbak) to import\n"
    "  --out FILE       the backup file to write; replaced if it exists\n"
    "  --data-dir DIR   the data folder; by default the one Korvane Pro uses:\n";

constexpr std::string_view kExitStatus =
    "\n"
    "Exit status: 0 done; 1 FILE is not a backup this version can restore (the reason is\n"
    "shown); 2 bad arguments, an unreadable file or a data folder that cannot be used.\n";

constexpr std::array kOptions = {
    OptionSpec{"--out", true},
    OptionSpec{"--data-dir", true},
};

// The folder where the program keeps its data: the per-user application-data folder of the
// organisation "Tolvey Labs" and the application "Korvane Pro", as the program's toolkit names it
// on each system.
std::optional<fs::path> defaultDataFolder() {
#ifdef _WIN32
    // GetEnvironmentVariableW rather than _wdupenv_s, which msvcrt.dll (MinGW's C library)
    // does not have. The size asked for includes the terminating zero.
    const DWORD size = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (size <= 1)
        return std::nullopt;
    std::wstring appData(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"APPDATA", appData.data(), size);
    if (length == 0 || length >= size)
        return std::nullopt;
    appData.resize(length);
    return fs::path(appData) / L"Tolvey Labs" / L"Korvane Pro";
#else
    fs::path base;
    // A relative XDG_DATA_HOME is invalid by the XDG rules, and ignored like an unset one.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0')
            return std::nullopt;
#ifdef __APPLE__
        base = fs::path(home) / "Library" / "Application Support";
#else
        base = fs::path(home) / ".local" / "share";
#endif
    }
    return base / "Tolvey Labs" / "Korvane Pro";
#endif
}

std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string quoted(const fs::path& path) {
    std::string text = "\"";
    text += shown(path);
    text += '"';
    return text;
}

int printDataHelp() {
    std::string text(kUsage);
    text += kDescription;
    text += "                   ";
    const auto folder = defaultDataFolder();
    text += folder ? shown(*folder) : std::string("(unknown here; give --data-dir)");
    text += '\n';
    text += kExitStatus;
    return printHelp(text);
}

fs::path dataFolder(const ParsedArgs& parsed) {
    if (const auto dir = parsed.last("--data-dir")) {
        if (dir->empty())
            throw UsageError("--data-dir needs a folder");
        // From UTF-8 explicitly: a std::string would be read in the ANSI code page on Windows.
        return fs::path(std::u8string(dir->begin(), dir->end()));
    }
    if (auto folder = defaultDataFolder())
        return *folder;
    throw UsageError("cannot tell where Korvane Pro keeps its data here; give --data-dir");
}

// The store over the folder's database, or IoError when the folder cannot be used: held by a
// running program, or not a place where the database can be kept (the program would then run
// on memory only, and an import into memory would be lost at once).
std::unique_ptr<AppStore> openStore(const fs::path& folder) {
    std::unique_ptr<StorageBackend> backend;
    std::string whyNot;
    try {
        backend = PrefsBackend::open(folder, &whyNot);
    } catch (const StorageError& error) {
        throw IoError(error.what());
    }
    if (!backend->persistent()) {
        std::string message = "cannot use the data folder " + quoted(folder);
        if (!whyNot.empty())
            message += ": " + whyNot;
        throw IoError(message);
    }
    // The store's one diagnostic line is for the program's log; here the problem is reported
    // with the rest of the outcome.
    const SeamScope quiet = diagnosticLogSeam().replace([](const std::string&) {});
    return AppStore::open(std::move(backend));
}

std::string loadProblemText(const LoadProblem& problem) {
    std::string text = "the saved data could not be read completely (";
    text += problem.error;
    text += ")";
    if (!problem.copyLocation.empty()) {
        text += "; a copy of it as it was is kept at ";
        text += problem.copyLocation;
    }
    return text;
}

std::string positionalFile(const ParsedArgs& parsed, std::string_view what) {
    if (parsed.positional.empty()) {
        std::string message = "expected ";
        message += what;
        throw UsageError(message);
    }
    if (parsed.positional.size() > 1) {
        std::string message = "unexpected argument \"";
        message += parsed.positional[1];
        message += '"';
        throw UsageError(message);
    }
    return std::string(parsed.positional[0]);
}

int importBackup(Args args) {
    const ParsedArgs parsed = parseArgs(args, kOptions);
    if (parsed.has("--out"))
        throw UsageError("--out belongs to 'data export'");
    const std::string path = positionalFile(parsed, "a backup FILE to import");
    const fs::path folder = dataFolder(parsed);

    // The file first: a file that is no backup must not even touch the folder.
    const BackupInfo info = readBackupFile(path);
    const std::unique_ptr<AppStore> store = openStore(folder);
    const bool replacesData = store->hasData();
    try {
        store->restoreBackup(info);
    } catch (const StorageError& error) {
        std::string message = "the restore failed and the data folder ";
        message += quoted(folder);
        message += " was left as it was: ";
        message += error.what();
        throw IoError(message);
    }

    Output out;
    out.append("Restored " +
               describeCounts(info.tanks.size(), info.readingCount(), info.receipts.size()) +
               " into " + quoted(folder) + ".\n");
    if (const auto& problem = store->loadProblem()) {
        std::string line = "Before the restore, " + loadProblemText(*problem) + ".\n";
        out.append(line);
    } else if (replacesData) {
        out.append("The data it replaced is kept: Korvane Pro can undo this restore once.\n");
    }
    out.flush();
    return kExitOk;
}

int exportBackup(Args args) {
    const ParsedArgs parsed = parseArgs(args, kOptions);
    if (!parsed.positional.empty()) {
        std::string message = "unexpected argument \"";
        message += parsed.positional[0];
        message += "\" (the file to write is given with --out)";
        throw UsageError(message);
    }
    const auto out = parsed.last("--out");
    if (!out || out->empty())
        throw UsageError("expected --out FILE");
    const std::string path(*out);
    const fs::path folder = dataFolder(parsed);

    // Opening would create an empty database; an export of nothing helps nobody.
    std::error_code error;
    if (!fs::exists(folder / PrefsBackend::kDatabaseFile, error))
        throw IoError("there is no Korvane Pro data in " + quoted(folder));
    const std::unique_ptr<AppStore> store = openStore(folder);
    // A backup of what could be read would look complete and silently miss the rest.
    if (const auto& problem = store->loadProblem())
        throw IoError(loadProblemText(*problem) + "; nothing was exported");

    writeFileAtomically(path, store->exportBackup());

    Output report;
    report.append(
        "Exported " +
        describeCounts(store->tanks().size(), store->readingCount(), store->receipts().size()) +
        " from " + quoted(folder) + " to \"" + path + "\".\n");
    report.flush();
    return kExitOk;
}

} // namespace

int runData(Args args) {
    if (asksForHelp(args))
        return printDataHelp();
    if (args.empty())
        throw UsageError("expected a data command: import or export");
    if (args[0] == "import")
        return importBackup(args.subspan(1));
    if (args[0] == "export")
        return exportBackup(args.subspan(1));
    throw UsageError("unknown data command \"" + std::string(args[0]) + "\"");
}

} // namespace korvane::cli
