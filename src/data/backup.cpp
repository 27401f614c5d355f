#include "data/backup.h"

#include "data/json_read.h"
#include "data/json_scan.h"
#include "data/keys.h"
#include "data/store.h"
#include "data/tank_texts.h"
#include "data/version.h"
#include "engine/text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace korvane {

namespace {

const char* const kNotABackup = "This is not a Korvane Pro backup file.";
const char* const kNewerVersion =
    "This backup was made by a newer version of Korvane Pro. Update the app, then restore it.";
const char* const kDamaged = "The backup file is damaged or incomplete, so it cannot be restored.";

// Whether the text names the backup format, in whichever encoding: with its zero bytes left
// out, UTF-16 and UTF-32 text of ASCII characters reads as ASCII.
bool namesBackupFormat(std::string_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (const char c : text) {
        if (c != '\0')
            narrow += c;
    }
    return narrow.find(kBackupFormat) != std::string::npos;
}

bool isUtf8(std::string_view text) {
    while (!text.empty()) {
        const std::optional<Utf8Char> c = decodeUtf8(text, Malformed::refuse);
        if (!c)
            return false;
        text.remove_prefix(c->length);
    }
    return true;
}

// Why a text that does not decode as JSON cannot be restored, as far as its bytes tell: what is
// a backup by its format name but saved in another encoding, or holding a number beyond any
// double (which no reader can hold), says so. Anything else is not a backup.
std::string undecodableMessage(std::string_view text) {
    if (!namesBackupFormat(text))
        return kNotABackup;
    std::string encoding;
    if (const std::optional<std::string_view> wide = wideEncodingOf(text))
        encoding = *wide == "UTF-16" ? "UTF-16 (\"Unicode\" in Notepad)" : std::string(*wide);
    else if (!isUtf8(text))
        encoding = "Latin-1 (\"ANSI\" in Notepad)";
    if (!encoding.empty())
        return "This backup file is not UTF-8 text: it looks like " + encoding +
               ". Save it as UTF-8, then restore it.";
    if (const std::optional<std::string_view> number = json::numberBeyondDoubles(text))
        return "This backup file holds a number too large to be read, " + quotedExcerpt(*number) +
               ", so it cannot be restored.";
    return kNotABackup;
}

// A member that is missing or null counts as absent.
bool member(const json::Object& object, std::string_view name, json::Element& out) {
    const auto found = json::find(object, name);
    if (!found || found->is_null())
        return false;
    out = *found;
    return true;
}

// The member as an object; a missing or null member reads as an empty one.
json::Element objectOrEmpty(const json::Object& parent, std::string_view name,
                            simdjson::dom::parser& emptyParser) {
    json::Element value;
    if (!member(parent, name, value))
        return json::parse(emptyParser, std::string_view("{}"));
    if (!value.is_object())
        throw DataError(std::string(name) + ": expected an object");
    return value;
}

template <class Record>
std::vector<Record> recordsOrEmpty(const json::Object& parent, std::string_view name) {
    json::Element value;
    if (!member(parent, name, value))
        return {};
    return json::records<Record>(value, name);
}

// The backup version as a whole number: absent is 0, a fraction is dropped.
double versionOf(const json::Object& root) {
    json::Element value;
    if (!member(root, "version", value))
        return 0;
    double number = 0;
    if (value.is_int64())
        number = static_cast<double>(value.get_int64().value());
    else if (value.is_uint64())
        number = static_cast<double>(value.get_uint64().value());
    else if (value.get_double().get(number))
        throw DataError("\"version\" of the backup is not a number");
    return std::trunc(number);
}

} // namespace

std::size_t BackupInfo::readingCount() const {
    std::size_t count = 0;
    for (const auto& [id, list] : readings)
        count += list.size();
    return count;
}

namespace {

// One reading list of a backup, read on its own: its records, or why they could not be built.
struct ReadingPiece {
    std::string_view tankId;
    std::vector<Reading> readings;
    std::string error; // a damaged list; reported only if a tank of the backup owns it
};

// A backup is mostly its reading lists. Parsing the document whole makes the JSON parser hold
// an index of every value of it at once (several times the size of the text); reading each
// list on its own with one parser, and the rest of the document with the lists left out, keeps
// that to the size of the largest list. Gives false when the document does not have the usual
// shape; it is then read whole.
bool splitReadings(std::string_view text, std::string& skeleton,
                   std::vector<ReadingPiece>& pieces) {
    const auto members = membersAt(text, {"data", "readings"});
    if (!members || members->empty())
        return false;
    skeleton.reserve(text.size() / 8);
    const char* copied = text.data();
    for (const auto& member : *members) {
        skeleton.append(copied, member.value.data());
        skeleton += "[]";
        copied = member.value.data() + member.value.size();
    }
    skeleton.append(copied, text.data() + text.size());

    simdjson::dom::parser parser;
    for (const auto& member : *members) {
        // Invalid JSON anywhere makes the whole text undecodable.
        const json::Element list = json::parse(parser, member.value);
        ReadingPiece piece{member.key, {}, {}};
        if (!list.is_null()) {
            try {
                piece.readings = json::records<Reading>(list, member.key);
            } catch (const std::exception& error) {
                piece.error = error.what();
            }
        }
        pieces.push_back(std::move(piece));
    }
    return true;
}

} // namespace

