// `korvane data import` and `korvane data export`: a backup file into the program's data folder
// and out of it, through the store's own restore and backup, so that the result is exactly what
// the program's settings screen would have made.

#include "cli/backup_file.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "data/file_io.h"
#include "data/storage.h"
#include "data/store.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace korvane::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage = "Usage: korvane data import FILE [--data-dir DIR]\n"
                                    "       korvane data export --out FILE [--data-dir DIR]\n";

// Ends in a colon because printDataHelp puts the default folder, known only at run time, on the
// next line.
constexpr std::string_view kDescription =
    "\n"
    "Moves Korvane Pro's data in and out of its data folder, the way the program's own\n"
    "restore and backup do. 'import' replaces everything in the folder with the contents of\n"
    "the backup FILE; what it replaces is kept, and the program can undo that restore once.\n"
    "'export' writes a backup of everything in the folder to FILE, and changes nothing in\n"
    "the folder; it may run while Korvane Pro is open. 'import' refuses a folder that\n"
    "Korvane Pro or another import holds.\n"
    "\n"
    "  FILE             the backup file (.kvbak) to import\n"
    "  --out FILE       the backup file to write; replaced if it exists\n"
    "  --data-dir DIR   the data folder; by default the one Korvane Pro uses:\n";

constexpr std::string_view kExitStatus =
    "\n"
    "Exit status: 0 done; 1 FILE is not a backup this version can restore (the reason is\n"
    "shown); 2 bad arguments, an unreadable file or a data folder that cannot be used.\n";

// Shared by import and export, so parseArgs accepts --out for both and importBackup has to refuse
// it itself.
constexpr std::array kOptions = {
    OptionSpec{"--out", true},
    OptionSpec{"--data-dir", true},
};

// Assembles the help around the default folder. Where that folder cannot be determined the help
// still prints, with a hint to use --data-dir, whereas dataFolder throws a UsageError in the same
// situation.
int printDataHelp() {
    std::string text(kUsage);
    text += kDescription;
    // Lines the folder up with the column of option descriptions.
    text += "                   ";
    const auto folder = defaultDataFolder();
    text += folder ? shown(*folder) : std::string("(unknown here; give --data-dir)");
    text += '\n';
    text += kExitStatus;
    return printHelp(text);
}

// Returns the one positional argument, refusing none as well as more than one. `what` completes
// the sentence "expected ..." in the message.
std::string positionalFile(const ParsedArgs& parsed, std::string_view what) {
    if (parsed.positional.empty()) {
        std::string message = "expected ";
        message += what;
        throw UsageError(message);
    }
    parsed.refusePositionalBeyond(1);
    return std::string(parsed.positional[0]);
}

// Goes from the arguments to the backup file, then to the folder, and reports at the end. Each
// stage throws on failure, so a later one starts only when those before it succeeded.
int importBackup(Args args) {
    const ParsedArgs parsed = parseArgs(args, kOptions);
    if (parsed.has("--out"))
        throw UsageError("--out belongs to 'data export'");
    const std::string path = positionalFile(parsed, "a backup FILE to import");
    const fs::path folder = dataFolder(parsed);

    // The file first: a file that is no backup must not even touch the folder.
    const BackupInfo info = readBackupFile(path);
    const std::unique_ptr<AppStore> store = openStore(folder);
    // Asked before the restore, because afterwards the store holds the imported data and the
    // answer would no longer tell whether anything was replaced.
    const bool replacesData = store->hasData();
    try {
        store->restoreBackup(info);
    } catch (const StorageError& error) {
        // Becomes an IoError so that the run ends with status 2 and one line that names the
        // folder, followed by the storage error's own reason.
        std::string message = "the restore failed and the data folder ";
        message += quoted(folder);
        message += " was left as it was: ";
        message += error.what();
        throw IoError(message);
    }

    Output out;
    // The counts come from the backup that was read, so they describe what was imported, not what
    // the folder held before.
    out.append("Restored " +
               describeCounts(info.tanks.size(), info.readingCount(), info.receipts.size()) +
               " into " + quoted(folder) + ".\n");
    // The problem concerns the old data, met when the store was opened. Its line takes the place
    // of the one about undoing the restore; when the folder had neither a problem nor data, the
    // "Restored" line stands alone.
    if (const auto& problem = store->loadProblem()) {
        std::string line = "Before the restore, " + loadProblemText(*problem) + ".\n";
        out.append(line);
    } else if (replacesData) {
        out.append("The data it replaced is kept: Korvane Pro can undo this restore once.\n");
    }
    out.flush();
    return kExitOk;
}

// Opens the store through the reading path, which throws an IoError if the folder has no database
// file instead of creating an empty one. The file is written before the report, so "Exported"
// appears only once writeFileAtomically has returned.
int exportBackup(Args args) {
    const ParsedArgs parsed = parseArgs(args, kOptions);
    // Refused here rather than by refusePositionalBeyond(0), so that the message can point to
    // --out, the likely intention of "export FILE".
    if (!parsed.positional.empty()) {
        std::string message = "unexpected argument \"";
        message += parsed.positional[0];
        message += "\" (the file to write is given with --out)";
        throw UsageError(message);
    }
    const auto out = parsed.last("--out");
    // "--out=" parses as an option with an empty value, so finding the option is not enough.
    if (!out || out->empty())
        throw UsageError("expected --out FILE");
    const std::string path(*out);
    const fs::path folder = dataFolder(parsed);

    // A backup of what could be read would look complete and silently miss the rest.
    std::unique_ptr<AppStore> store;
    try {
        // May try up to three times when the database changes during the read. The handler below
        // adds that nothing was exported; an IoError, such as the one for a folder without data,
        // passes through unchanged.
        store = openStoreForReading(folder);
    } catch (const UnreadableDataError& error) {
        throw IoError(std::string(error.what()) + "; nothing was exported");
    }

    writeFileAtomically(path, store->exportBackup());

    Output report;
    report.append(
        "Exported " +
        describeCounts(store->tanks().size(), store->readingCount(), store->receipts().size()) +
        " from " + quoted(folder) + " to \"" + printable(path) + "\".\n");
    report.flush();
    return kExitOk;
}

} // namespace

// Help comes before the check for a command, so "korvane data --help" works without one. The
// command word is cut off before the rest is passed on; otherwise it would be taken for the backup
// FILE.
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
