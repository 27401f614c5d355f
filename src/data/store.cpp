#include "data/store.h"

#include "data/json_read.h"
#include "data/keys.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string_view>
#include <unordered_map>

namespace korvane {

static_assert(StorageBackend::kReadSlack >= simdjson::SIMDJSON_PADDING,
              "stored texts are parsed in place");

namespace {

template <class Record>
Record* findById(std::vector<Record>& records, const std::string& id) {
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.id == id; });
    return it == records.end() ? nullptr : &*it;
}

template <class Record>
const Record* findById(const std::vector<Record>& records, const std::string& id) {
    const auto it =
        std::find_if(records.begin(), records.end(), [&](const Record& r) { return r.id == id; });
    return it == records.end() ? nullptr : &*it;
}

// Puts the record in place of the one with the same id, or appends it.
template <class Record>
void replaceOrAppend(std::vector<Record>& records, const Record& record) {
    if (Record* existing = findById(records, record.id))
        *existing = record;
    else
        records.push_back(record);
}

} // namespace

Seam<void(const std::string&)>& diagnosticLogSeam() {
    static Seam<void(const std::string&)> sink(
        [](const std::string& line) { std::cerr << line << '\n'; });
    return sink;
}

AppStore::AppStore(std::unique_ptr<StorageBackend> backend) : backend_(std::move(backend)) {}

std::unique_ptr<AppStore> AppStore::open(std::unique_ptr<StorageBackend> backend) {
    std::unique_ptr<AppStore> store(new AppStore(std::move(backend)));
    store->loadAll();
    return store;
}

// Reads every collection in a fixed order. The first failure stops the load: what was read
// before it stays, a collection that failed midway adds nothing, the rest keeps its start value.
// Since later saves replace whole collections, a copy of everything stored is kept before any
// of them can overwrite what was never read.
void AppStore::loadAll() {
    simdjson::dom::parser parser;
    // Reads one key and decodes it with `build`; false when the key holds nothing. A failure
    // names the key, so the user can be told what could not be read.
    auto load = [&](const std::string& key, auto&& build) {
        const auto text = backend_->read(key);
        if (!text)
            return false;
        try {
            build(json::parse(parser, *text));
        } catch (const DataError& error) {
            throw DataError(key + ": " + error.what());
        }
        return true;
    };
    auto append = [](auto& into, auto&& records) {
        std::move(records.begin(), records.end(), std::back_inserter(into));
    };

    try {
        load(std::string(keys::kSettings),
             [&](json::Element root) { settings_ = AppSettings::fromJson(root); });
        load(std::string(keys::kPlants), [&](json::Element root) {
            append(plants_, json::records<Plant>(root, keys::kPlants));
        });
        load(std::string(keys::kTanks),
             [&](json::Element root) { append(tanks_, json::records<Tank>(root, keys::kTanks)); });
        for (const auto& tank : tanks_) {
            std::vector<Reading> list;
            const std::string key = keys::readings(tank.id);
            load(key, [&](json::Element root) { list = json::records<Reading>(root, key); });
            readings_[tank.id] = std::move(list);
        }
        load(std::string(keys::kReceipts), [&](json::Element root) {
            append(receipts_, json::records<Receipt>(root, keys::kReceipts));
        });
        if (const auto text = backend_->read(std::string(keys::kSafety))) {
            try {
                lastRestoreAt_ = BackupInfo::parse(*text).created;
            } catch (const std::exception& error) {
                throw DataError(std::string(keys::kSafety) + ": " + error.what());
            }
        }
    } catch (const std::exception& error) {
        diagnosticLogSeam()(std::string("Korvane: could not read saved data: ") + error.what());
        LoadProblem problem{error.what(), {}};
        try {
            problem.copyLocation = backend_->preserveCopy();
        } catch (const std::exception&) {
            // Without a copy, saving would overwrite data that was never read: keep the
            // changes of this run in memory only.
            writesBlocked_ = true;
        }
        loadProblem_ = std::move(problem);
    }
}

