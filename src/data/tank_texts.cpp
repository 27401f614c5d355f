#include "data/tank_texts.h"

#include "data/json.h"
#include "data/json_read.h"
#include "data/keys.h"

#include <unordered_map>

namespace korvane {

void writeTankReadings(WriteBatch& batch, std::string_view tankId,
                       std::span<const Reading> readings) {
    batch.write(keys::readings(tankId), readingsInForceText(readings));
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
    const json::Array items = json::array(versions, {kRecord, {}});
    if (items.size() == 0)
        return;
    std::unordered_map<std::string_view, Reading*> byId;
    byId.reserve(readings.size());
    for (Reading& reading : readings)
        byId.emplace(reading.id, &reading);
    for (const json::Element item : items) {
        const json::Object entry = json::object(item, {kRecord, {}});
        const auto id = json::find(entry, "id");
        const auto list = json::find(entry, "versions");
        if (!id || !list)
            json::fail({kRecord, {}}, "expected \"id\" and \"versions\"");
        ReadingVersions kept;
        for (const json::Element version : json::array(*list, {kRecord, "versions"}))
            kept.push_back(ReadingVersion::fromJson(version));
        // Both texts are written in one transaction: an id that no reading has is passed over.
        if (const auto it = byId.find(json::text(*id, {kRecord, "id"})); it != byId.end())
            it->second->versions = std::move(kept);
    }
}

} // namespace korvane
