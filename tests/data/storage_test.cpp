#include "data/keys.h"
#include "data/storage.h"
#include "data/store.h"
#include "storage_support.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sqlite3.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace test;

// ---- Behaviour that both backends share ----

struct BackendKind {
    const char* name;
    std::function<std::unique_ptr<StorageBackend>(const fs::path&)> make;
};

void PrintTo(const BackendKind& kind, std::ostream* out) {
    *out << kind.name;
}

class StorageBackendTest : public ::testing::TestWithParam<BackendKind> {
protected:
    TempFolder folder_;
    std::unique_ptr<StorageBackend> backend_ = GetParam().make(folder_.path());
};

TEST_P(StorageBackendTest, TextsComeBackByteForByte) {
    const Texts texts = {
        {"kv1.settings", ""},
        {"kv1.plants",
         "[{\"name\":\"Dépôt Nord — 日本 🛢\",\"note\":\"tab\\tquote\\\"\"}]"},
        {"kv1.receipts", std::string("before\0after", 12)},
        {"kv1.readings.big", bigText(1'700'000)},
        {"kv1.readings.ä", "non-ASCII key"},
    };
    for (const auto& [key, text] : texts) {
        backend_->write(key, text);
    }
    EXPECT_EQ(contents(*backend_), texts);
    EXPECT_EQ(backend_->read("kv1.tanks"), std::nullopt);
    EXPECT_EQ(backend_->read("kv1.readings.bi"), std::nullopt);

    // Keys in byte order, as a std::map holds them ("ä" sorts after every ASCII letter).
    EXPECT_EQ(backend_->keys(),
              (std::vector<std::string>{"kv1.plants", "kv1.readings.big", "kv1.readings.ä",
                                        "kv1.receipts", "kv1.settings"}));

    // A large text replaced by a small one, and back, leaves nothing of the other behind.
    backend_->write("kv1.readings.big", "[]");
    EXPECT_EQ(backend_->read("kv1.readings.big"), "[]");
    backend_->write("kv1.readings.big", texts.at("kv1.readings.big"));
    EXPECT_EQ(backend_->read("kv1.readings.big"), texts.at("kv1.readings.big"));
}

