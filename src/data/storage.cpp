#include "data/storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sqlite3.h>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {

namespace fs = std::filesystem;

// ---- MemoryBackend ----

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

// ---- PrefsBackend ----

namespace {

// SQLite takes UTF-8 file names on every platform; path::string() would be the ANSI code page
// on Windows.
std::string utf8(const fs::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

std::string systemMessage(int error) {
    return std::generic_category().message(error);
}

#ifndef _WIN32
// Creates the folder and any missing parents, each readable by its user only: the data is
// nobody else's business, and creating it closed avoids a window in which it is open.
void makeFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        return;
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        makeFolder(parent);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw StorageError("Could not create the data folder " + folder.string() + ": " +
                           systemMessage(errno));
    }
    if (!fs::is_directory(folder, ec)) {
        throw StorageError("The data folder " + folder.string() + " is not a folder");
    }
}
#endif

// The exclusive hold on the data folder: a lock on a file inside it, kept open for the
// backend's whole life. The operating system drops it when the process ends in any way, so a
// crashed run never leaves the folder blocked.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) {
        const fs::path file = folder / PrefsBackend::kLockFile;
#ifdef _WIN32
        handle_ = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) {
            throw StorageError("Could not open the lock file " + utf8(file) + " (error " +
                               std::to_string(::GetLastError()) + ")");
        }
        OVERLAPPED where{};
        if (!::LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                          &where)) {
            const DWORD error = ::GetLastError();
            ::CloseHandle(handle_);
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
                throw StorageLockedError("Korvane Pro is already running with this data folder: " +
                                         utf8(folder));
            }
            throw StorageError("Could not lock " + utf8(file) + " (error " + std::to_string(error) +
                               ")");
        }
#else
        // A new open file description per holder, so that a second backend in this very process
        // conflicts as much as another process does. O_CLOEXEC keeps programs that we start from
        // inheriting the hold.
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            throw StorageError("Could not open the lock file " + file.string() + ": " +
                               systemMessage(errno));
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd_);
            if (error == EWOULDBLOCK) {
                throw StorageLockedError("Korvane Pro is already running with this data folder: " +
                                         folder.string());
            }
            throw StorageError("Could not lock " + file.string() + ": " + systemMessage(error));
        }
#endif
    }

    ~FolderLock() {
#ifdef _WIN32
        ::CloseHandle(handle_);
#else
        ::close(fd_);
#endif
    }

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

#ifndef _WIN32
// Makes the file exist with owner-only access before SQLite opens it. SQLite creates a new
// database world-readable (0644 less the umask) and gives its -wal and -shm files the mode of
// the database file, so fixing the database file's mode covers all three. An existing file is
// neither truncated nor otherwise changed.
void prepareOwnerOnlyFile(const fs::path& file, bool mustBeNew) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : 0);
    const int fd = ::open(file.c_str(), flags, 0600);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category());
    }
    const int result = ::fchmod(fd, 0600);
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        throw std::system_error(error, std::generic_category());
    }
}

// Flushes a file that SQLite wrote outside its own sync discipline, and the folder entry that
// names it, so that a copy which has been reported as kept survives a power loss.
void syncFileAndFolder(const fs::path& file) {
    for (const fs::path& each : {file, file.parent_path()}) {
        const int fd = ::open(each.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            const int error = errno;
            if (fd >= 0) {
                ::close(fd);
            }
            throw StorageError("Could not flush " + each.string() + ": " + systemMessage(error));
        }
        ::close(fd);
    }
}
#endif

struct Database {
    sqlite3* handle = nullptr;
    ~Database() { sqlite3_close(handle); }
};

class Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void prepare(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
            SQLITE_OK) {
            throw StorageError(std::string("Could not prepare \"") + sql +
                               "\": " + sqlite3_errmsg(db));
        }
    }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Leaves a statement reset and without bindings however its use ends, so that no statement
// keeps a read transaction open (which would hold back checkpoints) and no binding outlives
// the text it points to.
class StatementUse {
public:
    explicit StatementUse(const Statement& statement) : stmt_(statement.get()) {}
    ~StatementUse() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    // The texts are bound without a copy: they outlive the step, and the binding is cleared
    // when this use ends. Returns an SQLite result code.
    int bind(int index, const std::string& text) {
        return sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    }
    int step() { return sqlite3_step(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_;
};

void execute(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StorageError(std::string("Could not run \"") + sql + "\": " + text);
    }
}

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

struct PrefsBackend::Impl {
    // Declared first so that it is released last: the next holder of the folder must not meet
    // a connection that is still closing (and checkpointing) the database.
    FolderLock lock;
    Database db;
    Statement begin, commit, rollback, select, upsert, erase, listKeys;