BackupInfo BackupInfo::parse(std::string_view text) {
    // The piecewise reading below looks for the document's first brace.
    text = withoutUtf8Mark(text);
    std::string skeleton;
    std::vector<ReadingPiece> pieces;
    bool split = false;
    try {
        split = splitReadings(text, skeleton, pieces);
    } catch (const DataError&) {
        throw BackupFormatError(undecodableMessage(text));
    }

    simdjson::dom::parser parser;
    json::Element rootValue;
    try {
        rootValue = split ? json::parse(parser, skeleton) : json::parse(parser, text);
    } catch (const DataError&) {
        throw BackupFormatError(undecodableMessage(text));
    }
    json::Object root;
    std::string_view format;
    json::Element formatValue;
    if (rootValue.get_object().get(root) || !member(root, "format", formatValue) ||
        formatValue.get_string().get(format) || format != kBackupFormat)
        throw BackupFormatError(kNotABackup);

    if (versionOf(root) > kBackupVersion)
        throw BackupFormatError(kNewerVersion);

    try {
        BackupInfo info;
        json::Element dataValue;
        json::Object data;
        if (!member(root, "data", dataValue) || dataValue.get_object().get(data))
            throw DataError("\"data\" is not an object");

        info.tanks = recordsOrEmpty<Tank>(data, "tanks");
        simdjson::dom::parser emptyParser;
        const json::Object readings =
            objectOrEmpty(data, "readings", emptyParser).get_object().value();

        json::Element created;
        std::string_view createdText;
        if (member(root, "created", created) && !created.get_string().get(createdText))
            info.created = DateTime::parseIso(createdText);

        json::Element app;
        if (member(root, "app", app) && !app.is_string())
            throw DataError("\"app\" is not a text");

        simdjson::dom::parser settingsParser;
        info.settings = AppSettings::fromJson(objectOrEmpty(data, "settings", settingsParser));
        info.plants = recordsOrEmpty<Plant>(data, "plants");
        // Tanks and lists are paired through one index of the lists by id: searching every list
        // for every tank grows with the square of their number (half a minute for 128,000 tank
        // ids). The last list under an id counts, as JSON readers commonly take a repeated key.
        std::unordered_map<std::string_view, ReadingPiece*> pieceOf;
        std::unordered_map<std::string_view, json::Element> listOf;
        if (split) {
            pieceOf.reserve(pieces.size());
            for (ReadingPiece& piece : pieces)
                pieceOf[piece.tankId] = &piece;
        } else {
            listOf.reserve(readings.size());
            for (const auto field : readings)
                listOf[field.key] = field.value;
        }
        for (const auto& tank : info.tanks) {
            if (info.readings.contains(tank.id))
                continue; // a repeated tank id shares the list
            std::vector<Reading>& list = info.readings[tank.id];
            if (!split) {
                const auto found = listOf.find(tank.id);
                if (found != listOf.end() && !found->second.is_null())
                    list = json::records<Reading>(found->second, tank.id);
                continue;
            }
            const auto found = pieceOf.find(tank.id);
            if (found == pieceOf.end())
                continue;
            if (!found->second->error.empty())
                throw DataError(found->second->error);
            list = std::move(found->second->readings);
        }
        info.receipts = recordsOrEmpty<Receipt>(data, "receipts");
        // Like the reading lists: one per tank of the backup, any others passed over.
        simdjson::dom::parser deletedParser;
        const json::Object deleted =
            objectOrEmpty(data, "deletedReadings", deletedParser).get_object().value();
        if (deleted.size() > 0) {
            for (const auto& tank : info.tanks) {
                json::Element list;
                if (info.deletedReadings.contains(tank.id) || !member(deleted, tank.id, list))
                    continue;
                if (auto records = json::records<Reading>(list, tank.id); !records.empty())
                    info.deletedReadings[tank.id] = std::move(records);
            }
        }
        return info;
    } catch (const std::exception&) {
        throw BackupFormatError(kDamaged);
    }
}

std::string AppStore::backupDocument(const DateTime& created) const {
    JsonWriter out;
    // Room for the usual size of a reading in one go; the rest grows as needed.
    out.reserve(readingCount() * 240 + (tanks_.size() + receipts_.size()) * 1024 + 65536);
    out.beginObject();
    out.key("format").value(kBackupFormat);
    out.key("version").value(kBackupVersion);
    out.key("app").value(kVersion);
    out.key("created").value(created.toIso());
    out.key("data").beginObject();
    out.key("settings");
    settings_.toJson(out);
    out.key("plants");
    writeRecords(out, plants_);
    out.key("tanks");
    writeRecords(out, tanks_);
    out.key("readings").beginObject();
    for (const auto& tank : tanks_) {
        out.key(tank.id);
        const auto it = readings_.find(tank.id);
        writeRecords(out, it == readings_.end() ? std::vector<Reading>{} : it->second);
    }
    out.endObject();
    out.key("receipts");
    writeRecords(out, receipts_);
    // Only when there are some, so that a site without deletions has the same document as ever.
    if (std::any_of(tanks_.begin(), tanks_.end(),
                    [&](const Tank& tank) { return deletedReadings_.contains(tank.id); })) {
        out.key("deletedReadings").beginObject();
        for (const auto& tank : tanks_) {
            if (const auto it = deletedReadings_.find(tank.id); it != deletedReadings_.end()) {
                out.key(tank.id);
                writeRecords(out, it->second);
            }
        }
        out.endObject();
    }
    out.endObject();
    out.endObject();
    return out.take();
}

