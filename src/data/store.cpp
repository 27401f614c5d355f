/*
 * Keeps a site's plants, tanks, readings and receipts in memory, answers queries from there and
 * stores changes through the StorageBackend. A change to the records edits memory first, calls
 * announce() so that views show it, then hands the new texts to commitOrUndo(); when storing
 * raises StorageError, memory is put back, the listeners are called again and the error goes on to
 * the caller. Queries return pointers and spans into the store's own lists, so these hold only
 * until the next change of that list. Changes to a tank's readings go through readingList() or
 * touchTank(), which drop the cached times and give the tank a new revision.
 */
#include "data/store.h"

#include "data/json_read.h"
#include "data/keys.h"
#include "data/tank_texts.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string_view>
#include <unordered_map>

namespace korvane {

// simdjson may read up to SIMDJSON_PADDING bytes past the end of a text. The spare capacity that
// read() promises must cover that, or each text would first have to be copied into a padded
// buffer.
static_assert(StorageBackend::kReadSlack >= simdjson::SIMDJSON_PADDING,
              "stored texts are parsed in place");

namespace {

// A linear search: of records with the same id the first counts. The pointer leads into the vector
// and is lost when the vector grows or shrinks.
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
    // A replaced record keeps its place in the list; undoReplaceOrAppend() relies on that, as it
    // puts the old one back by index.
    if (Record* existing = findById(records, record.id))
        *existing = record;
    else
        records.push_back(record);
}

} // namespace

Seam<void(const std::string&)>& diagnosticLogSeam() {
    // Built at the first call, so it can also be used while other static objects are still being
    // initialized.
    static Seam<void(const std::string&)> sink(
        [](const std::string& line) { std::cerr << line << '\n'; });
    return sink;
}

AppStore::ListenerId AppStore::addListener(Listener listener) {
    // Ids count upwards, so a listener added later does not take the id of one that was removed.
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
        // A listener that an earlier one removed in this same round must not run, since what it
        // captured may be gone. One that was added in this round is not in the copy and waits for
        // the next announce().
        const bool stillRegistered = std::any_of(listeners_.begin(), listeners_.end(),
                                                 [&](const auto& e) { return e.first == id; });
        if (stillRegistered)
            entry.second();
    }
}

void AppStore::refuseBlockedWrites() const {
    // Raised as a StorageError so that commitOrUndo() handles it like a failed write and takes the
    // change back out of memory.
    if (writesBlocked_) {
        throw StorageError("Saved data could not be read at start and no copy of it could be "
                           "kept, so changes are not saved; nothing stored was overwritten.");
    }
}

// Stores a batch whose changes memory already holds. Normally the batch goes to the backend as it
// is; when the backend would replace everything, it is widened to all that the store holds.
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
        writeTankReadings(whole, tankId, list);
    for (const auto& [tankId, list] : deletedReadings_)
        whole.write(keys::deleted(tankId), recordsJson(list));
    // Changes are applied in order, so for a key that appears twice the batch's own text or
    // removal wins over the one written above.
    whole.changes.insert(whole.changes.end(), batch.changes.begin(), batch.changes.end());
    backend_->apply(whole);
}

// The list of a tank for changing it, created empty when the tank has none; callers therefore note
// readings_.contains() beforehand, for forgetNewList(). The cached times are dropped here, before
// the edit, so nothing may call readingTimes() between this call and the end of the edit. An undo
// calls it again, because listeners may have filled the cache meanwhile.
std::vector<Reading>& AppStore::readingList(const std::string& tankId) {
    touchTank(tankId);
    return readings_[tankId];
}

void AppStore::touchTank(const std::string& tankId) {
    readingTimes_.erase(tankId);
    // The numbers come from one counter for all tanks and only rise. A change that gets 8 and is
    // undone leaves the tank at 9, not back at 7, so a view that drew revision 8 sees that it must
    // draw again.
    tankRevisions_[tankId] = ++lastRevision_;
}

std::uint64_t AppStore::tankRevision(const std::string& tankId) const {
    const auto it = tankRevisions_.find(tankId);
    // A tank without an entry of its own has not been touched singly, and shares the revision that
    // stands for all tanks.
    return it == tankRevisions_.end() ? allTanksRevision_ : it->second;
}

