#pragma once

#include "data/models.h"
#include "data/storage.h"

#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace simdjson::dom {
class element;
}

namespace korvane {

// A tank's readings in force are stored as two texts: the readings without their earlier
// versions (keys::readings), and the versions of the readings that have some (keys::versions).
// A correction then rewrites the long readings text at the length it had whenever the corrected
// figures keep their length, which SQLite overwrites in place page by page, and adds its version
// to a text that holds only the corrected readings. A data folder written when the versions
// were kept inline reads the same: the versions key, once written, takes their place.

// The writes that store `readings` as the tank's readings in force: both texts, or the readings
// and the removal of a versions text that no reading needs any more.
void writeTankReadings(WriteBatch& batch, std::string_view tankId,
                       std::span<const Reading> readings);

// The readings text: a JSON array of the readings without "versions".
std::string readingsInForceText(std::span<const Reading> readings);
// The versions text: a JSON array of {"id", "versions"} for each reading that has versions, in
// the readings' order; nothing when none has any.
std::optional<std::string> versionsText(std::span<const Reading> readings);
// Gives each reading that the versions text names its versions; a reading it does not name
// keeps its own. Raises DataError when the text is not a versions text.
void attachVersions(std::vector<Reading>& readings, const simdjson::dom::element& versions);

// The readings of a readings text in exactly the form readingsInForceText writes, read without
// building a JSON document; nothing when the text departs from that form in any way (spacing,
// key order, an escape or a null where the store writes none, a number beyond 18 digits, ...).
// The general reader then reads it, to the same readings or with its errors.
std::optional<std::vector<Reading>> readWrittenReadings(std::string_view text);

// What loading one tank's readings in force gave: its readings, or the error that stopped it,
// which names the key that could not be read.
struct TankReadingsLoad {
    std::vector<Reading> readings;
    std::exception_ptr error;
};

// Reads and parses the readings in force of every tank in `tankIds` (both texts of each), the
// tanks shared out among up to `threads` threads: a large site's tanks are tens of independent
// megabytes of JSON. The results come in the order of `tankIds`. The backend is read by one
// thread at a time; each tank's texts are let go as soon as they are parsed.
// Once `stop` is requested, no further tank is begun: the results are then incomplete.
// `onSomeReading`, when given, hears (on any of the threads) each time a tank's stored readings
// turn out to hold a reading, before they are parsed.
std::vector<TankReadingsLoad> loadTankReadings(StorageBackend& backend,
                                               std::span<const std::string> tankIds,
                                               unsigned threads, std::stop_token stop = {},
                                               const std::function<void()>& onSomeReading = {});

} // namespace korvane
