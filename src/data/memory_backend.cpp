#include "data/storage.h"

namespace korvane {

std::optional<std::string> MemoryBackend::read(const std::string& key) {
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MemoryBackend::apply(const WriteBatch& batch) {
    // Everything that can throw (copies, new map nodes) happens before the first change to
    // texts_; the second half only swaps strings, erases and splices nodes, none of which
    // allocates. So a failed batch leaves the map as it was.
    std::map<std::string, std::optional<std::string>> last;
    for (const auto& [key, text] : batch.changes) {
        last.insert_or_assign(key, text);
    }
    std::map<std::string, std::string> added;
    std::vector<std::pair<std::map<std::string, std::string>::iterator, std::string*>> replaced;
    std::vector<std::map<std::string, std::string>::iterator> removed;
    replaced.reserve(last.size());
    removed.reserve(last.size());
    for (auto& [key, text] : last) {
        auto it = texts_.find(key);
        if (!text) {
            if (it != texts_.end()) {
                removed.push_back(it);
            }
        } else if (it != texts_.end()) {
            replaced.emplace_back(it, &*text);
        } else {
            added.emplace(key, std::move(*text));
        }
    }
    for (auto& [it, text] : replaced) {
        it->second.swap(*text);
    }
    for (auto it : removed) {
        texts_.erase(it);
    }
    texts_.merge(added);
}

std::vector<std::string> MemoryBackend::keys() {
    std::vector<std::string> out;
    out.reserve(texts_.size());
    for (const auto& entry : texts_) {
        out.push_back(entry.first);
    }
    return out;
}

std::string MemoryBackend::preserveCopy() {
    static const std::string kData = "kv1.";
    static const std::string kRecovery = "kv1.recovery.";
    WriteBatch batch;
    for (const auto& [key, text] : texts_) {
        if (key.starts_with(kData) && !key.starts_with(kRecovery)) {
            batch.write(kRecovery + key, text);
        }
    }
    apply(batch);
    return kRecovery;
}

} // namespace korvane
