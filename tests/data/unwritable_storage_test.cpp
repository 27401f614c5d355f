// Saved data on a disk that cannot take a write: a full disk, a read-only medium, an immutable
// folder, database or side file. The data is read and shown, every write is refused with the
// reason, and nothing in the folder changes. Made for real, so Linux only (see
// support/unwritable_places.h).

#include "data/folder_files.h"
#include "data/storage.h"
#include "storage_support.h"
#include "support/unwritable_places.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace test;
using folder_files::kDiskFull;
using folder_files::kFolderReadOnly;

const Texts kSaved = {{"kv1.settings", R"({"setupDone":true})"}, {"kv1.tanks", bigText(60'000)}};

// Writes the saved texts into `folder`; with `crashed`, one more key stays in the log, with its
// index, as a run that was killed leaves them.
Texts saveData(const fs::path& folder, bool crashed) {
    {
        auto writer = openPrefs(folder);
        for (const auto& [key, text] : kSaved)
            writer->write(key, text);
    }
    Texts expected = kSaved;
    if (crashed) {
        executeOn(folder / PrefsBackend::kDatabaseFile,
                  "INSERT INTO kv VALUES('kv1.receipts', '[]')", true);
        expected["kv1.receipts"] = "[]";
    }
    return expected;
}

struct Case {
    const char* name;
    bool crashed;
    // Makes the data in the folder unwritable and says why the program should say it cannot
    // write; nothing when this system or these rights cannot make it.
    std::function<std::optional<std::string>(const fs::path& folder,
                                             std::vector<std::shared_ptr<void>>& keep)>
        block;
};

std::optional<std::string> immutable(const fs::path& path, std::vector<std::shared_ptr<void>>& keep,
                                     std::string why) {
    auto flag = std::make_shared<Immutable>(path);
    if (!flag->made())
        return std::nullopt;
    keep.push_back(flag);
    return why;
}

const Case kCases[] = {
    {"immutable folder", false,
     [](const fs::path& folder, auto& keep) {
         return immutable(folder, keep, std::string(kFolderReadOnly));
     }},
    {"immutable database", false,
     [](const fs::path& folder, auto& keep) {
         return immutable(folder / PrefsBackend::kDatabaseFile, keep,
                          "The file korvane.sqlite3 in the data folder cannot be written");
     }},
    // SQLite would map this index read-only and die of SIGBUS at the next save.
    {"immutable index left by a crash", true,
     [](const fs::path& folder, auto& keep) {
         return immutable(withSuffix(folder / PrefsBackend::kDatabaseFile, "-shm"), keep,
                          "The file korvane.sqlite3-shm in the data folder cannot be written");
     }},
};

class UnwritableData : public ::testing::TestWithParam<Case> {};

// Checks the start on data that cannot be written: everything is read, every write refused with
// the reason, and the folder left exactly as it was.
void expectReadOnlyStart(const fs::path& folder, const Texts& expected, const std::string& why) {
    const FolderState before(folder);
    {
        std::string whyNot;
        auto backend = PrefsBackend::open(folder, &whyNot);
        EXPECT_EQ(whyNot, "");
        ASSERT_TRUE(backend->persistent());
        EXPECT_EQ(backend->readOnlyReason(), why);
        EXPECT_EQ(contents(*backend), expected);
        try {
            backend->write("kv1.tanks", "[]");
            ADD_FAILURE() << "a write was taken";
        } catch (const StorageError& refused) {
            EXPECT_TRUE(std::string(refused.what()).starts_with(why)) << refused.what();
            EXPECT_NE(std::string(refused.what()).find(folder.string()), std::string::npos);
        }
        EXPECT_THROW(backend->preserveCopy(), StorageError);
        // A second program is refused all the same.
        EXPECT_THROW(PrefsBackend::open(folder), StorageLockedError);
    }
    const FolderState after(folder);
    EXPECT_EQ(names(after), names(before));
    EXPECT_TRUE(after == before);
}

TEST_P(UnwritableData, IsReadAndNeverWritten) {
    const Case& c = GetParam();
    TempFolder folder;
    const Texts expected = saveData(folder.path(), c.crashed);
    std::vector<std::shared_ptr<void>> keep;
    const auto why = c.block(folder.path(), keep);
    if (!why)
        GTEST_SKIP() << "this file system keeps no immutable flag";
    expectReadOnlyStart(folder.path(), expected, *why);
}

INSTANTIATE_TEST_SUITE_P(Storage, UnwritableData, ::testing::ValuesIn(kCases),
                         [](const auto& test) {
                             std::string name = test.param.name;
                             std::erase(name, ' ');
                             return name;
                         });

// A read-only medium and a full one, made on a small memory disk of their own.
TEST(UnwritableDisk, AReadOnlyOrFullDiskIsReadAndNeverWritten) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        TempFolder temp;
        const SmallDisk disk(temp.path() / "disk");
        if (!disk.mounted())
            GTEST_SKIP() << "no right to mount a disk here";
        const fs::path folder = disk.path() / "data";
        const Texts expected = saveData(folder, true);
        if (full)
            disk.fill();
        else
            ASSERT_TRUE(disk.makeReadOnly());
        expectReadOnlyStart(folder, expected, std::string(full ? kDiskFull : kFolderReadOnly));
    }
}

// A disk that fills while the program runs: the save is refused as a full disk, in those words,
// and what was saved before stays.
TEST(UnwritableDisk, ASaveOnADiskThatFilledSaysSo) {
    TempFolder temp;
    const SmallDisk disk(temp.path() / "disk", "2m");
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a disk here";
    auto writer = openPrefs(disk.path() / "data");
    writer->write("kv1.tanks", "[]");
    disk.fill();
    try {
        writer->write("kv1.tanks", bigText(400'000));
        ADD_FAILURE() << "the save was taken";
    } catch (const StorageError& failure) {
        EXPECT_NE(std::string(failure.what()).find(kDiskFull), std::string::npos) << failure.what();
    }
    EXPECT_EQ(writer->read("kv1.tanks"), "[]");
}

} // namespace
} // namespace korvane
