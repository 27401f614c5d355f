/*
 * Turns a tank's readings into their two stored texts and back. Writing puts both changes into one
 * batch. Loading hands the tanks out through a shared counter: a thread reads a tank's texts under
 * one lock, parses them outside it, strict reader first and general reader second, then joins the
 * versions to their readings by id. Each tank's outcome lands in its own slot, so one damaged tank
 * does not stop the others.
 */
#include "data/tank_texts.h"

#include "data/json.h"
#include "data/json_read.h"
#include "data/keys.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace korvane {

void writeTankReadings(WriteBatch& batch, std::string_view tankId,
                       std::span<const Reading> readings) {
    batch.write(keys::readings(tankId), readingsInForceText(readings));
    // Without the removal, a versions text left from an earlier save would be attached to the
    // readings again at the next load.
    if (auto versions = versionsText(readings))
        batch.write(keys::versions(tankId), std::move(*versions));
    else
        batch.remove(keys::versions(tankId));
}

std::string readingsInForceText(std::span<const Reading> readings) {
    JsonWriter out;
    out.beginArray();
    for (const Reading& reading : readings)
        reading.toJsonWithoutVersions(out);
    out.endArray();
    return out.take();
}

std::optional<std::string> versionsText(std::span<const Reading> readings) {
    JsonWriter out;
    out.beginArray();
    bool any = false;
    for (const Reading& reading : readings) {
        if (reading.versions.empty())
            continue;
        any = true;
        out.beginObject();
        out.key(JsonKey("id")).value(reading.id);
        out.key(JsonKey("versions")).beginArray();
        for (const ReadingVersion& version : reading.versions.all())
            version.toJson(out);
        out.endArray();
        out.endObject();
    }
    out.endArray();
    if (!any)
        return std::nullopt;
    return out.take();
}

void attachVersions(std::vector<Reading>& readings, const simdjson::dom::element& versions) {
    constexpr std::string_view kRecord = "ReadingVersions";
    // The entries come in the readings' order: each is found by walking on from the last one
    // found, round to the start at most once, so that a large tank costs one pass.
    std::size_t next = 0;
    // Entries for b and d among readings a, b, c, d: b is found at step 1 and sets `next` to 2, d
    // is found one step further and wraps `next` to 0. An id not found costs a full round and
    // leaves `next` alone. With no readings the loop does not run, so the remainder by zero is not
    // reached.
    auto find = [&](std::string_view id) -> Reading* {
        for (std::size_t step = 0; step < readings.size(); ++step) {
            Reading& reading = readings[(next + step) % readings.size()];
            if (reading.id == id) {
                next = (next + step + 1) % readings.size();
                return &reading;
            }
        }
        return nullptr;
    };
    for (const json::Element item : json::array(versions, {kRecord, {}})) {
        const json::Object entry = json::object(item, {kRecord, {}});
        const auto id = json::find(entry, "id");
        const auto list = json::find(entry, "versions");
        if (!id || !list)
            json::fail({kRecord, {}}, "expected \"id\" and \"versions\"");
        // Built in full, then assigned: it replaces versions the reading already carried instead
        // of adding to them.
        ReadingVersions kept;
        for (const json::Element version : json::array(*list, {kRecord, "versions"}))
            kept.push_back(ReadingVersion::fromJson(version));
        // Both texts are written in one transaction: an id that no reading has is passed over.
        if (Reading* reading = find(json::text(*id, {kRecord, "id"})))
            reading->versions = std::move(kept);
    }
}

std::vector<TankReadingsLoad> loadTankReadings(StorageBackend& backend,
                                               std::span<const std::string> tankIds,
                                               unsigned threads, std::stop_token stop,
                                               const std::function<void()>& onSomeReading) {
    // Sized before any thread starts: each index is handled by one thread, which writes only that
    // slot, so the results need no lock.
    std::vector<TankReadingsLoad> results(tankIds.size());
    std::mutex reading;
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        simdjson::dom::parser parser;
        // The counter gives each index out once, whichever thread asks. A stop is noticed only
        // between tanks: a tank already being parsed is finished, and an index taken after the
        // stop keeps an empty slot.
        for (std::size_t i = next++; i < tankIds.size() && !stop.stop_requested(); i = next++) {
            const std::string keys[] = {keys::readings(tankIds[i]), keys::versions(tankIds[i])};
            // Follows the text being parsed, so that the error below names the right one of the
            // two keys.
            const std::string* key = keys;
            try {
                std::optional<std::string> readingsText;
                std::optional<std::string> versions;
                {
                    const std::lock_guard lock(reading);
                    readingsText = backend.read(keys[0]);
                    if (readingsText)
                        versions = backend.read(keys[1]);
                }
                // A tank never saved is no failure: its slot stays without readings and without an
                // error.
                if (!readingsText)
                    continue;
                // A tank without readings is stored as an array with no brace in it, so looking
                // for one answers the question before the slow parse.
                if (onSomeReading && readingsText->find('{') != std::string::npos)
                    onSomeReading();
                auto written = readWrittenReadings(*readingsText);
                auto list =
                    written ? std::move(*written)
                            : json::records<Reading>(json::parse(parser, *readingsText), keys[0]);
                readingsText.reset();
                if (versions) {
                    key = &keys[1];
                    attachVersions(list, json::parse(parser, *versions));
                }
                // Set only once both texts are parsed: a damaged versions text leaves the error
                // and no readings, not readings stripped of their versions.
                results[i].readings = std::move(list);
            } catch (const DataError& error) {
                results[i].error = std::make_exception_ptr(DataError(*key + ": " + error.what()));
            } catch (...) {
                // Nothing may escape here: an exception leaving a thread's function ends the
                // program.
                results[i].error = std::current_exception();
            }
        }
    };
    std::vector<std::jthread> helpers;
    // The calling thread is one of the workers: 4 threads and 2 tanks give one helper. Without
    // tanks there is no helper and work() returns at once.
    const std::size_t workers = std::min<std::size_t>(std::max(threads, 1u), tankIds.size());
    for (std::size_t i = 1; i < workers; ++i)
        helpers.emplace_back(work);
    work();
    // The helpers write into `results`, so they must be done before it is handed back.
    helpers.clear(); // joins them
    return results;
}

} // namespace korvane
