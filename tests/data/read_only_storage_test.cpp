// PrefsBackend::openReadOnly: the data of a folder, read by a program that must leave it exactly
// as it was.

#include "data/storage.h"
#include "storage_support.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace test;

// Every entry of a folder with its bytes and time of change, and the folder's own time.
struct FolderState {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> entries;
    fs::file_time_type changed;

    explicit FolderState(const fs::path& folder) : changed(fs::last_write_time(folder)) {
        for (const auto& entry : fs::directory_iterator(folder))
            entries[entry.path().filename().string()] = {fileBytes(entry.path()),
                                                         fs::last_write_time(entry.path())};
    }
    bool operator==(const FolderState&) const = default;
};

std::string names(const FolderState& state) {
    std::string text;
    for (const auto& [name, entry] : state.entries)
        text += name + " ";
    return text;
}

// A folder whose database was closed properly, and one that a crash left with changes in the
// log: both are read whole, and neither gains, loses or changes a file.
TEST(ReadOnlyPrefs, ReadsEverythingAndLeavesTheFolderAsItWas) {
    const Texts saved = {{"kv1.settings", "{}"}, {"kv1.tanks", bigText(200'000)}};
    for (const bool crashed : {false, true}) {
        SCOPED_TRACE(crashed ? "log left by a crash" : "closed properly");
        TempFolder folder;
        {
            auto writer = openPrefs(folder.path());
            for (const auto& [key, text] : saved)
                writer->write(key, text);
        }
        Texts expected = saved;
        const fs::path db = folder.path() / PrefsBackend::kDatabaseFile;
        if (crashed) {
            executeOn(db, "INSERT INTO kv VALUES('kv1.receipts', '[]')", true);
            ASSERT_GT(fs::file_size(withSuffix(db, "-wal")), 0u);
            expected["kv1.receipts"] = "[]";
        }
        // A folder that no program has held since its lock file went: none is made to read it.
        fs::remove(folder.path() / PrefsBackend::kLockFile);
        // Times of change are coarse on some file systems; a change must show.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const FolderState before(folder.path());

        {
            auto reader = PrefsBackend::openReadOnly(folder.path());
            EXPECT_EQ(contents(*reader), expected);
            EXPECT_THROW(reader->write("kv1.tanks", "[]"), StorageError);
            EXPECT_THROW(reader->preserveCopy(), StorageError);
        }
        const FolderState after(folder.path());
        EXPECT_EQ(names(after), names(before));
        EXPECT_TRUE(after == before);
    }
}

TEST(ReadOnlyPrefs, HoldsTheFolderLikeAWriter) {
    TempFolder folder;
    openPrefs(folder.path())->write("kv1.settings", "{}");
    {
        auto writer = openPrefs(folder.path());
        EXPECT_THROW(PrefsBackend::openReadOnly(folder.path()), StorageLockedError);
    }
    auto reader = PrefsBackend::openReadOnly(folder.path());
    EXPECT_THROW(PrefsBackend::open(folder.path()), StorageLockedError);
}

TEST(ReadOnlyPrefs, NoDataOrDataNotOursIsAFailure) {
    TempFolder folder;
    EXPECT_THROW(PrefsBackend::openReadOnly(folder.path()), StorageError);
    EXPECT_TRUE(fs::is_empty(folder.path()));

    const fs::path db = folder.path() / PrefsBackend::kDatabaseFile;
    for (const std::string& bytes : {std::string(), std::string("dip 1234 mm")}) {
        writeBytes(db, bytes);
        auto reader = PrefsBackend::openReadOnly(folder.path());
        EXPECT_THROW(reader->read("kv1.settings"), StorageError);
        EXPECT_EQ(fileBytes(db), bytes);
    }
}

} // namespace
} // namespace korvane
