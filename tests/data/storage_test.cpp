#include "data/storage.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <regex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

using Texts = std::map<std::string, std::string>;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = fs::temp_directory_path() /
                ("korvane-storage-test-" + std::to_string(::getpid()) + "-" +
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
std::string bigText(std::size_t size) {
    std::string text;
    text.reserve(size + 64);
    std::mt19937 random(7);
    while (text.size() < size) {
        text += "{\"dip\":" + std::to_string(random() % 20000) + ",\"t\":\"2026-01-01T06:00\"},";
    }
    return text;
}

Texts contents(StorageBackend& backend) {
    Texts out;
    for (const auto& key : backend.keys()) {
        out[key] = backend.read(key).value();
    }
    return out;
}

// Every row of a database file, read through a connection of the test's own.
Texts databaseRows(const fs::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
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

void executeOn(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

std::unique_ptr<StorageBackend> openPrefs(const fs::path& folder) {
    std::string whyNot;
    auto backend = PrefsBackend::open(folder, &whyNot);
    EXPECT_TRUE(backend->persistent()) << whyNot;
    return backend;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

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
    EXPECT_EQ(modeOf(copy), 0600u);

    // A database file that was left readable by others is closed up on the next open.
    fs::permissions(db, fs::perms::all);
    openPrefs(folder);
    EXPECT_EQ(modeOf(db), 0600u);
}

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
    }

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
}

TEST(PrefsBackendTest, UnusableLocationGivesAMemoryBackend) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> prepare; // returns the folder to open
    };
    const std::string notADatabase = "This is a letter, not a database.\n";
    const Case cases[] = {
        {"folder below a file",
         [](const fs::path& temp) {
             std::ofstream(temp / "file") << "x";
             return temp / "file" / "Korvane Pro";
         }},
        {"database file is not a database",
         [&](const fs::path& temp) {
             std::ofstream(temp / PrefsBackend::kDatabaseFile) << notADatabase;
             return temp;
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

    // The file that was not a database is left exactly as it was.
    TempFolder temp;
    const fs::path folder = cases[1].prepare(temp.path());
    PrefsBackend::open(folder);
    std::ifstream in(folder / PrefsBackend::kDatabaseFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), notADatabase);
}

TEST(PrefsBackendTest, PreservedCopyKeepsTheDataAsItWas) {
    TempFolder folder;
    auto backend = openPrefs(folder.path());
    const Texts before = {{"kv1.tanks", bigText(800'000)}, {"kv1.settings", "{}"}};
    for (const auto& [key, text] : before) {
        backend->write(key, text);
    }
    const fs::path first = backend->preserveCopy();
    const fs::path second = backend->preserveCopy(); // most likely within the same second

    backend->apply(WriteBatch().write("kv1.tanks", "[]").remove("kv1.settings"));
    backend->write("kv1.receipts", bigText(900'000));

    EXPECT_NE(first, second);
    for (const fs::path& copy : {first, second}) {
        EXPECT_EQ(copy.parent_path(), folder.path());
        EXPECT_TRUE(std::regex_match(copy.filename().string(),
                                     std::regex(R"(korvane-recovery-\d{8}-\d{6}(-\d+)?\.sqlite3)")))
            << copy;
        EXPECT_EQ(databaseRows(copy), before);
    }
    EXPECT_EQ(contents(*backend), (Texts{{"kv1.tanks", "[]"}, {"kv1.receipts", bigText(900'000)}}));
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
