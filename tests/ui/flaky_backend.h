#pragma once

#include "data/storage.h"

namespace korvane {

// A store in memory whose writes can be made to fail, as a full disk would.
class FlakyBackend : public MemoryBackend {
public:
    bool failWrites = false;
    void apply(const WriteBatch& batch) override {
        if (failWrites)
            throw StorageError("the disk is full");
        MemoryBackend::apply(batch);
    }
};

} // namespace korvane
