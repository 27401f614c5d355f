#include "data/backup.h"
#include "data/json.h"
#include "data/store.h"
#include "fuzz_targets.h"

#include <memory>
#include <string>
#include <string_view>

namespace korvane::fuzz {

int backupReader(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    BackupInfo info;
    try {
        info = BackupInfo::parse(text);
    } catch (const BackupFormatError&) {
        return 0;
    } catch (const DataError&) { // a "version" that is not a number
        return 0;
    }
    // Damage is what the fuzzer feeds in; its one line per load would only flood the output.
    static const SeamScope quiet = diagnosticLogSeam().replace([](const std::string&) {});
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->restoreBackup(info);
    const BackupInfo again = BackupInfo::parse(store->exportBackup());
    if (again.plants.size() != info.plants.size() || again.tanks.size() != info.tanks.size() ||
        again.readingCount() != info.readingCount() ||
        again.receipts.size() != info.receipts.size())
        throw Finding("a restored backup exports different records");
    return 0;
}

} // namespace korvane::fuzz

KORVANE_FUZZ_TARGET(backupReader)