// Built at the first request and kept until touchTank() drops it, so the reference must not be
// held across a change of the tank's readings. A tank without a list gets the times of an empty
// one.
const ReadingTimes& AppStore::readingTimes(const std::string& tankId) const {
    finishLoading();
    auto it = readingTimes_.find(tankId);
    if (it == readingTimes_.end()) {
        const auto list = readings_.find(tankId);
        it = readingTimes_
                 .try_emplace(tankId, list == readings_.end()
                                          ? std::span<const Reading>()
                                          : std::span<const Reading>(list->second))
                 .first;
    }
    return it->second;
}

// Takes the tank's whole list as it is in memory now, so it must be called after the edit. A tank
// without a list is written as an empty one.
WriteBatch AppStore::readingsWrite(const std::string& tankId) const {
    WriteBatch batch;
    const auto it = readings_.find(tankId);
    writeTankReadings(batch, tankId,
                      it == readings_.end() ? std::span<const Reading>() : it->second);
    return batch;
}

std::string AppStore::deletedText(const std::string& tankId) const {
    const auto it = deletedReadings_.find(tankId);
    // The same text as an empty list gives, so a tank without deleted readings needs no entry in
    // the map.
    if (it == deletedReadings_.end())
        return "[]";
    return recordsJson(it->second);
}

// ---- Queries ----

const Plant* AppStore::activePlant() const {
    if (plants_.empty())
        return nullptr;
    // The chosen id may name a plant that does not exist; the first plant then stands in. The
    // result is null only when there are no plants at all.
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
    // Sorted by sortOrder, then by name: (1, "A"), (0, "C"), (0, "B") become B, C, A. Tanks equal
    // in both keep their stored order.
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
    finishLoading();
    std::vector<const Reading*> result;
    const auto it = readings_.find(tankId);
    if (it == readings_.end())
        return result;
    result.reserve(it->second.size());
    for (const auto& reading : it->second)
        result.push_back(&reading);
    // Newest first. The sort is stable, so readings of the same time stay in the order they were
    // entered, and the front one is the one that latestReading() gives without a limit.
    std::stable_sort(result.begin(), result.end(),
                     [](const Reading* a, const Reading* b) { return a->at > b->at; });
    return result;
}

// The stored list itself, without the copying and sorting of readingsOf(). The order is that of
// entry, which need not be that of time.
std::span<const Reading> AppStore::readingsAsEntered(const std::string& tankId) const {
    finishLoading();
    const auto it = readings_.find(tankId);
    if (it == readings_.end())
        return {};
    return it->second;
}

const Reading* AppStore::latestReading(const std::string& tankId,
                                       std::optional<DateTime> at) const {
    finishLoading();
    const auto it = readings_.find(tankId);
    if (it == readings_.end() || it->second.empty())
        return nullptr;
    // The positions in these times fit the list because a change of the list drops them through
    // touchTank().
    const ReadingTimes& times = readingTimes(tankId);
    // Without a limit every reading counts. For readings entered at 9:00, 12:00 and 12:00 the
    // count is 3 and the last rank 2; firstAtSameTime() steps back to rank 1, and position() turns
    // that into the place of the 12:00 reading that was entered first.
    const std::size_t count = times.countUpTo(at ? at->micros() : INT64_MAX);
    if (count == 0)
        return nullptr;
    // Of equal times the one entered first.
    return &it->second[times.position(times.firstAtSameTime(count - 1))];
}

const Reading* AppStore::readingById(const std::string& tankId, const std::string& id) const {
    finishLoading();
    const auto it = readings_.find(tankId);
    return it == readings_.end() ? nullptr : findById(it->second, id);
}

std::span<const Reading> AppStore::deletedReadingsOf(const std::string& tankId) const {
    finishLoading();
    const auto it = deletedReadings_.find(tankId);
    if (it == deletedReadings_.end())
        return {};
    return it->second;
}

const Receipt* AppStore::receiptOfReading(const Reading& reading) const {
    finishLoading();
    // Two receipts can share a reading, as the after of one and the before of the next; the one
    // stored first is returned.
    for (const auto& receipt : receipts_) {
        if (receipt.tankId == reading.tankId &&
            (receipt.before == reading.id || receipt.after == reading.id))
            return &receipt;
    }
    return nullptr;
}