    explicit Impl(const fs::path& folder) : lock(folder) {}

    std::string error() const { return sqlite3_errmsg(db.handle); }

    // Runs a statement without parameters or result rows; false on failure, with the reason
    // left in error().
    bool run(const Statement& statement) {
        StatementUse use(statement);
        return use.step() == SQLITE_DONE;
    }

    // Ends an unfinished transaction. Some failures (a full disk, an I/O error) have already
    // rolled it back, and then there is nothing to do.
    void abandon() {
        if (!sqlite3_get_autocommit(db.handle)) {
            run(rollback);
        }
    }
};

PrefsBackend::PrefsBackend(fs::path path, std::unique_ptr<Impl> impl)
    : path_(std::move(path)), impl_(std::move(impl)) {}

PrefsBackend::~PrefsBackend() = default;

std::unique_ptr<StorageBackend> PrefsBackend::open(const fs::path& folder, std::string* whyNot) {
    if (whyNot) {
        whyNot->clear();
    }
    try {
#ifdef _WIN32
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            throw StorageError("Could not create the data folder " + utf8(folder) + ": " +
                               ec.message());
        }
#else
        makeFolder(folder);
#endif
        // The folder is held before the database is touched at all, so that a second copy of
        // the program never so much as recovers a journal under the first one's feet.
        auto impl = std::make_unique<Impl>(folder);
        // Absolute, so that SQLite (built to accept URIs) never reads a name as "file:...".
        const fs::path path = fs::absolute(folder) / kDatabaseFile;
        const std::string name = utf8(path);
#ifndef _WIN32
        try {
            prepareOwnerOnlyFile(path, false);
            // Files left by a run that did not close the database keep their own mode.
            for (const char* suffix : {"-wal", "-shm"}) {
                fs::path side = path;
                side += suffix;
                if (fs::exists(side)) {
                    fs::permissions(side, fs::perms::owner_read | fs::perms::owner_write);
                }
            }
        } catch (const std::exception& failure) {
            throw StorageError("Could not open the database " + name + ": " + failure.what());
        }
#endif
        sqlite3*& db = impl->db.handle;
        if (sqlite3_open_v2(name.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            throw StorageError("Could not open the database " + name + ": " +
                               (db ? sqlite3_errmsg(db) : "out of memory"));
        }
        try {
            // Nobody else writes while we hold the folder; the timeout only covers a reader
            // such as a backup tool that briefly holds the file.
            sqlite3_busy_timeout(db, 5000);
            // Each collection is one large text that is replaced whole, so it lives in a chain
            // of overflow pages that is written (and later checkpointed) page by page; 16 KiB
            // pages cut those writes by four and, measured on 1.7 MB texts, the slowest tenth
            // of durable writes by about two thirds. The size only takes effect on a new
            // database.
            execute(db, "PRAGMA page_size=16384");
            // The first statement that reads the file: a file that is not a database fails here.
            execute(db, "PRAGMA journal_mode=WAL");
            execute(db, "PRAGMA synchronous=FULL");
            // Debian builds SQLite with secure_delete on, which zeroes every freed page and so
            // writes each replaced collection twice more.
            execute(db, "PRAGMA secure_delete=OFF");
            // The log is checkpointed every 1000 pages (16 MiB) and then reused from its start;
            // one restore can grow it to the size of all data, and this gives that space back
            // at the next reuse without cutting the log of ordinary work.
            execute(db, "PRAGMA journal_size_limit=33554432");
            execute(db, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
            impl->begin.prepare(db, "BEGIN IMMEDIATE");
            impl->commit.prepare(db, "COMMIT");
            impl->rollback.prepare(db, "ROLLBACK");
            impl->select.prepare(db, "SELECT rowid FROM kv WHERE key = ?1");
            impl->upsert.prepare(db, "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
            impl->erase.prepare(db, "DELETE FROM kv WHERE key = ?1");
            impl->listKeys.prepare(db, "SELECT key FROM kv ORDER BY key");
        } catch (const StorageError& failure) {
            throw StorageError("Could not open the database " + name + ": " + failure.what());
        }
        return std::unique_ptr<StorageBackend>(new PrefsBackend(path, std::move(impl)));
    } catch (const StorageLockedError&) {
        throw;
    } catch (const std::exception& failure) {
        if (whyNot) {
            *whyNot = failure.what();
        }
        return std::make_unique<MemoryBackend>(false);
    }
}

std::optional<std::string> PrefsBackend::read(const std::string& key) {
    sqlite3_int64 row = 0;
    {
        StatementUse use(impl_->select);
        int rc = use.bind(1, key);
        if (rc == SQLITE_OK)
            rc = use.step();
        if (rc == SQLITE_DONE)
            return std::nullopt;
        if (rc != SQLITE_ROW)
            throw StorageError("Could not read \"" + key + "\": " + impl_->error());
        row = sqlite3_column_int64(use.get(), 0);
    }
    // Large texts span many overflow pages. Reading them as a blob copies them straight into
    // the result, where the column value would first be assembled in a buffer of SQLite's own.
    // Spare capacity at the end lets the JSON reader, which reads a few dozen bytes past the
    // text, parse it where it lies.
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(impl_->db.handle, "main", "kv", "value", row, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        throw StorageError("Could not read \"" + key + "\": " + impl_->error());
    }
    const int size = sqlite3_blob_bytes(blob);
    std::string out;
    out.reserve(std::size_t(size) + kReadSlack);
    out.resize(std::size_t(size));
    const int rc = size > 0 ? sqlite3_blob_read(blob, out.data(), size, 0) : SQLITE_OK;
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK)
        throw StorageError("Could not read \"" + key + "\": " + impl_->error());
    return out;
}

void PrefsBackend::apply(const WriteBatch& batch) {
    if (batch.changes.empty()) {
        return;
    }
    Impl& d = *impl_;
    if (!d.run(d.begin)) {
        throw StorageError("Could not start saving: " + d.error());
    }
    // Rolls back on every way out but the commit; the reason of a failure is taken into the
    // exception before this runs, as ROLLBACK replaces SQLite's last message.
    struct Transaction {
        Impl& d;
        bool open = true;
        ~Transaction() {
            if (open) {
                d.abandon();
            }
        }
    } transaction{d};

    for (const auto& [key, text] : batch.changes) {
        StatementUse use(text ? d.upsert : d.erase);
        int rc = use.bind(1, key);
        if (rc == SQLITE_OK && text) {
            rc = use.bind(2, *text);
        }
        if (rc == SQLITE_OK) {
            rc = use.step();
        }
        if (rc != SQLITE_DONE) {
            throw StorageError((text ? "Could not save \"" : "Could not remove \"") + key +
                               "\": " + d.error());
        }
    }
    if (!d.run(d.commit)) {
        throw StorageError("Could not save the changes: " + d.error());
    }
    transaction.open = false;
}

std::vector<std::string> PrefsBackend::keys() {
    StatementUse use(impl_->listKeys);
    std::vector<std::string> out;
    int rc;
    while ((rc = use.step()) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(use.get(), 0);
        const int size = sqlite3_column_bytes(use.get(), 0);
        out.emplace_back(reinterpret_cast<const char*>(text), std::size_t(size));
    }
    if (rc != SQLITE_DONE) {
        throw StorageError("Could not list the stored keys: " + impl_->error());
    }
    return out;
}

std::string PrefsBackend::preserveCopy() {
    const fs::path folder = path_.parent_path();
    const std::string stamp = "korvane-recovery-" + timeStamp();
    fs::path copy;
    // The name is claimed by creating the file (empty, which VACUUM INTO accepts), so two
    // copies within one second get different names and the copy is owner-only from the start.
    for (int counter = 1;; ++counter) {
        std::string name = stamp;
        if (counter > 1) {
            name += '-';
            name += std::to_string(counter);
        }
        name += ".sqlite3";
        copy = folder / name;
#ifdef _WIN32
        const HANDLE file = ::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
            break;
        }
        if (::GetLastError() != ERROR_FILE_EXISTS || counter >= 1000) {
            throw StorageError("Could not create the copy " + utf8(copy) + " (error " +
                               std::to_string(::GetLastError()) + ")");
        }
#else
        try {
            prepareOwnerOnlyFile(copy, true);
            break;
        } catch (const std::system_error& failure) {
            if (failure.code().value() != EEXIST || counter >= 1000) {
                throw StorageError("Could not create the copy " + copy.string() + ": " +
                                   failure.code().message());
            }
        }
#endif
    }
    const std::string name = utf8(copy);
    Statement vacuum;
    try {
        vacuum.prepare(impl_->db.handle, "VACUUM INTO ?1");
    } catch (const StorageError&) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        throw;
    }
    StatementUse use(vacuum);
    int rc = use.bind(1, name);
    if (rc == SQLITE_OK) {
        rc = use.step();
    }
    if (rc != SQLITE_DONE) {
        const std::string why = impl_->error();
        std::error_code ignored;
        fs::remove(copy, ignored);
        throw StorageError("Could not copy the database to " + name + ": " + why);
    }
#ifndef _WIN32
    syncFileAndFolder(copy);
#endif
    return name;
}

} // namespace korvane
