#include "data/backup.h"
#include "data/json_read.h"
#include "data/keys.h"
#include "data/store.h"
#include "data/tank_texts.h"
#include "fuzz_targets.h"

#include <array>
#include <memory>
#include <string>

namespace korvane::fuzz {

namespace {

// A readings text that the short cut for the store's own form takes must read the same with the
// general reader.
void sameAsGeneralReader(const std::string& text) {
    // A created time that cannot be read becomes the present time: the same for both readers.
    static const SeamScope fixedClock =
        Clock::seam().replace([] { return DateTime::fromMicros(1'700'000'000'000'000); });
    const auto written = readWrittenReadings(text);
    if (!written)
        return;
    std::vector<Reading> general;
    try {
        simdjson::dom::parser parser;
        general = json::records<Reading>(json::parse(parser, text), "readings");
    } catch (const DataError&) {
        throw Finding("the short cut read readings that the general reader refuses");
    }
    if (*written != general || readingsInForceText(*written) != readingsInForceText(general))
        throw Finding("the short cut read readings other than the general reader's");
}

} // namespace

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
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (key == keys::readings(tankId))
        sameAsGeneralReader(text);

    auto backend = std::make_unique<MemoryBackend>(true);
    WriteBatch stored;
    if (key == keys::readings(tankId))
        stored.write(std::string(keys::kTanks), "[{\"id\":\"" + tankId + "\"}]");
    stored.write(key, text);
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