const Receipt* AppStore::receiptById(const std::string& id) const {
    finishLoading();
    return findById(receipts_, id);
}

std::optional<ReceiptResult> AppStore::receiptResult(const Receipt& receipt) const {
    finishLoading();
    const Tank* tank = tankById(receipt.tankId);
    const Reading* before = readingById(receipt.tankId, receipt.before);
    const Reading* after = readingById(receipt.tankId, receipt.after);
    // deleteReading() leaves the receipts that name the reading as they are, so a receipt may lack
    // one of its readings and then has no result.
    if (!tank || !before || !after)
        return std::nullopt;
    return ReceiptResult::of(receipt, *tank, *before, *after);
}

std::optional<ReceiptTolerance> AppStore::receiptTolerance(const Receipt& receipt) const {
    finishLoading();
    const Tank* tank = tankById(receipt.tankId);
    const Reading* before = readingById(receipt.tankId, receipt.before);
    const Reading* after = readingById(receipt.tankId, receipt.after);
    // The same condition as in receiptResult(): both have a value for a receipt, or neither has.
    if (!tank || !before || !after)
        return std::nullopt;
    return ReceiptTolerance::of(receipt, *tank, *before, *after);
}

std::vector<const Receipt*> AppStore::activeReceipts() const {
    finishLoading();
    const Plant* plant = activePlant();
    if (!plant)
        return {};
    // Each receipt is dated by its after reading (by its creation when that is gone). A search of
    // the tank's readings per receipt costs a large site (thousands of receipts on tanks of
    // thousands of readings) tens of milliseconds; instead each tank's readings are gone through
    // once for all its receipts.
    std::vector<std::pair<DateTime, const Receipt*>> dated;
    // The keys are views of the strings inside receipts_, which does not change during this call.
    // A multimap, because several receipts may name the same after reading.
    std::unordered_map<std::string_view, std::unordered_multimap<std::string_view, std::size_t>>
        afters; // tank id → after reading id → the receipts that name it
    for (const auto& receipt : receipts_) {
        if (receipt.plantId != plant->id)
            continue;
        // dated.size() is the index that the entry added on the next line will get, so these two
        // lines must stay in this order.
        afters[receipt.tankId].emplace(receipt.after, dated.size());
        dated.emplace_back(receipt.createdAt, &receipt);
    }
    // Kept apart from the dates: an entry starts with the receipt's creation time, which cannot be
    // told from a reading's time once it is there.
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
        // When the reading is gone altogether, the creation time set above stays.
        if (const Reading* after = readingById(receipt.tankId, receipt.after))
            dated[i].first = after->at;
    }
    // Newest first; receipts of the same date keep the order in which they are stored.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const Receipt*> result;
    result.reserve(dated.size());
    for (const auto& entry : dated)
        result.push_back(entry.second);
    return result;
}

std::string AppStore::suggestFormNo(ReceiptKind kind) const {
    finishLoading();
    const Plant* plant = activePlant();
    if (!plant)
        return {};
    std::vector<const Receipt*> numbered;
    for (const auto& receipt : receipts_)
        if (receipt.plantId == plant->id && receipt.kind == kind && !receipt.formNo.empty())
            numbered.push_back(&receipt);
    if (numbered.empty())
        return {};
    // The number follows the receipt created last, not the highest number: after "120" on Monday
    // and "15" on Tuesday the suggestion continues from "15". Of equal creation times the one
    // stored last counts.
    std::stable_sort(numbered.begin(), numbered.end(), [](const Receipt* a, const Receipt* b) {
        return a->createdAt < b->createdAt;
    });
    return nextFormNo(numbered.back()->formNo);
}

// Counts the readings of all plants' tanks; deleted readings are kept in another map and are not
// included.
std::size_t AppStore::readingCount() const {
    finishLoading();
    std::size_t count = 0;
    for (const auto& [id, list] : readings_)
        count += list.size();
    return count;
}

bool AppStore::hasData() const {
    return !plants_.empty() || !tanks_.empty();
}