AppStore::ListenerId AppStore::addListener(Listener listener) {
    const ListenerId id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void AppStore::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void AppStore::announce() {
    // A listener may add or remove listeners; call the ones registered at this moment.
    const auto current = listeners_;
    for (const auto& entry : current) {
        // Not a structured binding: clang 14, which builds the fuzz targets, cannot capture one.
        const ListenerId id = entry.first;
        const bool stillRegistered = std::any_of(listeners_.begin(), listeners_.end(),
                                                 [&](const auto& e) { return e.first == id; });
        if (stillRegistered)
            entry.second();
    }
}

void AppStore::refuseBlockedWrites() const {
    if (writesBlocked_) {
        throw StorageError("Saved data could not be read at start and no copy of it could be "
                           "kept, so changes are not saved; nothing stored was overwritten.");
    }
}

void AppStore::commit(const WriteBatch& batch) {
    refuseBlockedWrites();
    if (!backend_->replacesOnNextWrite()) {
        backend_->apply(batch);
        return;
    }
    // What is stored is damaged or not ours: once it is copied, everything the store holds takes
    // its place, so that nothing shown is lost with it. The batch comes last for what memory does
    // not hold (the safety copy of a restore).
    WriteBatch whole;
    whole.write(std::string(keys::kSettings), recordJson(settings_))
        .write(std::string(keys::kPlants), recordsJson(plants_))
        .write(std::string(keys::kTanks), recordsJson(tanks_))
        .write(std::string(keys::kReceipts), recordsJson(receipts_));
    for (const auto& [tankId, list] : readings_)
        whole.write(keys::readings(tankId), recordsJson(list));
    whole.changes.insert(whole.changes.end(), batch.changes.begin(), batch.changes.end());
    backend_->apply(whole);
}

std::vector<Reading>& AppStore::readingList(const std::string& tankId) {
    readingTimes_.erase(tankId);
    return readings_[tankId];
}

const std::vector<std::int64_t>& AppStore::readingTimes(const std::string& tankId) const {
    auto [it, added] = readingTimes_.try_emplace(tankId);
    if (added) {
        const auto& list = readings_.at(tankId);
        it->second.reserve(list.size());
        for (const auto& reading : list)
            it->second.push_back(reading.at.micros());
    }
    return it->second;
}

std::string AppStore::readingsText(const std::string& tankId) const {
    const auto it = readings_.find(tankId);
    if (it == readings_.end())
        return "[]";
    return recordsJson(it->second);
}

// ---- Queries ----

const Plant* AppStore::activePlant() const {
    if (plants_.empty())
        return nullptr;
    if (settings_.activePlantId) {
        if (const Plant* plant = findById(plants_, *settings_.activePlantId))
            return plant;
    }
    return &plants_.front();
}

std::vector<const Tank*> AppStore::activeTanks() const {
    const Plant* plant = activePlant();
    if (!plant)
        return {};
    return tanksOf(plant->id);
}

std::vector<const Tank*> AppStore::tanksOf(const std::string& plantId) const {
    std::vector<const Tank*> result;
    for (const auto& tank : tanks_)
        if (tank.plantId == plantId)
            result.push_back(&tank);
    std::stable_sort(result.begin(), result.end(), [](const Tank* a, const Tank* b) {
        if (a->sortOrder != b->sortOrder)
            return a->sortOrder < b->sortOrder;
        return a->name < b->name; // byte order: "T10" before "T2", "B" before "a"
    });
    return result;
}

const Tank* AppStore::tankById(const std::string& id) const {
    return findById(tanks_, id);
}

std::vector<const Reading*> AppStore::readingsOf(const std::string& tankId) const {
    std::vector<const Reading*> result;
    const auto it = readings_.find(tankId);
    if (it == readings_.end())
        return result;
    result.reserve(it->second.size());
    for (const auto& reading : it->second)
        result.push_back(&reading);
    std::stable_sort(result.begin(), result.end(),
                     [](const Reading* a, const Reading* b) { return a->at > b->at; });
    return result;
}

std::span<const Reading> AppStore::readingsAsEntered(const std::string& tankId) const {
    const auto it = readings_.find(tankId);
    if (it == readings_.end())
        return {};
    return it->second;
}

const Reading* AppStore::latestReading(const std::string& tankId,
                                       std::optional<DateTime> at) const {
    const auto it = readings_.find(tankId);
    if (it == readings_.end() || it->second.empty())
        return nullptr;
    const auto& times = readingTimes(tankId);
    const std::int64_t cutOff = at ? at->micros() : INT64_MAX;
    std::size_t best = times.size();
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Strictly later only: of equal times the one entered first stays.
        if (times[i] <= cutOff && (best == times.size() || times[i] > times[best]))
            best = i;
    }
    return best == times.size() ? nullptr : &it->second[best];
}

const Reading* AppStore::readingById(const std::string& tankId, const std::string& id) const {
    const auto it = readings_.find(tankId);
    return it == readings_.end() ? nullptr : findById(it->second, id);
}

const Receipt* AppStore::receiptOfReading(const Reading& reading) const {
    for (const auto& receipt : receipts_) {
        if (receipt.tankId == reading.tankId &&
            (receipt.before == reading.id || receipt.after == reading.id))
            return &receipt;
    }
    return nullptr;
}

