// Loading the store: what is read when, and what a failure leaves.

#include "data/json_read.h"
#include "data/keys.h"
#include "data/store.h"
#include "data/tank_texts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

namespace korvane {

// What the load reads after the tanks, in its order: the tanks' readings in force, the
// receipts, the tanks' deleted readings and the time of the safety copy. The first failure
// stops it; what was read before it is kept.
struct AppStore::StoredRest {
    std::vector<std::pair<std::string, std::vector<Reading>>> readings;
    std::vector<Receipt> receipts;
    std::map<std::string, std::vector<Reading>> deletedReadings;
    std::optional<DateTime> lastRestoreAt;
    std::exception_ptr error;
};

struct AppStore::BackgroundLoad {
    StoredRest rest;
    std::mutex mutex;
    std::condition_variable changed;
    // Under the mutex: the reading may begin; the store is closing; a tank's stored readings
    // hold one; the load has ended.
    bool started = false;
    bool closing = false;
    bool someReading = false;
    bool ended = false;
    std::jthread thread; // last, so that it is joined before the rest goes

    // A load that never started is woken to end. Not a wait on the stop token: that wait, with
    // MinGW's runtime, now and then slept through the stop and the store never closed.
    ~BackgroundLoad() {
        thread.request_stop();
        note(&BackgroundLoad::closing);
    }

    void note(bool BackgroundLoad::*what) {
        {
            const std::lock_guard lock(mutex);
            this->*what = true;
        }
        changed.notify_all();
    }

    // Waits until the reading may begin; false when the store closes first.
    bool waitForStart() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return started || closing; });
        return !closing;
    }

    bool hasEnded() {
        const std::lock_guard lock(mutex);
        return ended;
    }

    // Whether a tank holds a reading, once one does or the load has ended.
    bool waitForSomeReading() {
        note(&BackgroundLoad::started);
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return someReading || ended; });
        return someReading;
    }
};

namespace {

// The threads that parse the tanks' readings: the machine's, up to four; in the background, one
// fewer, so that the thread that builds and paints the window keeps a processor of its own.
unsigned loadThreads(bool inBackground) {
    const unsigned machine = std::thread::hardware_concurrency();
    return std::clamp(inBackground && machine > 1 ? machine - 1 : machine, 1u, 4u);
}

// Reads one key and decodes it with `build`; nothing when the key holds nothing. A failure names
// the key, so the user can be told what could not be read.
template <class Build>
void loadKey(StorageBackend& backend, simdjson::dom::parser& parser, const std::string& key,
             Build&& build) {
    const auto text = backend.read(key);
    if (!text)
        return;
    try {
        build(json::parse(parser, *text));
    } catch (const DataError& error) {
        throw DataError(key + ": " + error.what());
    }
}

} // namespace

AppStore::AppStore(std::unique_ptr<StorageBackend> backend) : backend_(std::move(backend)) {}

AppStore::~AppStore() = default; // a load still running is stopped and waited for first

std::unique_ptr<AppStore> AppStore::open(std::unique_ptr<StorageBackend> backend) {
    std::unique_ptr<AppStore> store(new AppStore(std::move(backend)));
    store->loadAll(false);
    return store;
}

std::unique_ptr<AppStore> AppStore::openInBackground(std::unique_ptr<StorageBackend> backend) {
    std::unique_ptr<AppStore> store(new AppStore(std::move(backend)));
    store->loadAll(true);
    return store;
}

