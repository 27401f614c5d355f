#pragma once

#include "data/models.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

inline constexpr std::string_view kBackupFormat = "korvane-backup";
inline constexpr int kBackupVersion = 1;

// A text that is not a backup this version can restore; the message is for the user.
class BackupFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The contents of a backup document.
struct BackupInfo {
    std::optional<DateTime> created;
    AppSettings settings;
    std::vector<Plant> plants;
    std::vector<Tank> tanks;
    std::map<std::string, std::vector<Reading>> readings; // one entry for every tank
    // Only for tanks of `tanks` that have some. In the document they are a member of their own,
    // "deletedReadings", which a reader that does not know it passes over.
    std::map<std::string, std::vector<Reading>> deletedReadings;
    std::vector<Receipt> receipts;

    std::string company() const { return plants.empty() ? std::string() : plants.front().name; }
    std::string site() const { return plants.empty() ? std::string() : plants.front().site; }
    std::size_t readingCount() const;

    // Raises BackupFormatError with the user's message for a document it cannot restore: not a
    // backup, one of a newer version, or a damaged one; for a text that names the backup format
    // but does not decode, what keeps it from being read (an encoding other than UTF-8, a number
    // too large). DataError when "version" is present but not a number.
    static BackupInfo parse(std::string_view text);
};

} // namespace korvane
