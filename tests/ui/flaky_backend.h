#pragma once

#include "data/storage.h"

namespace korvane {

// A store in memory whose writes can be made to fail, as a full disk would.
class FlakyBackend : public MemoryBackend {
public:
    bool failWrites = false;
    WriteBatch refused; // the last batch that failed

    void apply(const WriteBatch& batch) override {
        if (failWrites) {
            refused = batch;
            throw StorageError("the disk is full");
        }
        MemoryBackend::apply(batch);
    }
    // The text that the last refused batch would have written under the key.
    std::string refusedText(const std::string& key) const {
        for (const auto& [k, text] : refused.changes)
            if (k == key && text)
                return *text;
        return {};
    }
};

} // namespace korvane