PlantStock AppStore::stockOn(const DateTime& date) const {
    finishLoading();
    // The whole local day counts, whatever the time in `date`: asked for 5 March 10:00, a reading
    // of 5 March 18:00 is used. If the last one is of 3 March, that one is used and marked as
    // carried forward.
    const DateTime cutOff = date.endOfLocalDay();
    PlantStock stock;
    for (const Tank* tank : activeTanks()) {
        TankStock entry;
        entry.tank = *tank;
        // A tank without a reading up to that day still gets an entry, with the tank alone, so the
        // stock lists all tanks of the active plant.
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
    constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
    // The division drops the part of a day: 6 days and 23 hours give 6, not yet due; 7 full days
    // give 7, due. A last backup that lies in the future gives a negative number or 0 and is not
    // due either. Without any backup so far, only holdsReadings() decides.
    if (settings_.lastBackupAt &&
        (Clock::now().micros() - settings_.lastBackupAt->micros()) / kMicrosPerDay < 7)
        return false;
    return holdsReadings();
}

// ---- Changes ----

namespace {

// The records that an operation took out of a list, each with the place it had, ascending.
template <class Record>
using Removed = std::vector<std::pair<std::size_t, Record>>;

// Moves the matching records out and closes the gaps in one pass, keeping the order of the rest.
// From A, B, C, D without B and D, it returns (1, B) and (3, D), moves C to place 1 and cuts the
// list to 2. Records move while the predicate is still in use, so it must not refer to a string
// inside the list; callers copy the id first.
template <class Record, class Pred>
Removed<Record> removeWhere(std::vector<Record>& records, Pred pred) {
    Removed<Record> removed;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The recorded index is the place before any removal, which is what putBack() needs. A
        // record that already is in its place is not moved onto itself.
        if (pred(records[i]))
            removed.emplace_back(i, std::move(records[i]));
        else if (kept++ != i)
            records[kept - 1] = std::move(records[i]);
    }
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(kept), records.end());
    return removed;
}

// Puts the records back where they were, in a list as removeWhere left it.
template <class Record>
void putBack(std::vector<Record>& records, Removed<Record>& removed) {
    // Ascending order makes each index right again when its turn comes: into A, C goes B at 1,
    // then D at 3. The other way round, 3 would lie beyond the end of the list.
    for (auto& [index, record] : removed)
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(index), std::move(record));
}

// The record that replaceOrAppend(records, a record with this id) would replace, with its
// place; nothing when it would append.
template <class Record>
std::optional<std::pair<std::size_t, Record>> replacedBy(const std::vector<Record>& records,
                                                         const std::string& id) {
    const Record* existing = findById(records, id);
    if (!existing)
        return std::nullopt;
    // A copy, because the caller overwrites the record in the list next.
    return std::pair{static_cast<std::size_t>(existing - records.data()), *existing};
}

// The reading as a version of itself: its fields, without its versions.
ReadingVersion versionOf(const Reading& reading, const DateTime& replacedAt, std::string reason,
                         bool deleted) {
    ReadingVersion version;
    version.reading = reading;
    // Versions are kept as one flat list on the current reading. If each version carried the
    // earlier ones too, the history would about double with every edit.
    version.reading.versions = {};
    version.replacedAt = replacedAt;
    version.reason = std::move(reason);
    version.deleted = deleted;
    return version;
}

template <class Record>
void undoReplaceOrAppend(std::vector<Record>& records,
                         std::optional<std::pair<std::size_t, Record>>& old) {
    // Without an old record the new one was appended, so it is the last; nothing else may have
    // been added to the list since.
    if (old)
        records[old->first] = std::move(old->second);
    else
        records.pop_back();
}

} // namespace

template <class Undo>
void AppStore::commitOrUndo(const WriteBatch& batch, Undo&& undo) {
    // The batch is built from the changed memory, after the first announce(). `undo` must restore
    // memory before the second one, as the listeners read the store again, and must touch the
    // tanks concerned, since listeners may have cached times of the change that failed.
    try {
        commit(batch);
    } catch (const StorageError&) {
        // Nothing of the change was stored: memory goes back to what is on disk, and every view
        // that showed the change shows that again.
        undo();
        announce();
        throw;
    }
}

