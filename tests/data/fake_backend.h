#pragma once

#include "data/storage.h"

#include <map>
#include <string>
#include <vector>

namespace korvane::testing {

// A backend that records every batch, can be told to fail, and lets tests look at and damage
// the stored texts.
class FakeBackend : public StorageBackend {
public:
    std::map<std::string, std::string> texts;
    std::vector<WriteBatch> batches;
    std::vector<std::string> readsLog;
    bool failNextApply = false;
    bool failPreserve = false;
    // Like a database that is damaged: the next batch replaces every text.
    bool replaceOnNextWrite = false;
    int preserveCalls = 0;

    std::optional<std::string> read(const std::string& key) override {
        readsLog.push_back(key);
        const auto it = texts.find(key);
        return it == texts.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    void apply(const WriteBatch& batch) override {
        if (failNextApply) {
            failNextApply = false;
            throw StorageError("Could not save: disk full");
        }
        batches.push_back(batch);
        if (replaceOnNextWrite)
            texts.clear();
        replaceOnNextWrite = false;
        for (const auto& [key, text] : batch.changes) {
            if (text)
                texts[key] = *text;
            else
                texts.erase(key);
        }
    }

    std::vector<std::string> keys() override {
        std::vector<std::string> out;
        for (const auto& entry : texts)
            out.push_back(entry.first);
        return out;
    }

    std::string preserveCopy() override {
        ++preserveCalls;
        if (failPreserve)
            throw StorageError("no room for a copy");
        copy = texts;
        return "/copies/recovery";
    }

    bool persistent() const override { return true; }
    bool replacesOnNextWrite() const override { return replaceOnNextWrite; }

    std::map<std::string, std::string> copy;

    // The keys of the last batch, in order; a removed key is prefixed with "-".
    std::vector<std::string> lastKeys() const {
        std::vector<std::string> out;
        for (const auto& [key, text] : batches.back().changes)
            out.push_back(text ? key : "-" + key);
        return out;
    }
};

} // namespace korvane::testing
