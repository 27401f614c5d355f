// PrefsBackend::openReadOnly: the data of a folder, read by a program that must leave it exactly
// as it was.

#include "data/storage.h"
#include "storage_support.h"
#include "support/writer_process.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace test;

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

// A reader takes no hold: it reads beside the writer, which goes on writing, and keeps the
// snapshot that it began with; a writer may also start while a reader reads.
TEST(ReadOnlyPrefs, ReadsBesideTheWriterWithoutHoldingTheFolder) {
    TempFolder folder;
    auto writer = openPrefs(folder.path());
    writer->apply(WriteBatch().write("kv1.a", "1").write("kv1.b", "1"));
    const FolderState before(folder.path());
    {
        auto reader = PrefsBackend::openReadOnly(folder.path());
        EXPECT_EQ(reader->read("kv1.a"), "1");
        writer->apply(WriteBatch().write("kv1.a", "2").write("kv1.b", "2"));
        EXPECT_EQ(reader->read("kv1.b"), "1");
        EXPECT_EQ(contents(*reader), (Texts{{"kv1.a", "1"}, {"kv1.b", "1"}}));
        EXPECT_EQ(contents(*PrefsBackend::openReadOnly(folder.path())),
                  (Texts{{"kv1.a", "2"}, {"kv1.b", "2"}}));
    }
    EXPECT_EQ(names(FolderState(folder.path())), names(before));
    writer.reset();

    auto reader = PrefsBackend::openReadOnly(folder.path());
    EXPECT_EQ(reader->read("kv1.a"), "2");
    EXPECT_NO_THROW(openPrefs(folder.path()));
}

// A folder that no program had open is read from the database file alone, without SQLite's
// locks. A writer that starts meanwhile and carries its log into that file makes the rest of
// that reading worthless, which the reader says rather than mixing two states.
TEST(ReadOnlyPrefs, AWriterChangingTheFileUnderTheReaderIsNoticed) {
    TempFolder folder;
    openPrefs(folder.path())->apply(WriteBatch().write("kv1.a", "1").write("kv1.b", "1"));
    auto reader = PrefsBackend::openReadOnly(folder.path());
    EXPECT_EQ(reader->read("kv1.a"), "1");
    {
        auto writer = openPrefs(folder.path());
        writer->apply(WriteBatch().write("kv1.a", bigText(100'000)).write("kv1.b", "2"));
    } // closing carries the log into the database file
    auto& prefs = dynamic_cast<PrefsBackend&>(*reader);
    EXPECT_FALSE(prefs.changedWhileRead());
    EXPECT_THROW(reader->read("kv1.b"), StorageError);
    EXPECT_TRUE(prefs.changedWhileRead());
}

#ifndef _WIN32
// Another process holds the folder and saves the same number under two keys, one transaction
// after another. Readers opened meanwhile see the two alike every time, and the writer never
// waits for them.
TEST(ReadOnlyPrefs, ASnapshotBesideAWritingProcessIsNeverAMix) {
    TempFolder folder;
    openPrefs(folder.path())->apply(WriteBatch().write("kv1.a", "0").write("kv1.b", "0"));
    test::WriterProcess writer([&folder]() -> test::WriterProcess::Write {
        std::shared_ptr<StorageBackend> backend = PrefsBackend::open(folder.path());
        return [backend](int n) {
            // Large enough that the log is carried into the database now and then.
            const std::string text =
                std::to_string(n + 1) + bigText(std::size_t((n + 1) % 7) * 20'000);
            backend->apply(WriteBatch().write("kv1.a", text).write("kv1.b", text));
        };
    });
    ASSERT_GE(writer.nextDone(), 0); // the writer has begun
    // Readers until a few of the writer's states have been seen: it is never held up by them.
    std::set<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int round = 0; (round < 40 || seen.size() < 3) && std::chrono::steady_clock::now() < end;
         ++round) {
        const auto reader = PrefsBackend::openReadOnly(folder.path());
        const auto a = reader->read("kv1.a");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto b = reader->read("kv1.b");
        ASSERT_TRUE(a && b);
        ASSERT_EQ(*a, *b) << "round " << round;
        seen.insert(*a);
    }
    writer.stop();
    EXPECT_GE(seen.size(), 3u) << "the writer was held up";
}
#endif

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