// Reads every collection in a fixed order. The first failure stops the load: what was read
// before it stays, a collection that failed midway adds nothing, the rest keeps its start value.
// Since later saves replace whole collections, a copy of everything stored is kept before any
// of them can overwrite what was never read.
void AppStore::loadAll(bool inBackground) {
    simdjson::dom::parser parser;
    try {
        loadKey(*backend_, parser, std::string(keys::kSettings),
                [&](json::Element root) { settings_ = AppSettings::fromJson(root); });
        loadKey(*backend_, parser, std::string(keys::kPlants),
                [&](json::Element root) { plants_ = json::records<Plant>(root, keys::kPlants); });
        loadKey(*backend_, parser, std::string(keys::kTanks),
                [&](json::Element root) { tanks_ = json::records<Tank>(root, keys::kTanks); });
    } catch (const std::exception& error) {
        noteLoadProblem(error);
        return;
    }
    std::vector<std::string> tankIds;
    for (const auto& tank : tanks_)
        tankIds.push_back(tank.id);
    if (!inBackground) {
        adoptRest(readRest(*backend_, tankIds, loadThreads(false), {}, {}));
        return;
    }
    readsInBackground_ = true;
    background_ = std::make_unique<BackgroundLoad>();
    background_->thread = std::jthread(
        [this, tankIds = std::move(tankIds), load = background_.get()](std::stop_token stop) {
            if (load->waitForStart())
                load->rest = readRest(*backend_, tankIds, loadThreads(true), stop,
                                      [load] { load->note(&BackgroundLoad::someReading); });
            load->note(&BackgroundLoad::ended);
        });
}

AppStore::StoredRest AppStore::readRest(StorageBackend& backend,
                                        const std::vector<std::string>& tankIds, unsigned threads,
                                        std::stop_token stop,
                                        const std::function<void()>& onSomeReading) {
    StoredRest rest;
    simdjson::dom::parser parser;
    try {
        auto loaded = loadTankReadings(backend, tankIds, threads, stop, onSomeReading);
        for (std::size_t i = 0; i < tankIds.size(); ++i) {
            if (loaded[i].error)
                std::rethrow_exception(loaded[i].error);
            rest.readings.emplace_back(tankIds[i], std::move(loaded[i].readings));
        }
        if (stop.stop_requested())
            return rest;
        loadKey(backend, parser, std::string(keys::kReceipts), [&](json::Element root) {
            rest.receipts = json::records<Receipt>(root, keys::kReceipts);
        });
        // After everything in use: damage here leaves the stock and the receipts whole.
        for (const auto& tankId : tankIds) {
            const std::string key = keys::deleted(tankId);
            loadKey(backend, parser, key, [&](json::Element root) {
                if (auto list = json::records<Reading>(root, key); !list.empty())
                    rest.deletedReadings[tankId] = std::move(list);
            });
        }
        if (const auto text = backend.read(std::string(keys::kSafety))) {
            try {
                rest.lastRestoreAt = BackupInfo::parse(*text).created;
            } catch (const std::exception& error) {
                throw DataError(std::string(keys::kSafety) + ": " + error.what());
            }
        }
    } catch (...) {
        rest.error = std::current_exception();
    }
    return rest;
}

void AppStore::adoptRest(StoredRest rest) {
    for (auto& [tankId, list] : rest.readings)
        readings_[tankId] = std::move(list);
    receipts_ = std::move(rest.receipts);
    deletedReadings_ = std::move(rest.deletedReadings);
    lastRestoreAt_ = rest.lastRestoreAt;
    if (!rest.error)
        return;
    try {
        std::rethrow_exception(rest.error);
    } catch (const std::exception& error) {
        noteLoadProblem(error);
    }
}

void AppStore::noteLoadProblem(const std::exception& error) {
    diagnosticLogSeam()(std::string("Korvane: could not read saved data: ") + error.what());
    LoadProblem problem{error.what(), {}};
    try {
        problem.copyLocation = backend_->preserveCopy();
    } catch (const std::exception&) {
        // Without a copy, saving would overwrite data that was never read: keep the changes of
        // this run in memory only.
        writesBlocked_ = true;
    }
    loadProblem_ = std::move(problem);
}

void AppStore::startReading() const {
    if (background_)
        background_->note(&BackgroundLoad::started);
}

bool AppStore::loadFinished() const {
    return !background_ || background_->hasEnded();
}

bool AppStore::holdsReadings() const {
    if (background_ && background_->waitForSomeReading())
        return true;
    finishLoading();
    return readingCount() > 0;
}

void AppStore::finishLoading() const {
    if (!background_)
        return;
    startReading();
    background_->thread.join();
    StoredRest rest = std::move(background_->rest);
    background_.reset();
    // The store is never made const: its queries only wait here for what they read.
    const_cast<AppStore*>(this)->adoptRest(std::move(rest));
}

} // namespace korvane
