/*
 * Settles which source was named before opening anything, then hands back a store filled from the
 * folder or from the backup.
 */
#include "cli/store_source.h"

#include "cli/backup_file.h"
#include "cli/data_folder.h"
#include "data/storage.h"

#include <filesystem>
#include <string>

namespace korvane::cli {

std::unique_ptr<AppStore> openStoreSource(const ParsedArgs& parsed) {
    const auto backup = parsed.last("--backup");
    const auto folder = parsed.last("--data-dir");
    // Equal means both or neither were given; past this check, no folder implies that *backup
    // below holds a value.
    if (backup.has_value() == folder.has_value())
        throw UsageError("give one of --backup FILE and --data-dir DIR");
    if (folder) {
        if (folder->empty())
            throw UsageError("--data-dir needs a folder");
        return openStoreForReading(std::filesystem::path(std::string(*folder)));
    }
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->restoreBackup(readBackupFile(std::string(*backup)));
    return store;
}

} // namespace korvane::cli
