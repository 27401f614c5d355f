#pragma once

#include <string>
#include <string_view>

namespace korvane::keys {

// Every collection is one JSON text under one of these keys.
inline constexpr std::string_view kSettings = "kv1.settings";
inline constexpr std::string_view kPlants = "kv1.plants";
inline constexpr std::string_view kTanks = "kv1.tanks";
inline constexpr std::string_view kReceipts = "kv1.receipts";
inline constexpr std::string_view kSafety = "kv1.safety";
inline constexpr std::string_view kReadingsPrefix = "kv1.readings.";
// A tank's deleted readings, apart from its readings: a program that does not know them must
// not take them for readings.
inline constexpr std::string_view kDeletedPrefix = "kv1.deleted.";
// The earlier versions of a tank's readings in force, apart from the readings: see tank_texts.h.
inline constexpr std::string_view kVersionsPrefix = "kv1.versions.";

inline std::string readings(std::string_view tankId) {
    std::string key(kReadingsPrefix);
    key += tankId;
    return key;
}

inline std::string deleted(std::string_view tankId) {
    std::string key(kDeletedPrefix);
    key += tankId;
    return key;
}

inline std::string versions(std::string_view tankId) {
    std::string key(kVersionsPrefix);
    key += tankId;
    return key;
}

} // namespace korvane::keys
