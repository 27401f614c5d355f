/*
 * Reads backup files for the commands, turning parse failures into the errors the commands report,
 * and words the counts of what a backup holds.
 */
#include "cli/backup_file.h"

#include "cli/command_line.h"
#include "data/file_io.h"
#include "data/json.h"

#include <string_view>

namespace korvane::cli {

BackupInfo readBackupFile(const std::string& path) {
    // Stands outside the try, so an error from reading the file passes through as it is and only
    // the parser's errors are translated.
    const std::string text = readWholeFile(path);
    try {
        return BackupInfo::parse(text);
    } catch (const BackupFormatError& error) {
        throw InputRejected(error.what());
    } catch (const DataError& error) {
        std::string message = "could not read \"";
        message += path;
        message += "\": ";
        message += error.what();
        throw IoError(message);
    }
}

namespace {

std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    std::string text = groupedCount(count);
    text += ' ';
    // Only a count of exactly 1 is singular: 0 gives "0 tanks".
    text += count == 1 ? one : many;
    return text;
}

} // namespace

std::string describeCounts(std::size_t tanks, std::size_t readings, std::size_t receipts) {
    std::string text = counted(tanks, "tank", "tanks");
    text += ", ";
    text += counted(readings, "reading", "readings");
    text += ", ";
    text += counted(receipts, "receipt", "receipts");
    return text;
}

} // namespace korvane::cli
