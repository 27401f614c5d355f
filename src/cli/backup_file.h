#pragma once

// What the commands that read or write backup files share.

#include "data/backup.h"

#include <cstddef>
#include <string>

namespace korvane::cli {

// The backup in the file. A text that is not a backup this version can restore gives
// InputRejected with the message the program shows for it; a file that cannot be read, or a
// backup whose "version" is not a number (the program calls that unreadable too), IoError.
BackupInfo readBackupFile(const std::string& path);

// "6 tanks, 2,190 readings, 24 receipts", singular where the count is 1.
std::string describeCounts(std::size_t tanks, std::size_t readings, std::size_t receipts);

} // namespace korvane::cli