// Removes the list that readingList() created for a tank that had none. It comes after the other
// steps of an undo on that list, because their own calls of readingList() would create it again.
void AppStore::forgetNewList(const std::string& tankId, bool hadList) {
    if (!hadList) {
        readings_.erase(tankId);
        touchTank(tankId);
    }
}

const Plant& AppStore::savePlant(const Plant& plant) {
    finishLoading();
    auto old = replacedBy(plants_, plant.id);
    const auto oldActive = settings_.activePlantId;
    replaceOrAppend(plants_, plant);
    // The first plant saved becomes the active one. This is why the settings are written in the
    // same batch, and why the undo restores the active id too.
    if (!settings_.activePlantId)
        settings_.activePlantId = plant.id;
    announce();
    commitOrUndo(WriteBatch()
                     .write(std::string(keys::kPlants), recordsJson(plants_))
                     .write(std::string(keys::kSettings), recordJson(settings_)),
                 [&] {
                     undoReplaceOrAppend(plants_, old);
                     settings_.activePlantId = oldActive;
                 });
    // Looked up again to return the stored plant rather than the argument, which may be a
    // temporary. The reference holds until plants_ changes.
    return *findById(plants_, plant.id);
}

void AppStore::saveTank(const Tank& tank) {
    finishLoading();
    auto old = replacedBy(tanks_, tank.id);
    std::optional<std::vector<Reading>> oldList; // a new tank starts a list of its own
    // Asked before readingList() below, which would create the list.
    const bool hadList = readings_.contains(tank.id);
    if (old) {
        tanks_[old->first] = tank;
        touchTank(tank.id);
    } else {
        Tank added = tank;
        const auto siblings = tanksOf(tank.plantId);
        // A new tank goes behind the others of its plant, whatever sortOrder it came with: after
        // 0, 1 and 4 it gets 5. The siblings point into tanks_, so they are used before
        // push_back() may move it.
        added.sortOrder = siblings.empty() ? 0 : siblings.back()->sortOrder + 1;
        tanks_.push_back(std::move(added));
        auto& list = readingList(tank.id);
        // A list already held under this id is set aside for the undo, and the new tank begins
        // with an empty one.
        if (hadList)
            oldList = std::move(list);
        list = {};
    }
    announce();
    commitOrUndo(WriteBatch().write(std::string(keys::kTanks), recordsJson(tanks_)), [&] {
        if (old) {
            tanks_[old->first] = std::move(old->second);
            touchTank(tank.id);
            return;
        }
        tanks_.pop_back();
        if (oldList)
            readingList(tank.id) = std::move(*oldList);
        else
            forgetNewList(tank.id, hadList);
    });
}

void AppStore::deleteTank(const std::string& tankId) {
    finishLoading();
    const std::string id = tankId; // `tankId` may be the stored tank's own
    auto removedTanks = removeWhere(tanks_, [&](const Tank& t) { return t.id == id; });
    std::optional<std::vector<Reading>> removedList;
    if (const auto it = readings_.find(id); it != readings_.end()) {
        // Moved out before the entry is erased, so that the undo can give the tank its list back
        // without having copied it.
        removedList = std::move(it->second);
        readings_.erase(it);
    }
    touchTank(id);
    // The tank goes with all it held: its deleted readings too.
    std::optional<std::vector<Reading>> removedDeleted;
    if (const auto it = deletedReadings_.find(id); it != deletedReadings_.end()) {
        removedDeleted = std::move(it->second);
        deletedReadings_.erase(it);
    }
    auto removedReceipts = removeWhere(receipts_, [&](const Receipt& r) { return r.tankId == id; });
    announce();
    WriteBatch batch;
    batch.write(std::string(keys::kTanks), recordsJson(tanks_));
    // Receipts are written only when some went with the tank. All keys go in one batch, so no
    // receipt is stored for a tank that is gone.
    if (!removedReceipts.empty())
        batch.write(std::string(keys::kReceipts), recordsJson(receipts_));
    batch.remove(keys::readings(id)).remove(keys::versions(id));
    if (removedDeleted)
        batch.remove(keys::deleted(id));
    commitOrUndo(batch, [&] {
        putBack(tanks_, removedTanks);
        touchTank(id);
        // A tank that had no list, or no deleted readings, gets none from the undo either.
        if (removedList)
            readingList(id) = std::move(*removedList);
        if (removedDeleted)
            deletedReadings_[id] = std::move(*removedDeleted);
        putBack(receipts_, removedReceipts);
    });
}