TEST_P(StorageBackendTest, BatchChangesApplyInOrder) {
    backend_->write("kv1.tanks", "old");
    backend_->apply(WriteBatch()
                        .write("kv1.a", "1")
                        .remove("kv1.a")
                        .remove("kv1.b")
                        .write("kv1.b", "2")
                        .write("kv1.b", "3")
                        .remove("kv1.tanks")
                        .remove("kv1.never-written"));
    EXPECT_EQ(contents(*backend_), (Texts{{"kv1.b", "3"}}));

    backend_->apply(WriteBatch());
    backend_->remove("kv1.never-written");
    EXPECT_EQ(contents(*backend_), (Texts{{"kv1.b", "3"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Storage, StorageBackendTest,
    ::testing::Values(BackendKind{"Memory",
                                  [](const fs::path&) -> std::unique_ptr<StorageBackend> {
                                      return std::make_unique<MemoryBackend>();
                                  }},
                      BackendKind{"Prefs",
                                  [](const fs::path& folder) { return openPrefs(folder); }}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- PrefsBackend ----

TEST(PrefsBackendTest, DataOutlivesTheBackend) {
    TempFolder folder;
    const std::string big = bigText(3'000'000);
    {
        auto backend = openPrefs(folder.path());
        backend->apply(WriteBatch().write("kv1.tanks", big).write("kv1.settings", "{}"));
        backend->remove("kv1.settings");
    }
    auto backend = openPrefs(folder.path());
    EXPECT_EQ(contents(*backend), (Texts{{"kv1.tanks", big}}));
    EXPECT_EQ(databaseRows(folder.path() / PrefsBackend::kDatabaseFile),
              (Texts{{"kv1.tanks", big}}));
}

// A trigger installed through a second connection refuses one key, the way a full disk or an
// I/O error would refuse it, after the earlier changes of the batch went through.
TEST(PrefsBackendTest, FailedBatchLeavesEverythingAsItWas) {
    struct Case {
        const char* name;
        WriteBatch last; // the change that meets the refusal
    };
    const Case cases[] = {
        {"new key", WriteBatch().write("kv1.poison", "x")},
        {"replaced text", WriteBatch().write("kv1.poison-old", "x")},
        {"removed key", WriteBatch().remove("kv1.poison-old")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        auto backend = openPrefs(folder.path());
        backend->apply(WriteBatch()
                           .write("kv1.tanks", bigText(500'000))
                           .write("kv1.receipts", "[1]")
                           .write("kv1.poison-old", "kept"));
        executeOn(folder.path() / PrefsBackend::kDatabaseFile, R"(
            CREATE TRIGGER refuse_insert BEFORE INSERT ON kv WHEN NEW.key LIKE 'kv1.poison%'
                BEGIN SELECT RAISE(ABORT, 'refused by test'); END;
            CREATE TRIGGER refuse_update BEFORE UPDATE ON kv WHEN NEW.key LIKE 'kv1.poison%'
                BEGIN SELECT RAISE(ABORT, 'refused by test'); END;
            CREATE TRIGGER refuse_delete BEFORE DELETE ON kv WHEN OLD.key LIKE 'kv1.poison%'
                BEGIN SELECT RAISE(ABORT, 'refused by test'); END;)");
        const Texts before = contents(*backend);

        WriteBatch batch;
        batch.write("kv1.tanks", "[]").remove("kv1.receipts").write("kv1.readings.t1", "[2]");
        batch.changes.push_back(c.last.changes.front());
        const std::string& key = c.last.changes.front().first;
        try {
            backend->apply(batch);
            ADD_FAILURE() << "the batch went through";
        } catch (const StorageError& failure) {
            EXPECT_NE(std::string(failure.what()).find("\"" + key + "\""), std::string::npos)
                << failure.what();
            EXPECT_NE(std::string(failure.what()).find("refused by test"), std::string::npos)
                << failure.what();
        }
        EXPECT_EQ(contents(*backend), before);

        // The failed batch left no transaction open: the next one commits, and only it.
        backend->write("kv1.settings", "{}");
        backend.reset();
        Texts expected = before;
        expected["kv1.settings"] = "{}";
        EXPECT_EQ(databaseRows(folder.path() / PrefsBackend::kDatabaseFile), expected);
    }
}

// Windows has no modes: the per-user folder is the user's own.
#ifndef _WIN32
TEST(PrefsBackendTest, FilesAreTheUsersOnly) {
    TempFolder temp;
    const fs::path folder = temp.path() / "Tolvey Labs" / "Korvane Pro";
    const fs::path db = folder / PrefsBackend::kDatabaseFile;
    // With no umask to narrow them, SQLite would create its files 0644.
    const mode_t saved = ::umask(0);
    std::string copy;
    {
        auto backend = openPrefs(folder);
        backend->write("kv1.tanks", bigText(100'000));
        copy = backend->preserveCopy();
        EXPECT_EQ(modeOf(db.string() + "-wal"), 0600u);
        EXPECT_EQ(modeOf(db.string() + "-shm"), 0600u);
    }
    ::umask(saved);
    EXPECT_EQ(modeOf(temp.path() / "Tolvey Labs"), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(db), 0600u);
    EXPECT_EQ(modeOf(folder / PrefsBackend::kLockFile), 0600u);
    EXPECT_EQ(modeOf(copy), 0700u);
    EXPECT_EQ(modeOf(fs::path(copy) / PrefsBackend::kDatabaseFile), 0600u);

    // A database file that was left readable by others is closed up on the next open.
    fs::permissions(db, fs::perms::all);
    openPrefs(folder);
    EXPECT_EQ(modeOf(db), 0600u);
}
#endif

#ifdef _WIN32
// Windows has no fork: for the other process, OneHolderPerFolder runs this program again with
// only this test, which tries the folder that the environment names. It passes only when it is
// refused; run on its own it has nothing to try.
constexpr const wchar_t* kHeldFolderVariable = L"KORVANE_TEST_HELD_FOLDER";

TEST(PrefsBackendTest, AnotherProcessTriesTheHeldFolder) {
    const DWORD size = ::GetEnvironmentVariableW(kHeldFolderVariable, nullptr, 0);
    if (size == 0)
        GTEST_SKIP() << "run by OneHolderPerFolder";
    std::wstring folder(size, L'\0');
    folder.resize(::GetEnvironmentVariableW(kHeldFolderVariable, folder.data(), size));
    EXPECT_THROW(PrefsBackend::open(fs::path(folder)), StorageLockedError);
}

// The exit status of this program run with only the test above, on `folder`.
DWORD statusOfAnotherProcessOn(const fs::path& folder) {
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        return ~DWORD{0};
    std::wstring command = L"\"" + std::wstring(self) +
                           L"\" --gtest_filter=PrefsBackendTest.AnotherProcessTriesTheHeldFolder";
    ::SetEnvironmentVariableW(kHeldFolderVariable, folder.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::SetEnvironmentVariableW(kHeldFolderVariable, nullptr);
    if (!started)
        return ~DWORD{0};
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = ~DWORD{0};
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return status;
}
#endif

TEST(PrefsBackendTest, OneHolderPerFolder) {
    TempFolder folder;
    auto expectLocked = [&] {
        try {
            PrefsBackend::open(folder.path());
            ADD_FAILURE() << "a second holder was let in";
        } catch (const StorageLockedError& failure) {
            EXPECT_NE(std::string(failure.what()).find(folder.path().string()), std::string::npos)
                << failure.what();
        }
    };

    // Held in this process: a second backend here, and one in another process, are refused.
    {
        auto holder = openPrefs(folder.path());
        expectLocked();
#ifndef _WIN32
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 3;
            try {
                PrefsBackend::open(folder.path());
                status = 1;
            } catch (const StorageLockedError&) {
                status = 0;
            } catch (...) {
                status = 2;
            }
            ::_exit(status);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the other process was not refused (status " << status << ")";
#else
        EXPECT_EQ(statusOfAnotherProcessOn(folder.path()), 0u)
            << "the other process was not refused";
#endif
    }

#ifndef _WIN32
    // Held by another process that is then killed: refused while it lives, free once it is
    // gone, with what it wrote.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        std::string whyNot;
        auto holder = PrefsBackend::open(folder.path(), &whyNot);
        holder->write("kv1.tanks", "written by the child");
        const char ok = holder->persistent() ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(ok, 'y');
    expectLocked();
    ::kill(child, SIGKILL);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    auto backend = openPrefs(folder.path());
    EXPECT_EQ(backend->read("kv1.tanks"), "written by the child");
#endif
}

// The hold rests on the database file: the lock file beside it may be removed, or the database
// replaced by a new one, and a second holder is still refused. The refusal names the holder that
// the lock file records.
TEST(PrefsBackendTest, TheHoldCannotBeRemovedFromUnderItsHolder) {
    struct Case {
        const char* holder;
        bool removeLockFile;
        std::string refusal; // before the folder
        std::string recorded;
    };
    const Case cases[] = {
        {PrefsBackend::kProgramHolder, false,
         "Korvane Pro is already running with this data folder: ", PrefsBackend::kProgramHolder},
        {"korvane data import", false,
         "Another program (korvane data import) holds this data folder: ", "korvane data import"},
#ifndef _WIN32 // Windows keeps the name of a removed file that is open until it is closed
        {PrefsBackend::kProgramHolder, true, "Another program holds this data folder: ", ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.holder) + (c.removeLockFile ? ", lock file removed" : ""));
        TempFolder folder;
        auto holder = PrefsBackend::open(folder.path(), nullptr, c.holder);
        holder->write("kv1.tanks", "[]");
        if (c.removeLockFile)
            fs::remove(folder.path() / PrefsBackend::kLockFile);
        try {
            auto second = PrefsBackend::open(folder.path());
            second->write("kv1.tanks", "[\"second\"]");
            ADD_FAILURE() << "a second holder was let in";
        } catch (const StorageLockedError& refused) {
            EXPECT_EQ(refused.what(), c.refusal + folder.path().string());
            EXPECT_EQ(refused.holder(), c.recorded);
        }
        EXPECT_EQ(holder->read("kv1.tanks"), "[]");
    }

    // A damaged database is replaced by a new file at the first save; the hold moves with it.
    TempFolder folder;
    writeBytes(folder.path() / PrefsBackend::kDatabaseFile, "dip 1234 mm");
    auto holder = PrefsBackend::open(folder.path());
    ASSERT_TRUE(holder->replacesOnNextWrite());
    holder->preserveCopy();
    holder->write("kv1.tanks", "[]");
    ASSERT_FALSE(holder->replacesOnNextWrite());
#ifndef _WIN32
    fs::remove(folder.path() / PrefsBackend::kLockFile);
#endif
    EXPECT_THROW(PrefsBackend::open(folder.path()), StorageLockedError);
}

TEST(PrefsBackendTest, UnusableLocationGivesAMemoryBackend) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> prepare; // returns the folder to open
    };
    const Case cases[] = {
        {"folder below a file",
         [](const fs::path& temp) {
             std::ofstream(temp / "file") << "x";
             return temp / "file" / "Korvane Pro";
         }},
        {"database file is a folder",
         [](const fs::path& temp) {
             fs::create_directory(temp / PrefsBackend::kDatabaseFile);
             return temp;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path folder = c.prepare(temp.path());
        std::string whyNot;
        auto backend = PrefsBackend::open(folder, &whyNot);
        EXPECT_FALSE(backend->persistent());
        EXPECT_NE(dynamic_cast<MemoryBackend*>(backend.get()), nullptr);
        EXPECT_FALSE(whyNot.empty());
        backend->write("kv1.tanks", "[]");
        EXPECT_EQ(backend->read("kv1.tanks"), "[]");
    }
}

TEST(PrefsBackendTest, PreservedCopyKeepsTheDataAsItWas) {
    TempFolder folder;
    auto backend = openPrefs(folder.path());
    const Texts before = {{"kv1.tanks", bigText(800'000)}, {"kv1.settings", "{}"}};
    for (const auto& [key, text] : before) {
        backend->write(key, text);
    }
    const fs::path first = backend->preserveCopy();
    EXPECT_EQ(backend->preserveCopy(), first); // the same data is copied once

    backend->apply(WriteBatch().write("kv1.tanks", "[]").remove("kv1.settings"));
    backend->write("kv1.receipts", bigText(900'000));
    const fs::path second = backend->preserveCopy(); // most likely within the same second

    EXPECT_NE(first, second);
    for (const fs::path& copy : {first, second}) {
        EXPECT_EQ(copy.parent_path(), folder.path());
        EXPECT_TRUE(std::regex_match(copy.filename().string(),
                                     std::regex(R"(korvane-recovery-\d{8}-\d{6}-[0-9a-f]{16})")))
            << copy;
    }
    EXPECT_EQ(databaseRows(first / PrefsBackend::kDatabaseFile), before);
    const Texts after = {{"kv1.tanks", "[]"}, {"kv1.receipts", bigText(900'000)}};
    EXPECT_EQ(databaseRows(second / PrefsBackend::kDatabaseFile), after);
    backend->write("kv1.settings", "{}");
    EXPECT_EQ(databaseRows(second / PrefsBackend::kDatabaseFile), after);
}

constexpr std::int64_t kOurMark = 0x4B56524E; // "KVRN"

TEST(PrefsBackendTest, DatabasesOfOursCarryTheMark) {
    const std::string table = "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);";
    const struct {
        const char* name;
        std::string before; // SQL run on the database file before the open; none for no file
        Texts texts;
    } cases[] = {
        {"new", "", {}},
        {"from before the mark",
         table + "INSERT INTO kv VALUES('kv1.tanks', '[]');",
         {{"kv1.tanks", "[]"}}},
        {"from before the mark, never saved to", table, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path db = folder.path() / PrefsBackend::kDatabaseFile;
        if (!c.before.empty())
            executeOn(db, c.before);
        {
            auto backend = openPrefs(folder.path());
            EXPECT_FALSE(backend->replacesOnNextWrite());
            EXPECT_EQ(contents(*backend), c.texts);
        }
        EXPECT_EQ(applicationId(db), kOurMark);
    }
}

// Ways in which the file in the database's place holds nothing that can be read as ours; each
// makes it in a folder and gives a part of the reason the backend tells.
struct Unreadable {
    const char* name;
    std::function<void(const fs::path& folder)> make;
    const char* reason;
};

void PrintTo(const Unreadable& c, std::ostream* out) {
    *out << c.name;
}

// A database of ours with a few large texts, so that it spans many pages.
void ourDatabase(const fs::path& folder) {
    auto backend = openPrefs(folder);
    for (const char* key : {"kv1.settings", "kv1.plants", "kv1.tanks", "kv1.receipts"})
        backend->write(key, bigText(300'000));
}

const std::vector<Unreadable>& unreadables() {
    static const std::vector<Unreadable> cases = {
        {"EmptyFile",
         [](const fs::path& folder) { writeBytes(folder / PrefsBackend::kDatabaseFile, ""); },
         "is empty"},
        // SQLite would delete a log beside an empty database when it opens it.
        {"EmptyFileWithALog",
         [](const fs::path& folder) {
             const fs::path db = folder / PrefsBackend::kDatabaseFile;
             writeBytes(db, "");
             writeBytes(withSuffix(db, "-wal"), "the log of a database that has lost its file");
         },
         "is empty"},
        {"TableGone",
         [](const fs::path& folder) {
             ourDatabase(folder);
             executeOn(folder / PrefsBackend::kDatabaseFile, "DROP TABLE kv");
         },
         "holds no Korvane Pro data"},
        {"AnotherProgramsDatabase",
         [](const fs::path& folder) {
             executeOn(folder / PrefsBackend::kDatabaseFile,
                       "CREATE TABLE notes(text); INSERT INTO notes VALUES('not ours')");
         },
         "holds no Korvane Pro data"},
        {"Truncated",
         [](const fs::path& folder) {
             ourDatabase(folder);
             const fs::path db = folder / PrefsBackend::kDatabaseFile;
             fs::resize_file(db, fs::file_size(db) / 2);
         },
         "is damaged: database disk image is malformed"},
        {"NotADatabase",
         [](const fs::path& folder) {
             writeBytes(folder / PrefsBackend::kDatabaseFile,
                        "This is a letter, not a database.\n");
         },
         "is damaged: file is not a database"},
        // The first pages read fine, so the damage shows only when the texts are read.
        {"DamagedPagesFoundOnReading",
         [](const fs::path& folder) {
             ourDatabase(folder);
             const fs::path db = folder / PrefsBackend::kDatabaseFile;
             std::vector<std::int64_t> roots;
             sqlite3* handle = nullptr;
             sqlite3_open_v2(sqliteName(db).c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
             sqlite3_stmt* stmt = nullptr;
             sqlite3_prepare_v2(handle, "SELECT rootpage FROM sqlite_master WHERE tbl_name = 'kv'",
                                -1, &stmt, nullptr);
             while (sqlite3_step(stmt) == SQLITE_ROW)
                 roots.push_back(sqlite3_column_int64(stmt, 0));
             sqlite3_finalize(stmt);
             sqlite3_close(handle);
             ASSERT_EQ(roots.size(), 2u); // the table and its key's index
             std::fstream file(db, std::ios::binary | std::ios::in | std::ios::out);
             for (const std::int64_t page : roots) {
                 file.seekp((page - 1) * 16384);
                 file << std::string(16384, '\xff');
             }
         },
         "malformed"},
    };
    return cases;
}

class UnreadableDatabase : public ::testing::TestWithParam<Unreadable> {
protected:
    TempFolder folder_;
    fs::path db_ = folder_.path() / PrefsBackend::kDatabaseFile;
    fs::path log_ = withSuffix(db_, "-wal");
};

// Left exactly as it was until its bytes are copied, copied once however often it is opened,
// then replaced by the next batch.
TEST_P(UnreadableDatabase, IsCopiedOnceAndOnlyThenReplaced) {
    GetParam().make(folder_.path());
    const std::string bytes = fileBytes(db_);
    const std::string log = fileBytes(log_);

    std::string whyNot;
    auto backend = PrefsBackend::open(folder_.path(), &whyNot);
    ASSERT_NE(dynamic_cast<PrefsBackend*>(backend.get()), nullptr) << whyNot;
    EXPECT_TRUE(backend->persistent());
    try {
        backend->read("kv1.settings");
        ADD_FAILURE() << "read as if it were ours";
    } catch (const StorageError& failure) {
        EXPECT_NE(std::string(failure.what()).find(GetParam().reason), std::string::npos)
            << failure.what();
    }
    EXPECT_TRUE(backend->replacesOnNextWrite());
    EXPECT_THROW(backend->write("kv1.settings", "{}"), StorageError); // no copy yet
    EXPECT_EQ(fileBytes(db_), bytes);
    EXPECT_EQ(fileBytes(log_), log);

    const fs::path copy = backend->preserveCopy();
    EXPECT_EQ(fileBytes(copy / PrefsBackend::kDatabaseFile), bytes);
    EXPECT_EQ(fileBytes(copy / (std::string(PrefsBackend::kDatabaseFile) + "-wal")), log);
    EXPECT_EQ(fileBytes(db_), bytes);

    // A later start, which reads as the store does, finds the same data already kept.
    backend.reset();
    backend = openPrefs(folder_.path());
    EXPECT_THROW(backend->read("kv1.settings"), StorageError);
    EXPECT_EQ(backend->preserveCopy(), copy.string());
    EXPECT_EQ(recoveryCopies(folder_.path()), std::set<std::string>{copy.filename().string()});

    backend->write("kv1.settings", "{}");
    EXPECT_FALSE(backend->replacesOnNextWrite());
    EXPECT_EQ(contents(*backend), (Texts{{"kv1.settings", "{}"}}));
    backend.reset();
    EXPECT_EQ(databaseRows(db_), (Texts{{"kv1.settings", "{}"}}));
    EXPECT_EQ(applicationId(db_), kOurMark);
    EXPECT_EQ(fileBytes(copy / PrefsBackend::kDatabaseFile), bytes);
}

INSTANTIATE_TEST_SUITE_P(Storage, UnreadableDatabase, ::testing::ValuesIn(unreadables()),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- The store over such a database ----

// The user is told as of any other data that cannot be read, with where its copy is; the next
// save starts a new database.
TEST_P(UnreadableDatabase, IsALoadProblemAndTheNextSaveStartsAfresh) {
    GetParam().make(folder_.path());
    const std::string bytes = fileBytes(db_);
    std::vector<std::string> log;
    SeamScope logged =
        diagnosticLogSeam().replace([&](const std::string& line) { log.push_back(line); });
    {
        auto store = AppStore::open(openPrefs(folder_.path()));
        ASSERT_TRUE(store->loadProblem());
        EXPECT_NE(store->loadProblem()->error.find(GetParam().reason), std::string::npos)
            << store->loadProblem()->error;
        const fs::path copy = store->loadProblem()->copyLocation;
        EXPECT_EQ(fileBytes(copy / PrefsBackend::kDatabaseFile), bytes);
        EXPECT_FALSE(store->hasData());

        Plant plant;
        plant.id = "p1";
        plant.name = "After the damage";
        store->savePlant(plant);
    }
    logged.reset();
    EXPECT_EQ(log.size(), 1u);
    auto store = AppStore::open(openPrefs(folder_.path()));
    EXPECT_FALSE(store->loadProblem());
    ASSERT_EQ(store->plants().size(), 1u);
    EXPECT_EQ(store->plants()[0].name, "After the damage");
}

// A run that ended with the damaged text still in the log: the next start moves it into the
// database, which changes the file's bytes but not the data.
TEST(StoreOverPrefs, TheSameUnreadableDataIsCopiedOnceAcrossStarts) {
    TempFolder folder;
    const fs::path db = folder.path() / PrefsBackend::kDatabaseFile;
    openPrefs(folder.path())->write(std::string(keys::kPlants), "[]");
    executeOn(db, "UPDATE kv SET value = '[{' WHERE key = 'kv1.plants'", true);
    ASSERT_GT(fs::file_size(withSuffix(db, "-wal")), 0u);

    const SeamScope quiet = diagnosticLogSeam().replace([](const std::string&) {});
    std::set<std::string> told;
    for (int start = 0; start < 3; ++start) {
        auto store = AppStore::open(openPrefs(folder.path()));
        ASSERT_TRUE(store->loadProblem());
        told.insert(store->loadProblem()->copyLocation);
    }
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(recoveryCopies(folder.path()).size(), 1u);

    // Other damage is other data.
    executeOn(db, "UPDATE kv SET value = '[{\"id\":7}]' WHERE key = 'kv1.plants'");
    auto store = AppStore::open(openPrefs(folder.path()));
    ASSERT_TRUE(store->loadProblem());
    EXPECT_FALSE(told.contains(store->loadProblem()->copyLocation));
    EXPECT_EQ(recoveryCopies(folder.path()).size(), 2u);
}

// ---- MemoryBackend ----

TEST(MemoryBackendTest, PreserveCopyKeepsDataKeysUnderRecovery) {
    MemoryBackend backend(true);
    EXPECT_TRUE(backend.persistent());
    EXPECT_FALSE(MemoryBackend().persistent());
    backend.apply(WriteBatch()
                      .write("kv1.tanks", "[1]")
                      .write("kv1.readings.t1", "[2]")
                      .write("kv1.recovery.kv1.tanks", "[0]")
                      .write("other", "not ours"));

    EXPECT_EQ(backend.preserveCopy(), "kv1.recovery.");
    backend.write("kv1.tanks", "[]");
    EXPECT_EQ(contents(backend), (Texts{{"kv1.readings.t1", "[2]"},
                                        {"kv1.recovery.kv1.readings.t1", "[2]"},
                                        {"kv1.recovery.kv1.tanks", "[1]"},
                                        {"kv1.tanks", "[]"},
                                        {"other", "not ours"}}));
}

} // namespace
} // namespace korvane