std::string AppStore::exportBackup() const {
    finishLoading();
    return backupDocument(Clock::now());
}

AppStore::Replacement AppStore::replacementBy(BackupInfo info) const {
    Replacement next;
    next.settings = std::move(info.settings);
    if (!info.plants.empty())
        next.settings.setupDone = true;
    if (!next.settings.lastBackupAt)
        next.settings.lastBackupAt = settings_.lastBackupAt;

    next.plants = std::move(info.plants);
    next.tanks = std::move(info.tanks);
    next.receipts = std::move(info.receipts);
    for (const auto& tank : next.tanks) {
        if (next.readings.contains(tank.id))
            continue; // a repeated tank id shares the list
        const auto it = info.readings.find(tank.id);
        next.readings[tank.id] =
            it == info.readings.end() ? std::vector<Reading>{} : std::move(it->second);
        if (auto deleted = info.deletedReadings.find(tank.id);
            deleted != info.deletedReadings.end() && !deleted->second.empty())
            next.deletedReadings[tank.id] = std::move(deleted->second);
    }

    if (!next.plants.empty() &&
        (!next.settings.activePlantId ||
         std::none_of(next.plants.begin(), next.plants.end(),
                      [&](const Plant& p) { return p.id == *next.settings.activePlantId; })))
        next.settings.activePlantId = next.plants.front().id;

    next.batch.write(std::string(keys::kSettings), recordJson(next.settings))
        .write(std::string(keys::kPlants), recordsJson(next.plants))
        .write(std::string(keys::kTanks), recordsJson(next.tanks))
        .write(std::string(keys::kReceipts), recordsJson(next.receipts));
    for (const auto& tank : tanks_)
        if (!next.readings.contains(tank.id))
            next.batch.remove(keys::readings(tank.id)).remove(keys::versions(tank.id));
    for (const auto& tank : next.tanks)
        writeTankReadings(next.batch, tank.id, next.readings.at(tank.id));
    for (const auto& [tankId, list] : deletedReadings_)
        if (!next.deletedReadings.contains(tankId))
            next.batch.remove(keys::deleted(tankId));
    for (const auto& [tankId, list] : next.deletedReadings)
        next.batch.write(keys::deleted(tankId), recordsJson(list));
    return next;
}

// The writes of the restore and of its safety copy are one transaction: a failure leaves the
// stored data and the previous safety copy exactly as they were.
AppStore::Replacement AppStore::prepareRestore(BackupInfo info) const {
    finishLoading();
    const DateTime created = Clock::now();
    std::string safety = backupDocument(created);
    Replacement next = replacementBy(std::move(info));
    next.batch.write(std::string(keys::kSafety), std::move(safety));
    // As a restart reads it back from the safety copy.
    next.lastRestoreAt = DateTime::parseIso(created.toIso());
    return next;
}

std::optional<AppStore::Replacement> AppStore::prepareUndo() const {
    finishLoading();
    const auto safety = backend_->read(std::string(keys::kSafety));
    if (!safety)
        return std::nullopt;
    Replacement next = replacementBy(BackupInfo::parse(*safety));
    next.batch.remove(std::string(keys::kSafety));
    return next;
}

void AppStore::commitReplacement(const Replacement& replacement) {
    finishLoading();
    // The batch writes every key that memory holds afterwards, so a backend that replaces
    // everything on its next write takes it as it is: commit() would add the memory from before.
    refuseBlockedWrites();
    backend_->apply(replacement.batch);
}

void AppStore::adopt(Replacement& replacement) {
    finishLoading();
    std::swap(settings_, replacement.settings);
    plants_.swap(replacement.plants);
    tanks_.swap(replacement.tanks);
    readings_.swap(replacement.readings);
    deletedReadings_.swap(replacement.deletedReadings);
    receipts_.swap(replacement.receipts);
    std::swap(lastRestoreAt_, replacement.lastRestoreAt);
    readingTimes_.clear();
    tankRevisions_.clear();
    allTanksRevision_ = ++lastRevision_;
    announce();
}

void AppStore::restoreBackup(const BackupInfo& info) {
    finishLoading();
    Replacement next = prepareRestore(info);
    commitReplacement(next);
    adopt(next);
}

void AppStore::undoRestore() {
    finishLoading();
    std::optional<Replacement> previous = prepareUndo();
    if (!previous)
        return;
    commitReplacement(*previous);
    adopt(*previous);
}

} // namespace korvane