void AppStore::addReading(const Reading& reading) {
    finishLoading();
    // A copy, since `reading` may lie in the list itself and would be moved when push_back() makes
    // the list grow.
    const std::string tankId = reading.tankId;
    const bool hadList = readings_.contains(tankId);
    readingList(tankId).push_back(reading);
    announce();
    commitOrUndo(readingsWrite(tankId), [&] {
        readingList(tankId).pop_back();
        forgetNewList(tankId, hadList);
    });
}

void AppStore::updateReading(const Reading& reading) {
    finishLoading();
    const std::string tankId = reading.tankId;
    const bool hadList = readings_.contains(tankId);
    auto& list = readingList(tankId);
    // A reading that is not in the list is not added: the list stays as it is, though it is
    // announced and written all the same.
    auto old = replacedBy(list, reading.id);
    if (old) {
        Reading updated = reading; // `reading` may be the stored one itself
        // The stored history counts, not the one that the argument brings. A reading changed from
        // A to B and then to C ends as C with the versions A, B.
        updated.versions = old->second.versions;
        // What it replaces becomes its newest version, unless nothing changes at all.
        if (!(updated == old->second)) {
            updated.versions.push_back(versionOf(
                old->second, reading.editedAt.value_or(Clock::now()), reading.editReason, false));
        }
        list[old->first] = std::move(updated);
    }
    announce();
    commitOrUndo(readingsWrite(tankId), [&] {
        if (old)
            readingList(tankId)[old->first] = std::move(old->second);
        forgetNewList(tankId, hadList);
    });
}

void AppStore::deleteReading(const Reading& reading, const std::string& reason) {
    finishLoading();
    const std::string id = reading.id; // `reading` may be one of the list's own elements
    const std::string tankId = reading.tankId;
    const bool hadList = readings_.contains(tankId);
    // Should several readings carry this id, all of them go, and the undo puts each back in its
    // place.
    auto removed = removeWhere(readingList(tankId), [&](const Reading& r) { return r.id == id; });
    // Each goes to the tank's deleted readings, in the state it was deleted in.
    const bool hadDeleted = deletedReadings_.contains(tankId);
    if (!removed.empty()) {
        auto& deleted = deletedReadings_[tankId];
        const DateTime now = Clock::now();
        for (const auto& entry : removed) {
            Reading kept = entry.second;
            // The last version is the reading itself, marked as deleted, with the time and the
            // reason; its earlier versions stay before it.
            kept.versions.push_back(versionOf(entry.second, now, reason, true));
            deleted.push_back(std::move(kept));
        }
    }
    announce();
    WriteBatch batch = readingsWrite(tankId);
    // In the same batch as the shortened list, so that a reading is not stored in both places or
    // in neither.
    if (!removed.empty())
        batch.write(keys::deleted(tankId), deletedText(tankId));
    commitOrUndo(batch, [&] {
        if (!removed.empty()) {
            auto& deleted = deletedReadings_[tankId];
            // The deleted readings were appended at the end, so cutting off as many restores the
            // list. The map entry goes too if this deletion created it.
            deleted.resize(deleted.size() - removed.size());
            if (!hadDeleted)
                deletedReadings_.erase(tankId);
        }
        putBack(readingList(tankId), removed);
        forgetNewList(tankId, hadList);
    });
}

