#include "data/backup.h"
#include "data/keys.h"
#include "data/store.h"
#include "fuzz_targets.h"

#include <array>
#include <memory>
#include <string>

namespace korvane::fuzz {

int storedValues(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // Readings are read only for a stored tank, so that key comes with one.
    const std::string tankId = "t1";
    const std::array<std::string, 6> keys = {
        std::string(keys::kSettings), std::string(keys::kPlants),   std::string(keys::kTanks),
        keys::readings(tankId),       std::string(keys::kReceipts), std::string(keys::kSafety),
    };
    const std::string& key = keys[data[0] % keys.size()];
    auto backend = std::make_unique<MemoryBackend>(true);
    WriteBatch stored;
    if (key == keys::readings(tankId))
        stored.write(std::string(keys::kTanks), "[{\"id\":\"" + tankId + "\"}]");
    stored.write(key, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    backend->apply(stored);

    // Damage is what the fuzzer feeds in; its one line per load would only flood the output.
    static const SeamScope quiet = diagnosticLogSeam().replace([](const std::string&) {});
    const auto store = AppStore::open(std::move(backend));
    if (store->loadProblem())
        return 0;
    const BackupInfo info = BackupInfo::parse(store->exportBackup());
    if (info.plants.size() != store->plants().size() ||
        info.tanks.size() != store->tanks().size() ||
        info.readingCount() != store->readingCount() ||
        info.receipts.size() != store->receipts().size())
        throw Finding("loaded records export as a different backup");
    return 0;
}

} // namespace korvane::fuzz

KORVANE_FUZZ_TARGET(storedValues)
