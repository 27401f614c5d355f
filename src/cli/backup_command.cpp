// `korvane backup info`: what a backup file holds, read the way the program reads it before a
// restore.

#include "cli/backup_file.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "data/backup.h"

#include <cstdio>
#include <string>

namespace korvane::cli {
namespace {

constexpr std::string_view kHelp =
    "Usage: korvane backup info FILE\n"
    "\n"
    "Shows when a Korvane Pro backup file (.kvbak) was made, the company and site it belongs\n"
    "to, and how many tanks, readings and receipts it holds.\n"
    "\n"
    "  FILE   the backup file\n"
    "\n"
    "Exit status: 0 a backup this version can restore; 1 it is not one (the reason is shown);\n"
    "2 bad arguments or unreadable file.\n";

// The longest labels, "Readings" and "Receipts", have 8 characters, which leaves two spaces before
// the value.
constexpr std::size_t kLabelWidth = 10;

// The names come out of the file and may hold line breaks or other control characters, so they go
// through printable before they are laid out in a row.
std::string orDash(const std::string& text) {
    return text.empty() ? "\u2014" : printable(text);
}

// "2026-11-30 21:45", local time.
std::string minuteText(const DateTime& time) {
    const LocalFields f = time.localFields();
    // A four-digit year needs 16 characters and the closing null. snprintf stops at the buffer's
    // size, so a longer year is cut short and does not run past the end.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", f.year, f.month, f.day, f.hour,
                  f.minute);
    return text;
}

// Takes the arguments after "info". The file is read and parsed in full before any output is
// built, so a rejected file gives an error and no half-filled table.
int showInfo(Args args) {
    const ParsedArgs parsed = parseArgs(args, {});
    if (parsed.positional.empty())
        throw UsageError("expected a backup FILE");
    parsed.refusePositionalBeyond(1);

    const BackupInfo info = readBackupFile(std::string(parsed.positional[0]));
    Output out;
    std::string& text = out.buffer();
    appendLabelled(text, "Created", info.created ? minuteText(*info.created) : "\u2014",
                   kLabelWidth);
    appendLabelled(text, "Company", orDash(info.company()), kLabelWidth);
    appendLabelled(text, "Site", orDash(info.site()), kLabelWidth);
    appendLabelled(text, "Tanks", groupedCount(info.tanks.size()), kLabelWidth);
    appendLabelled(text, "Readings", groupedCount(info.readingCount()), kLabelWidth);
    appendLabelled(text, "Receipts", groupedCount(info.receipts.size()), kLabelWidth);
    out.flush();
    return kExitOk;
}

} // namespace

// Help is looked for first, so that it works without a command. The empty test must come before
// args[0] is read, and showInfo gets the rest without the word "info".
int runBackup(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    if (args.empty())
        throw UsageError("expected a backup command: info");
    if (args[0] != "info")
        throw UsageError("unknown backup command \"" + std::string(args[0]) + "\"");
    return showInfo(args.subspan(1));
}

} // namespace korvane::cli