const Receipt* AppStore::receiptById(const std::string& id) const {
    return findById(receipts_, id);
}

std::optional<ReceiptResult> AppStore::receiptResult(const Receipt& receipt) const {
    const Tank* tank = tankById(receipt.tankId);
    const Reading* before = readingById(receipt.tankId, receipt.before);
    const Reading* after = readingById(receipt.tankId, receipt.after);
    if (!tank || !before || !after)
        return std::nullopt;
    return ReceiptResult::of(receipt, *tank, *before, *after);
}

std::optional<ReceiptTolerance> AppStore::receiptTolerance(const Receipt& receipt) const {
    const Tank* tank = tankById(receipt.tankId);
    const Reading* before = readingById(receipt.tankId, receipt.before);
    const Reading* after = readingById(receipt.tankId, receipt.after);
    if (!tank || !before || !after)
        return std::nullopt;
    return ReceiptTolerance::of(receipt, *tank, *before, *after);
}

std::vector<const Receipt*> AppStore::activeReceipts() const {
    const Plant* plant = activePlant();
    if (!plant)
        return {};
    // Each receipt is dated by its after reading (by its creation when that is gone). A search of
    // the tank's readings per receipt costs a large site (thousands of receipts on tanks of
    // thousands of readings) tens of milliseconds; instead each tank's readings are gone through
    // once for all its receipts.
    std::vector<std::pair<DateTime, const Receipt*>> dated;
    std::unordered_map<std::string_view, std::unordered_multimap<std::string_view, std::size_t>>
        afters; // tank id → after reading id → the receipts that name it
    for (const auto& receipt : receipts_) {
        if (receipt.plantId != plant->id)
            continue;
        afters[receipt.tankId].emplace(receipt.after, dated.size());
        dated.emplace_back(receipt.createdAt, &receipt);
    }
    std::vector<bool> found(dated.size(), false);
    for (const auto& [tankId, named] : afters) {
        const auto it = readings_.find(std::string(tankId));
        if (it == readings_.end())
            continue;
        for (const Reading& reading : it->second) {
            // A receipt tags its readings when it is saved: the untagged many (the dip rounds)
            // are passed over without a look at their ids.
            if (reading.tag.empty())
                continue;
            auto [from, to] = named.equal_range(reading.id);
            // Of two readings with one id the first counts, as for readingById.
            for (; from != to; ++from) {
                if (!found[from->second]) {
                    found[from->second] = true;
                    dated[from->second].first = reading.at;
                }
            }
        }
    }
    // One that names an untagged reading (stored without its tag) is looked for one by one.
    for (std::size_t i = 0; i < dated.size(); ++i) {
        if (found[i])
            continue;
        const Receipt& receipt = *dated[i].second;
        if (const Reading* after = readingById(receipt.tankId, receipt.after))
            dated[i].first = after->at;
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Receipt*> result;
    result.reserve(dated.size());
    for (const auto& entry : dated)
        result.push_back(entry.second);
    return result;
}

std::string AppStore::suggestFormNo(ReceiptKind kind) const {
    const Plant* plant = activePlant();
    if (!plant)
        return {};
    std::vector<const Receipt*> numbered;
    for (const auto& receipt : receipts_)
        if (receipt.plantId == plant->id && receipt.kind == kind && !receipt.formNo.empty())
            numbered.push_back(&receipt);
    if (numbered.empty())
        return {};
    std::stable_sort(numbered.begin(), numbered.end(), [](const Receipt* a, const Receipt* b) {
        return a->createdAt < b->createdAt;
    });
    return nextFormNo(numbered.back()->formNo);
}

std::size_t AppStore::readingCount() const {
    std::size_t count = 0;
    for (const auto& [id, list] : readings_)
        count += list.size();
    return count;
}

bool AppStore::hasData() const {
    return !plants_.empty() || !tanks_.empty();
}

PlantStock AppStore::stockOn(const DateTime& date) const {
    const DateTime cutOff = date.endOfLocalDay();
    PlantStock stock;
    for (const Tank* tank : activeTanks()) {
        TankStock entry;
        entry.tank = *tank;
        if (const Reading* reading = latestReading(tank->id, cutOff)) {
            entry.reading = *reading;
            entry.result = ReadingResult::of(*reading, *tank);
            entry.carriedForward = !reading->at.sameLocalDay(date);
        }
        stock.stocks.push_back(std::move(entry));
    }
    return stock;
}

bool AppStore::backupDue() const {
    if (readingCount() == 0)
        return false;
    if (!settings_.lastBackupAt)
        return true;
    constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
    const std::int64_t elapsed = Clock::now().micros() - settings_.lastBackupAt->micros();
    return elapsed / kMicrosPerDay >= 7;
}

// ---- Changes ----

const Plant& AppStore::savePlant(const Plant& plant) {
    replaceOrAppend(plants_, plant);
    if (!settings_.activePlantId)
        settings_.activePlantId = plant.id;
    announce();
    commit(WriteBatch()
               .write(std::string(keys::kPlants), recordsJson(plants_))
               .write(std::string(keys::kSettings), recordJson(settings_)));
    return *findById(plants_, plant.id);
}

void AppStore::saveTank(const Tank& tank) {
    if (Tank* existing = findById(tanks_, tank.id)) {
        *existing = tank;
    } else {
        Tank added = tank;
        const auto siblings = tanksOf(tank.plantId);
        added.sortOrder = siblings.empty() ? 0 : siblings.back()->sortOrder + 1;
        tanks_.push_back(std::move(added));
        readingList(tank.id) = {};
    }
    announce();
    commit(WriteBatch().write(std::string(keys::kTanks), recordsJson(tanks_)));
}

void AppStore::deleteTank(const std::string& id) {
    std::erase_if(tanks_, [&](const Tank& t) { return t.id == id; });
    readings_.erase(id);
    readingTimes_.erase(id);
    const bool removedReceipts =
        std::erase_if(receipts_, [&](const Receipt& r) { return r.tankId == id; }) > 0;
    announce();
    WriteBatch batch;
    batch.write(std::string(keys::kTanks), recordsJson(tanks_));
    if (removedReceipts)
        batch.write(std::string(keys::kReceipts), recordsJson(receipts_));
    batch.remove(keys::readings(id));
    commit(batch);
}

void AppStore::addReading(const Reading& reading) {
    readingList(reading.tankId).push_back(reading);
    announce();
    commit(WriteBatch().write(keys::readings(reading.tankId), readingsText(reading.tankId)));
}

void AppStore::updateReading(const Reading& reading) {
    if (Reading* existing = findById(readingList(reading.tankId), reading.id))
        *existing = reading;
    announce();
    commit(WriteBatch().write(keys::readings(reading.tankId), readingsText(reading.tankId)));
}

void AppStore::deleteReading(const Reading& reading) {
    const std::string id = reading.id; // `reading` may be one of the list's own elements
    const std::string tankId = reading.tankId;
    std::erase_if(readingList(tankId), [&](const Reading& r) { return r.id == id; });
    announce();
    commit(WriteBatch().write(keys::readings(tankId), readingsText(tankId)));
}

void AppStore::saveReceipt(const Receipt& receipt, const Reading& after, const Reading& before) {
    auto& list = readingList(receipt.tankId);
    replaceOrAppend(list, before);
    replaceOrAppend(list, after);
    if (Reading* stored = findById(list, before.id); stored && stored->tag.empty())
        stored->tag = kTagReceiptBefore;
    if (Reading* stored = findById(list, after.id))
        stored->tag = kTagReceiptAfter;
    replaceOrAppend(receipts_, receipt);
    announce();
    commit(WriteBatch()
               .write(keys::readings(receipt.tankId), readingsText(receipt.tankId))
               .write(std::string(keys::kReceipts), recordsJson(receipts_)));
}

void AppStore::deleteReceipt(const Receipt& receipt) {
    const Receipt removed = receipt; // `receipt` may be the stored one that is erased below
    std::erase_if(receipts_, [&](const Receipt& r) { return r.id == removed.id; });
    auto& list = readingList(removed.tankId);
    for (const std::string* readingId : {&removed.before, &removed.after}) {
        Reading* reading = findById(list, *readingId);
        if (!reading || !reading->tag.starts_with("receipt"))
            continue;
        const bool stillNamed =
            std::any_of(receipts_.begin(), receipts_.end(), [&](const Receipt& r) {
                return r.before == reading->id || r.after == reading->id;
            });
        if (!stillNamed)
            reading->tag.clear();
    }
    announce();
    commit(WriteBatch()
               .write(std::string(keys::kReceipts), recordsJson(receipts_))
               .write(keys::readings(removed.tankId), readingsText(removed.tankId)));
}

void AppStore::updateSettings(const std::function<void(AppSettings&)>& change) {
    change(settings_);
    announce();
    commit(WriteBatch().write(std::string(keys::kSettings), recordJson(settings_)));
}

void AppStore::markBackedUp() {
    updateSettings([](AppSettings& s) { s.lastBackupAt = Clock::now(); });
}

} // namespace korvane
