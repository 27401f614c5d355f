#pragma once

#include "data/backup.h"
#include "data/evaluation.h"
#include "data/models.h"
#include "data/reading_times.h"
#include "data/seam.h"
#include "data/storage.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace korvane {

// What went wrong when the saved data was read at start, and where the untouched copy of it
// was kept before anything could overwrite it (now, or at an earlier start that met the same
// data).
struct LoadProblem {
    std::string error;
    std::string copyLocation; // empty when no copy could be made; then nothing is written
};

// The single owner of all data while the program runs. Every change follows one order: change
// memory, announce once to the listeners, then write the affected keys as one transaction. When
// that write fails (StorageError), memory goes back to exactly what it held before the change,
// the listeners hear once more, and the error goes on to the caller: what memory holds is always
// what is stored. Restores and undos write first instead and change memory only once everything
// is stored (see Backups).
//
// Lists and lookups hand out pointers to the records the store holds; they stay valid until the
// next change. To change a record, copy it, set its fields and pass it to the operation.
class AppStore {
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;

    // Creates the store over the backend and loads everything stored.
    static std::unique_ptr<AppStore> open(std::unique_ptr<StorageBackend> backend);
    // The same, but only the settings, the plants and the tanks are read before it returns; the
    // readings, the receipts and the deleted readings are left to other threads (on a large
    // site, most of a second of work), so that a first page that needs none of them shows at
    // once. They read from the first call of startReading() or of anything that needs them. Any
    // query or change that needs them waits until they are all in, and sees them complete, as
    // after open(); so does loadProblem(). Closing the store stops the reading.
    static std::unique_ptr<AppStore> openInBackground(std::unique_ptr<StorageBackend> backend);
    // Lets the reading that openInBackground left begin; nothing otherwise.
    void startReading() const;
    ~AppStore();
    AppStore(const AppStore&) = delete;
    AppStore& operator=(const AppStore&) = delete;

    // Whether openInBackground left part of the load to other threads.
    bool readsInBackground() const { return readsInBackground_; }
    // Whether everything stored is read (without waiting), and taking it in (waiting for it).
    bool loadFinished() const;
    void finishLoading() const;

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // Queries.
    const AppSettings& settings() const { return settings_; }
    const std::vector<Plant>& plants() const { return plants_; }
    const std::vector<Tank>& tanks() const { return tanks_; }
    const std::vector<Receipt>& receipts() const {
        finishLoading();
        return receipts_;
    }
    const std::optional<DateTime>& lastRestoreAt() const {
        finishLoading();
        return lastRestoreAt_;
    }
    const std::optional<LoadProblem>& loadProblem() const {
        finishLoading();
        return loadProblem_;
    }
    bool persistent() const { return backend_->persistent(); }
    // Why no change can be saved in this run (the disk is full, the data folder is read-only),
    // or empty. The saved data is shown, and every change is refused with this reason.
    std::string readOnlyReason() const { return backend_->readOnlyReason(); }

    const Plant* activePlant() const;
    std::vector<const Tank*> activeTanks() const;
    // Sorted by sortOrder, then name in character-code order.
    std::vector<const Tank*> tanksOf(const std::string& plantId) const;
    const Tank* tankById(const std::string& id) const;
    // Newest first.
    std::vector<const Reading*> readingsOf(const std::string& tankId) const;
    // The same readings as they are held, in the order entered, not sorted: for code that
    // walks all of them once and needs no order (or sorts only what it keeps).
    std::span<const Reading> readingsAsEntered(const std::string& tankId) const;
    // The reading with the latest time not after `at` (any time when absent); of equal times
    // the one entered first.
    const Reading* latestReading(const std::string& tankId,
                                 std::optional<DateTime> at = std::nullopt) const;
    // The tank's readings in time order (see ReadingTimes), over readingsAsEntered; kept until
    // the tank's readings change.
    const ReadingTimes& readingTimes(const std::string& tankId) const;
    const Reading* readingById(const std::string& tankId, const std::string& id) const;
    // The tank's deleted readings, in the order they were deleted; each ends its versions with
    // the state it was deleted in.
    std::span<const Reading> deletedReadingsOf(const std::string& tankId) const;
    // A number that changes whenever the tank's record, its readings or its receipts change
    // (a change taken back after a failed write too), so that figures worked out from them can
    // be kept until then. A restore or an undo changes every tank's.
    std::uint64_t tankRevision(const std::string& tankId) const;
    const Receipt* receiptOfReading(const Reading& reading) const;
    const Receipt* receiptById(const std::string& id) const;
    std::optional<ReceiptResult> receiptResult(const Receipt& receipt) const;
    // Absent, like receiptResult, when the tank or a reading is gone.
    std::optional<ReceiptTolerance> receiptTolerance(const Receipt& receipt) const;
    // The active plant's receipts, newest first by the time of their after reading.
    std::vector<const Receipt*> activeReceipts() const;
    std::string suggestFormNo(ReceiptKind kind) const;
    std::size_t readingCount() const;
    bool hasData() const;
    PlantStock stockOn(const DateTime& date) const;
    bool backupDue() const;
    // Whether any tank has a reading: while the load runs in the background, known as soon as
    // one tank's stored readings are read, without waiting for the rest.
    bool holdsReadings() const;

