#pragma once

// What the storage tests share: temporary folders and a look at database files through
// connections of the tests' own.

#include "data/storage.h"
#include "support/process_id.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <sqlite3.h>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane::test {

namespace fs = std::filesystem;

using Texts = std::map<std::string, std::string>;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("korvane-storage-test-" + std::to_string(test::processId()) + "-" +
                 std::to_string(counter++) + "-" + std::to_string(std::random_device{}()));
        fs::create_directory(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A text of about `size` bytes that no run-length or page-sharing trick could fake.
inline std::string bigText(std::size_t size) {
    std::string text;
    text.reserve(size + 64);
    std::mt19937 random(7);
    while (text.size() < size) {
        text += "{\"dip\":" + std::to_string(random() % 20000) + ",\"t\":\"2026-01-01T06:00\"},";
    }
    return text;
}

inline Texts contents(StorageBackend& backend) {
    Texts out;
    for (const auto& key : backend.keys()) {
        out[key] = backend.read(key).value();
    }
    return out;
}

// SQLite takes file names in UTF-8 everywhere; a path's c_str() is UTF-16 on Windows.
inline std::string sqliteName(const fs::path& file) {
    const std::u8string text = file.u8string();
    return {text.begin(), text.end()};
}

// Every row of a database file, read through a connection of the test's own.
inline Texts databaseRows(const fs::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(sqliteName(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    Texts out;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        out[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                        std::size_t(sqlite3_column_bytes(stmt, 1)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Runs SQL through a connection of the test's own, creating the file when needed. With
// `leaveLog` the connection closes without a checkpoint, as a run that ended abruptly leaves
// its last changes in the log.
inline void executeOn(const fs::path& file, const std::string& sql, bool leaveLog = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(sqliteName(file).c_str(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
              SQLITE_OK);
    if (leaveLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

inline std::int64_t applicationId(const fs::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(sqliteName(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &stmt, nullptr);
    const std::int64_t id = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return id;
}

// The whole file, or nothing when there is none.
inline std::string fileBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

inline fs::path withSuffix(fs::path path, const char* suffix) {
    path += suffix;
    return path;
}

// The names of the recovery copies in a data folder.
inline std::set<std::string> recoveryCopies(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("korvane-recovery-"))
            names.insert(entry.path().filename().string());
    return names;
}

// Every entry of a folder with its bytes and time of change, and the folder's own time.
// SQLite's index file (-shm) counts by its presence alone: readers mark their reading in it.
struct FolderState {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> entries;
    fs::file_time_type changed;

    explicit FolderState(const fs::path& folder) : changed(fs::last_write_time(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with("-shm"))
                entries[name] = {};
            else
                entries[name] = {fileBytes(entry.path()), fs::last_write_time(entry.path())};
        }
    }
    bool operator==(const FolderState&) const = default;
};

inline std::string names(const FolderState& state) {
    std::string text;
    for (const auto& [name, entry] : state.entries)
        text += name + " ";
    return text;
}

inline std::unique_ptr<StorageBackend> openPrefs(const fs::path& folder) {
    std::string whyNot;
    auto backend = PrefsBackend::open(folder, &whyNot);
    EXPECT_TRUE(backend->persistent()) << whyNot;
    return backend;
}

#ifndef _WIN32
inline unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}
#endif

} // namespace korvane::test