void AppStore::saveReceipt(const Receipt& receipt, const Reading& after, const Reading& before) {
    finishLoading();
    const std::string tankId = receipt.tankId;
    const bool hadList = readings_.contains(tankId);
    auto& list = readingList(tankId);
    // The readings that this replaces or tags: those it appends go with the list's new end.
    const std::size_t oldSize = list.size();
    Removed<Reading> oldReadings;
    for (const std::string* id : {&before.id, &after.id}) {
        // When both ids are the same, the old reading is noted only once.
        const bool seen = std::any_of(oldReadings.begin(), oldReadings.end(),
                                      [&](const auto& entry) { return entry.second.id == *id; });
        if (auto old = replacedBy(list, *id); old && !seen)
            oldReadings.push_back(std::move(*old));
    }
    auto oldReceipt = replacedBy(receipts_, receipt.id);
    // A receipt that moves to another tank changes the tank it leaves too.
    const std::optional<std::string> leftTank = oldReceipt && oldReceipt->second.tankId != tankId
                                                    ? std::optional(oldReceipt->second.tankId)
                                                    : std::nullopt;
    if (leftTank)
        touchTank(*leftTank);

    replaceOrAppend(list, before);
    replaceOrAppend(list, after);
    // A receipt saved again brings its readings as it was given them: what they replaced in
    // the past stays with them all the same.
    for (const auto& [index, old] : oldReadings)
        list[index].versions = old.versions;
    // The before reading keeps a tag it already has: where it is also the after reading of an
    // earlier receipt, it stays tagged as that. The after reading is tagged in any case.
    if (Reading* stored = findById(list, before.id); stored && stored->tag.empty())
        stored->tag = kTagReceiptBefore;
    if (Reading* stored = findById(list, after.id))
        stored->tag = kTagReceiptAfter;
    replaceOrAppend(receipts_, receipt);
    announce();
    commitOrUndo(readingsWrite(tankId).write(std::string(keys::kReceipts), recordsJson(receipts_)),
                 [&] {
                     auto& readings = readingList(tankId);
                     // First the appended readings are cut off, then the replaced ones return to
                     // their places, which all lie below oldSize.
                     readings.resize(oldSize);
                     for (auto& [index, old] : oldReadings)
                         readings[index] = std::move(old);
                     forgetNewList(tankId, hadList);
                     undoReplaceOrAppend(receipts_, oldReceipt);
                     if (leftTank)
                         touchTank(*leftTank);
                 });
}

void AppStore::deleteReceipt(const Receipt& receipt) {
    finishLoading();
    const Receipt removed = receipt; // `receipt` may be the stored one that is erased below
    // Taken out first, so that the search below for receipts that still name a reading sees only
    // the others.
    auto removedReceipts =
        removeWhere(receipts_, [&](const Receipt& r) { return r.id == removed.id; });
    const bool hadList = readings_.contains(removed.tankId);
    auto& list = readingList(removed.tankId);
    std::vector<std::pair<std::size_t, std::string>> clearedTags;
    for (const std::string* readingId : {&removed.before, &removed.after}) {
        Reading* reading = findById(list, *readingId);
        // Passes over a reading that is gone, and one whose tag does not come from a receipt. If
        // both ids are the same, the second turn finds the tag already cleared.
        if (!reading || !reading->tag.starts_with("receipt"))
            continue;
        const bool stillNamed =
            std::any_of(receipts_.begin(), receipts_.end(), [&](const Receipt& r) {
                return r.before == reading->id || r.after == reading->id;
            });
        if (!stillNamed) {
            clearedTags.emplace_back(static_cast<std::size_t>(reading - list.data()),
                                     std::move(reading->tag));
            // A string that was moved from has no defined content, so it is emptied explicitly.
            reading->tag.clear();
        }
    }
    announce();
    commitOrUndo(
        readingsWrite(removed.tankId).write(std::string(keys::kReceipts), recordsJson(receipts_)),
        [&] {
            putBack(receipts_, removedReceipts);
            auto& readings = readingList(removed.tankId);
            // The places still fit, as only tags were changed and the list kept its length.
            for (auto& [index, tag] : clearedTags)
                readings[index].tag = std::move(tag);
            forgetNewList(removed.tankId, hadList);
        });
}

void AppStore::updateSettings(const std::function<void(AppSettings&)>& change) {
    finishLoading();
    // The callback works on the live settings, so the undo needs the complete old state.
    AppSettings old = settings_;
    change(settings_);
    announce();
    commitOrUndo(WriteBatch().write(std::string(keys::kSettings), recordJson(settings_)),
                 [&] { settings_ = std::move(old); });
}

void AppStore::markBackedUp() {
    finishLoading();
    // Makes no backup itself; it restarts the seven days that backupDue() counts, and is stored
    // like any other change of the settings.
    updateSettings([](AppSettings& s) { s.lastBackupAt = Clock::now(); });
}

} // namespace korvane