    // Changes.
    const Plant& savePlant(const Plant& plant);
    void saveTank(const Tank& tank);
    void deleteTank(const std::string& id);
    void addReading(const Reading& reading);
    // A correction: the stored reading with the same id becomes the newest of its versions,
    // replaced at `reading.editedAt` (now, without one) for `reading.editReason`. The versions
    // that `reading` carries are not used: the stored ones are kept.
    void updateReading(const Reading& reading);
    // The reading leaves its tank's readings for the tank's deleted readings, its state kept as
    // a version marked deleted, now, for `reason`.
    void deleteReading(const Reading& reading, const std::string& reason = {});
    void saveReceipt(const Receipt& receipt, const Reading& after, const Reading& before);
    void deleteReceipt(const Receipt& receipt);
    void updateSettings(const std::function<void(AppSettings&)>& change);
    void markBackedUp();

    // Backups.
    // Only reads the store: like a restore's first step (below), it may run on another thread
    // while no change reaches the store; on a large site it builds tens of megabytes.
    std::string exportBackup() const;

    // What a restore or an undo puts in place of all data: the memory it leaves and the one
    // transaction that stores it, with the safety copy of what it replaces (restore) or the
    // removal of that copy (undo).
    struct Replacement {
        AppSettings settings;
        std::vector<Plant> plants;
        std::vector<Tank> tanks;
        std::map<std::string, std::vector<Reading>> readings;        // one entry for every tank
        std::map<std::string, std::vector<Reading>> deletedReadings; // tanks that have some
        std::vector<Receipt> receipts;
        std::optional<DateTime> lastRestoreAt;
        WriteBatch batch;
    };

    // A restore or an undo comes in three steps, so that the long ones can run on a worker
    // thread while the window goes on painting (on a large site each handles tens of megabytes):
    //  1. prepareRestore / prepareUndo build the replacement from memory (and, for an undo, the
    //     stored safety copy) and change nothing;
    //  2. commitReplacement writes its transaction; a StorageError leaves memory and disk as they
    //     were;
    //  3. adopt puts its memory in place and announces it, on the thread that uses the store.
    //     The replacement then holds the memory it replaced.
    // Steps 1 and 2 may run on another thread, provided that the load has been taken in first
    // (finishLoading, on the store's own thread) and no change reaches the store until they end;
    // queries may go on (they only read what the steps read, and the steps leave the
    // queries' caches alone). The desktop program runs them under its progress veil, which takes
    // every click and key, and none of its timers or notifiers changes the store.
    Replacement prepareRestore(BackupInfo info) const;
    // Nothing when there is no restore to undo.
    std::optional<Replacement> prepareUndo() const;
    void commitReplacement(const Replacement& replacement);
    void adopt(Replacement& replacement);

    // The three steps in one call, on this thread.
    void restoreBackup(const BackupInfo& info);
    void undoRestore();

private:
    struct StoredRest;
    struct BackgroundLoad;

    explicit AppStore(std::unique_ptr<StorageBackend> backend);
    void loadAll(bool inBackground);
    // `onSomeReading` hears when a tank's stored readings hold one (before they are parsed).
    static StoredRest readRest(StorageBackend& backend, const std::vector<std::string>& tankIds,
                               unsigned threads, std::stop_token stop,
                               const std::function<void()>& onSomeReading);
    void adoptRest(StoredRest rest);
    void noteLoadProblem(const std::exception& error);
    void announce();
    // Raises StorageError while nothing may be written (see loadAll).
    void refuseBlockedWrites() const;
    void commit(const WriteBatch& batch);
    // commit, and on a StorageError `undo` (which puts memory back as it was before the change),
    // a second announcement and the error again.
    template <class Undo>
    void commitOrUndo(const WriteBatch& batch, Undo&& undo);
    // Drops the reading list of a tank that had none before a change made one.
    void forgetNewList(const std::string& tankId, bool hadList);
    Replacement replacementBy(BackupInfo info) const;
    std::string backupDocument(const DateTime& created) const;
    // The writes that store the tank's readings in force as memory holds them.
    WriteBatch readingsWrite(const std::string& tankId) const;
    std::string deletedText(const std::string& tankId) const;
    // A tank's reading list for changing; forgets the tank's cached reading times.
    std::vector<Reading>& readingList(const std::string& tankId);
    // Counts a change of the tank (see tankRevision) and forgets its cached reading times.
    void touchTank(const std::string& tankId);

    std::unique_ptr<StorageBackend> backend_;
    AppSettings settings_;
    std::vector<Plant> plants_;
    std::vector<Tank> tanks_;
    std::map<std::string, std::vector<Reading>> readings_;
    // Each tank's reading times, built on first use and dropped whenever the tank's list
    // changes.
    mutable std::map<std::string, ReadingTimes> readingTimes_;
    // Only tanks that have deleted readings have an entry (and a stored key).
    std::map<std::string, std::vector<Reading>> deletedReadings_;
    std::vector<Receipt> receipts_;
    // The tanks changed since the last replacement of all data, with their revisions; every
    // other tank's is allTanksRevision_. Revisions only grow.
    std::map<std::string, std::uint64_t> tankRevisions_;
    std::uint64_t allTanksRevision_ = 0;
    std::uint64_t lastRevision_ = 0;
    std::optional<DateTime> lastRestoreAt_;
    std::optional<LoadProblem> loadProblem_;
    bool writesBlocked_ = false;

    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId nextListenerId_ = 1;

    bool readsInBackground_ = false;
    // The load's part still on other threads, if any: declared after the backend, which it
    // reads, so that it is stopped and waited for before the backend closes.
    mutable std::unique_ptr<BackgroundLoad> background_;
};

// Where the one diagnostic line of the data layer goes (standard error unless replaced).
Seam<void(const std::string& line)>& diagnosticLogSeam();

} // namespace korvane
