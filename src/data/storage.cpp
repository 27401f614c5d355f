#include "data/storage.h"

#include "data/folder_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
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
using namespace folder_files;

// ---- PrefsBackend ----

namespace {

// Marks a database as this program's own ("KVRN" as PRAGMA application_id), so that an empty or
// foreign file in its place is never taken for a site without data.
constexpr std::int64_t kApplicationId = 0x4B56524E;

constexpr std::string_view kRecoveryPrefix = "korvane-recovery-";
constexpr std::string_view kPartialSuffix = ".partial";

// SQLite's message for the last failure on `db`, with a full disk named as such: SQLite calls it
// "disk I/O error" when the system refused to grow its shared-memory file.
std::string failureText(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db);
    if ((code & 0xff) == SQLITE_FULL) {
        return std::string(kDiskFull);
    }
    if ((code & 0xff) == SQLITE_IOERR) {
        const int system = sqlite3_system_errno(db);
#ifdef _WIN32
        if (system == ERROR_DISK_FULL || system == ERROR_HANDLE_DISK_FULL) {
#else
        if (system == ENOSPC) {
#endif
            return std::string(kDiskFull);
        }
    }
    return sqlite3_errmsg(db);
}

// A failure of SQLite, with what is needed to tell whether the data can be written at all.
class SqliteFailure : public StorageError {
public:
    SqliteFailure(const std::string& message, sqlite3* db)
        : StorageError(message), code_(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM),
          system_(db ? sqlite3_system_errno(db) : 0) {}

    // kDiskFull or kFolderReadOnly when the failure says that nothing can be written here;
    // empty for any other.
    std::string cannotWrite() const {
        const int primary = code_ & 0xff;
#ifdef _WIN32
        const bool full = system_ == ERROR_DISK_FULL || system_ == ERROR_HANDLE_DISK_FULL;
        const bool readOnly = system_ == ERROR_WRITE_PROTECT || system_ == ERROR_ACCESS_DENIED;
#else
        const bool full = system_ == ENOSPC;
        const bool readOnly = system_ == EROFS || system_ == EACCES || system_ == EPERM;
#endif
        if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && full)) {
            return std::string(kDiskFull);
        }
        if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
            (primary == SQLITE_IOERR && readOnly)) {
            return std::string(kFolderReadOnly);
        }
        return {};
    }

private:
    int code_;
    int system_;
};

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

void execute(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = failureText(db);
        sqlite3_free(message);
        throw SqliteFailure("Could not run \"" + sql + "\": " + text, db);
    }
}

// The result codes of a file that is not a sound SQLite database.
bool isDamage(int code) {
    code &= 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

std::string damaged(const fs::path& database, const std::string& why) {
    return "The database file " + utf8(database) + " is damaged: " + why;
}

// One open database and the statements that the backend runs on it.
struct Connection {
    Database db;
    Statement begin, commit, rollback, select, upsert, erase, listKeys;

    // Throws StorageError with SQLite's reason alone; the caller names the file.
    void open(const fs::path& file, int flags) { openName(utf8(file), flags); }

    // The same for a name in UTF-8, which may be a URI.
    void openName(const std::string& name, int flags) {
        if (sqlite3_open_v2(name.c_str(), &db.handle, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            throw SqliteFailure(db.handle ? error() : "out of memory", db.handle);
        }
        // Nobody else writes while we hold the folder; the timeout only covers a reader such as
        // a backup tool that briefly holds the file.
        sqlite3_busy_timeout(db.handle, 5000);
    }

    // Off, closing leaves the files exactly as they are: no checkpoint writes the log into a
    // database that is not ours or is damaged.
    void checkpointOnClose(bool on) {
        sqlite3_db_config(db.handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, on ? 0 : 1, nullptr);
    }

    void prepareStatements() {
        begin.prepare(db.handle, "BEGIN IMMEDIATE");
        commit.prepare(db.handle, "COMMIT");
        rollback.prepare(db.handle, "ROLLBACK");
        select.prepare(db.handle, "SELECT rowid FROM kv WHERE key = ?1");
        upsert.prepare(db.handle, "INSERT INTO kv(key, value) VALUES(?1, ?2) "
                                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
        erase.prepare(db.handle, "DELETE FROM kv WHERE key = ?1");
        listKeys.prepare(db.handle, "SELECT key FROM kv ORDER BY key");
    }

    std::string error() const { return failureText(db.handle); }
    int errorCode() const { return sqlite3_errcode(db.handle); }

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

    void apply(const WriteBatch& batch) {
        if (batch.changes.empty()) {
            return;
        }
        if (!run(begin)) {
            throw StorageError("Could not start saving: " + error());
        }
        // Rolls back on every way out but the commit; the reason of a failure is taken into the
        // exception before this runs, as ROLLBACK replaces SQLite's last message.
        struct Transaction {
            Connection& c;
            bool open = true;
            ~Transaction() {
                if (open) {
                    c.abandon();
                }
            }
        } transaction{*this};

        for (const auto& [key, text] : batch.changes) {
            StatementUse use(text ? upsert : erase);
            int rc = use.bind(1, key);
            if (rc == SQLITE_OK && text) {
                rc = use.bind(2, *text);
            }
            if (rc == SQLITE_OK) {
                rc = use.step();
            }
            if (rc != SQLITE_DONE) {
                throw StorageError((text ? "Could not save \"" : "Could not remove \"") + key +
                                   "\": " + error());
            }
        }
        if (!run(commit)) {
            throw StorageError("Could not save the changes: " + error());
        }
        transaction.open = false;
    }
};

// Runs a query that gives one number; returns SQLite's result code (SQLITE_OK for a row).
int queryNumber(sqlite3* db, const char* sql, sqlite3_int64& value) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

enum class Owner { ours, oursUnmarked, other, damaged };

// Whose the database is, found by reading alone. One from before the mark is ours when it has
// our table, empty (nothing was ever saved) or holding keys of ours.
Owner ownerOf(sqlite3* db, std::string& why) {
    sqlite3_int64 id = 0;
    sqlite3_int64 hasTable = 0;
    sqlite3_int64 hasOurKeys = 0;
    int rc = queryNumber(db, "PRAGMA application_id", id);
    if (rc == SQLITE_OK) {
        rc = queryNumber(db,
                         "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kv'",
                         hasTable);
    }
    if (rc == SQLITE_OK && id == 0 && hasTable) {
        rc = queryNumber(db,
                         "SELECT NOT EXISTS (SELECT 1 FROM kv) "
                         "OR EXISTS (SELECT 1 FROM kv WHERE key >= 'kv1.' AND key < 'kv1/')",
                         hasOurKeys);
        if (rc == SQLITE_ERROR) { // a table of that name, but not with our columns
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        if (isDamage(rc)) {
            return Owner::damaged;
        }
        throw StorageError(why);
    }
    if (id == kApplicationId) {
        return hasTable ? Owner::ours : Owner::other;
    }
    return id == 0 && hasTable && hasOurKeys ? Owner::oursUnmarked : Owner::other;
}

// The connection to the database in place, ready for use; or nothing, with the reason in
// `unusable`, when the file is empty, holds no data of ours or is damaged. Such a file is only
// read, never written, and is left exactly as it was.
std::unique_ptr<Connection> connect(const fs::path& path, std::string& unusable) {
    // SQLite would take an empty file for a new database (and delete a log beside it unread).
    if (fs::file_size(path) == 0) {
        unusable = "The database file " + utf8(path) + " is empty";
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->open(path, SQLITE_OPEN_READWRITE);
    sqlite3* db = connection->db.handle;
    connection->checkpointOnClose(false);
    std::string why;
    switch (ownerOf(db, why)) {
    case Owner::damaged:
        unusable = damaged(path, why);
        return nullptr;
    case Owner::other:
        unusable = "The database file " + utf8(path) + " holds no Korvane Pro data";
        return nullptr;
    case Owner::oursUnmarked:
        execute(db, "PRAGMA application_id=" + std::to_string(kApplicationId));
        break;
    case Owner::ours:
        break;
    }
    connection->checkpointOnClose(true);
    execute(db, "PRAGMA journal_mode=WAL");
    execute(db, "PRAGMA synchronous=FULL");
    // Debian builds SQLite with secure_delete on, which zeroes every freed page and so writes
    // each replaced collection twice more.
    execute(db, "PRAGMA secure_delete=OFF");
    // The log is checkpointed every 1000 pages (16 MiB) and then reused from its start; one
    // restore can grow it to the size of all data, and this gives that space back at the next
    // reuse without cutting the log of ordinary work.
    execute(db, "PRAGMA journal_size_limit=33554432");
    connection->prepareStatements();
    return connection;
}

// Makes a new database of ours that holds `batch`, and puts it in the place of whatever is at
// `path` (nothing, or a damaged database whose copy is kept) together with that one's log. It
// is made under another name and renamed, so the file at `path` is never a half-made database:
// an empty or unmarked file there is not one that we were making. The folder's hold moves to the
// new file before it takes the place.
void createDatabase(const fs::path& path, const WriteBatch& batch, FolderLock& lock) {
    const fs::path fresh = withSuffix(path, ".new");
    // Left by a run that stopped while making one.
    fs::remove(fresh);
    fs::remove(withSuffix(fresh, "-journal"));
#ifndef _WIN32
    // Owner-only from the start (see closeUp).
    const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw StorageError("Could not create " + fresh.string() + ": " + systemMessage(errno));
    }
    ::close(fd);
#endif
    {
        Connection connection;
        connection.open(fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        sqlite3* db = connection.db.handle;
        // Each collection is one large text that is replaced whole, so it lives in a chain of
        // overflow pages that is written (and later checkpointed) page by page; 16 KiB pages cut
        // those writes by four and, measured on 1.7 MB texts, the slowest tenth of durable
        // writes by about two thirds. The size can only be chosen for a new database.
        execute(db, "PRAGMA page_size=16384");
        execute(db, "PRAGMA application_id=" + std::to_string(kApplicationId));
        execute(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        connection.prepareStatements();
        connection.apply(batch);
    }
    syncEntry(fresh);
    lock.holdDatabase(fresh);
    // The old log must not be replayed into the new database.
    fs::remove(withSuffix(path, "-wal"));
    fs::remove(withSuffix(path, "-shm"));
    fs::rename(fresh, path);
    syncEntry(path.parent_path());
}

// A 64-bit FNV-1a hash of the database's bytes and its log's: the same stored data gives the
// same hash on every start, so it is copied only once. Nothing here defends against anyone:
// the files are the user's own.
std::string contentHash(const fs::path& database) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto mix = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    };
    std::vector<char> buffer(std::size_t{1} << 16);
    for (const fs::path& file : {database, withSuffix(database, "-wal")}) {
        std::uint64_t size = 0;
        std::ifstream in(file, std::ios::binary);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto got = static_cast<std::size_t>(in.gcount());
            for (std::size_t i = 0; i < got; ++i) {
                mix(static_cast<unsigned char>(buffer[i]));
            }
            size += got;
        }
        // Where one file ends counts too.
        for (int shift = 0; shift < 64; shift += 8) {
            mix(static_cast<unsigned char>(size >> shift));
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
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

// SQLite's URI for a file name: "file:" and the absolute path, with the characters that a URI
// gives a meaning escaped ("%", "?", "#"), and forward slashes on Windows.
std::string fileUri(const fs::path& path) {
    std::string uri = "file:";
#ifdef _WIN32
    uri += '/'; // before the drive letter
#endif
    for (const char c : utf8(path)) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 0xF];
#ifdef _WIN32
        } else if (c == '\\') {
            uri += '/';
#endif
        } else {
            uri += c;
        }
    }
    return uri;
}

// A private folder for a copy of the data, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }

    const fs::path& make() {
        const fs::path base = fs::temp_directory_path();
        for (unsigned attempt = 0;; ++attempt) {
            const fs::path candidate =
                base / ("korvane-read-" + timeStamp() + "-" + std::to_string(attempt));
            std::error_code ec;
#ifdef _WIN32
            const bool made = fs::create_directory(candidate, ec);
#else
            const bool made = ::mkdir(candidate.c_str(), 0700) == 0;
            if (!made && errno != EEXIST) {
                ec.assign(errno, std::generic_category());
            }
#endif
            if (made) {
                path_ = candidate;
                return path_;
            }
            if (ec || attempt >= 100) {
                throw StorageError("Could not make a private folder in " + utf8(base) + ": " +
                                   (ec ? ec.message() : std::string("all names taken")));
            }
        }
    }

private:
    fs::path path_;
};

// What the database file looked like when a reader opened it without SQLite's locks.
struct FileStamp {
    std::uintmax_t size = 0;
    fs::file_time_type changed;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const fs::path& file) {
    std::error_code ec;
    FileStamp stamp{fs::file_size(file, ec), {}};
    if (!ec) {
        stamp.changed = fs::last_write_time(file, ec);
    }
    if (ec) {
        return std::nullopt;
    }
    return stamp;
}

// Checks that the connection reads a database of ours, and gets it ready; nothing, with the
// reason in `unusable`, when it is not ours or is damaged.
std::unique_ptr<Connection> readyForReading(std::unique_ptr<Connection> connection,
                                            const fs::path& path, std::string& unusable) {
    std::string why;
    switch (ownerOf(connection->db.handle, why)) {
    case Owner::damaged:
        unusable = damaged(path, why);
        return nullptr;
    case Owner::other:
        unusable = "The database file " + utf8(path) + " holds no Korvane Pro data";
        return nullptr;
    case Owner::oursUnmarked:
    case Owner::ours:
        break;
    }
    connection->prepareStatements();
    return connection;
}

// How a reader reads the data, and what it must check as it goes.
struct ReadingRoad {
    std::unique_ptr<Connection> connection;
    // Set when the database file is read as immutable, without SQLite's locks: a writer that
    // starts meanwhile may change it, and then what is read is no longer one snapshot.
    std::optional<FileStamp> stamp;
};

// The data at `path` for reading alone, changing nothing in the folder (SQLite would create its
// log and index files beside the database even to read it), and consistent however a writer
// works beside it:
//  * With a log and its index in place (a writer has the database open, or one stopped without
//    closing it), SQLite reads them as they are, in one read transaction that is kept for the
//    reader's whole life: the state before or after each of the writer's transactions, never a
//    mix. It marks its reading in the index file, which is what that file is for, and leaves
//    both files as they are.
//  * A log without its index (no writer can have the database open): the database and its log
//    are copied to `scratch`, where SQLite may take the log in.
//  * No log: the database file alone holds everything and is read as an immutable file. Its size
//    and time of change are kept, and each read checks that no writer that started meanwhile has
//    changed it.
ReadingRoad connectReadOnly(const fs::path& path, ScratchFolder& scratch, std::string& unusable) {
    ReadingRoad road;
    if (fs::file_size(path) == 0) {
        unusable = "The database file " + utf8(path) + " is empty";
        return road;
    }
    const fs::path log = withSuffix(path, "-wal");
    std::error_code ec;
    const bool hasLog = fs::is_regular_file(log, ec);
    const bool hasIndex = fs::is_regular_file(withSuffix(path, "-shm"), ec);
    if (hasLog && hasIndex) {
        try {
            auto connection = std::make_unique<Connection>();
            connection->openName(fileUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            connection->checkpointOnClose(false);
            execute(connection->db.handle, "BEGIN");
            // The first read in the transaction fixes its snapshot.
            road.connection = readyForReading(std::move(connection), path, unusable);
            return road;
        } catch (const StorageError&) {
            // An index that this reader cannot use (it cannot be written, and no writer keeps
            // it up) serves no writer either: the copy below is read instead.
            unusable.clear();
        }
    }
    if (hasLog && fs::file_size(log, ec) > 0) {
        const fs::path copy = scratch.make() / PrefsBackend::kDatabaseFile;
        fs::copy_file(path, copy);
        fs::copy_file(log, withSuffix(copy, "-wal"));
        road.connection = connect(copy, unusable);
        // The reasons name the database that the user knows, not the copy.
        const std::string copyName = utf8(copy);
        if (const auto at = unusable.find(copyName); at != std::string::npos) {
            unusable.replace(at, copyName.size(), utf8(path));
        }
        return road;
    }
    road.stamp = stampOf(path);
    auto connection = std::make_unique<Connection>();
    connection->openName(fileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    road.connection = readyForReading(std::move(connection), path, unusable);
    return road;
}

} // namespace

struct PrefsBackend::Impl {
    // Declared first so that it is released last: the next holder of the folder must not meet
    // a connection that is still closing (and checkpointing) the database. A reader holds
    // nothing.
    std::optional<FolderLock> lock;
    // Where a reader keeps its copy of the data, if it needs one; removed after the connection
    // to that copy is closed.
    ScratchFolder scratch;
    // Absent only while the database in place is unusable.
    std::unique_ptr<Connection> connection;
    // Why the database in place cannot be read as ours (it is empty, holds no data of ours, or
    // is damaged); empty while it can.
    std::string unusable;
    // The unusable database has been copied, so it may be replaced.
    bool copyKept = false;
    // Every write and copy is refused: why (for a writer that found that nothing can be
    // written), or empty for a reader that only ever reads.
    bool readOnly = false;
    std::string whyReadOnly;
    // See ReadingRoad.
    std::optional<FileStamp> stamp;
    bool changedWhileRead = false;

    void readFrom(ReadingRoad road) {
        connection = std::move(road.connection);
        stamp = road.stamp;
    }

    // For a reader of the database file as immutable: raises StorageError once a writer has
    // changed the file since it was opened, as what was read before may not match what follows.
    void checkUnchanged(const fs::path& path) {
        if (stamp && stampOf(path) != stamp) {
            changedWhileRead = true;
            throw StorageError("The database " + utf8(path) + " changed while it was read");
        }
    }

    // A failed read of a database that turns out damaged: nothing more is read from it or
    // written to it, not even at closing.
    void noteFailure(const fs::path& path) {
        if (isDamage(connection->errorCode())) {
            unusable = damaged(path, connection->error());
            connection->checkpointOnClose(false);
        }
    }

    // A clean copy of the database in `copy`, written by SQLite; false, and no file there, when
    // it cannot read the whole database.
    bool vacuumInto(const fs::path& copy, const fs::path& path) {
        sqlite3_stmt* stmt = nullptr;
        const std::string name = utf8(copy);
        int rc = sqlite3_prepare_v2(connection->db.handle, "VACUUM INTO ?1", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_bind_text64(stmt, 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_DONE) {
            noteFailure(path);
        }
        sqlite3_finalize(stmt);
        if (rc == SQLITE_DONE) {
            return true;
        }
        fs::remove(copy);
        return false;
    }
};

PrefsBackend::PrefsBackend(fs::path path, std::unique_ptr<Impl> impl)
    : path_(std::move(path)), impl_(std::move(impl)) {}

PrefsBackend::~PrefsBackend() = default;

std::unique_ptr<StorageBackend> PrefsBackend::open(const fs::path& folder, std::string* whyNot,
                                                   std::string_view holder) {
    if (whyNot) {
        whyNot->clear();
    }
    try {
        makeFolder(folder);
        // Absolute, so that SQLite (built to accept URIs) never reads a name as "file:...".
        const fs::path path = fs::absolute(folder) / kDatabaseFile;
        std::string blocked = writeBlocker(folder, path);
        auto impl = std::make_unique<Impl>();
        // The folder is held before the database is touched at all, so that a second copy of
        // the program never so much as recovers a journal under the first one's feet.
        impl->lock.emplace(folder, blocked.empty());
        try {
            if (!fs::exists(path)) {
                if (!blocked.empty()) {
                    throw StorageError(blocked);
                }
                createDatabase(path, WriteBatch(), *impl->lock);
            } else if (!fs::is_regular_file(path)) {
                throw StorageError("it is not a file");
            } else {
                impl->lock->holdDatabase(path);
            }
            if (blocked.empty()) {
                try {
                    for (const char* suffix : {"", "-wal", "-shm"}) {
                        closeUp(withSuffix(path, suffix));
                    }
                    impl->connection = connect(path, impl->unusable);
                } catch (const SqliteFailure& failure) {
                    blocked = failure.cannotWrite();
                    if (blocked.empty()) {
                        throw;
                    }
                    impl->connection.reset();
                    impl->unusable.clear();
                }
            }
        } catch (const StorageLockedError&) {
            throw;
        } catch (const std::exception& failure) {
            throw StorageError("Could not open the database " + utf8(path) + ": " + failure.what());
        }
        if (!blocked.empty()) {
            // Saved data that cannot be written is still shown, and nothing is written over it.
            impl->readOnly = true;
            impl->whyReadOnly = blocked;
            try {
                impl->readFrom(connectReadOnly(path, impl->scratch, impl->unusable));
            } catch (const std::exception& failure) {
                impl->unusable =
                    "The database " + utf8(path) + " cannot be read: " + failure.what();
            }
        } else {
            impl->lock->recordHolder(holder);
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

std::unique_ptr<StorageBackend> PrefsBackend::openReadOnly(const fs::path& folder) {
    auto impl = std::make_unique<Impl>();
    impl->readOnly = true;
    const fs::path path = fs::absolute(folder) / kDatabaseFile;
    try {
        if (!fs::is_regular_file(path)) {
            throw StorageError("there is no such file");
        }
        impl->readFrom(connectReadOnly(path, impl->scratch, impl->unusable));
    } catch (const std::exception& failure) {
        throw StorageError("Could not open the database " + utf8(path) + ": " + failure.what());
    }
    return std::unique_ptr<StorageBackend>(new PrefsBackend(path, std::move(impl)));
}

std::string PrefsBackend::readOnlyReason() const {
    return impl_->whyReadOnly;
}

bool PrefsBackend::changedWhileRead() const {
    return impl_->changedWhileRead;
}

void PrefsBackend::refuseIfReadOnly() const {
    if (!impl_->readOnly) {
        return;
    }
    if (impl_->whyReadOnly.empty()) {
        throw StorageError("The database " + utf8(path_) + " is open for reading only");
    }
    throw StorageError(impl_->whyReadOnly + ": nothing can be saved in " +
                       utf8(path_.parent_path()) + " until Korvane Pro is started again");
}

std::optional<std::string> PrefsBackend::read(const std::string& key) {
    Impl& d = *impl_;
    if (!d.unusable.empty()) {
        throw StorageError(d.unusable);
    }
    Connection& c = *d.connection;
    auto fail = [&]() -> StorageError {
        StorageError error("Could not read \"" + key + "\": " + c.error());
        d.noteFailure(path_);
        return error;
    };
    sqlite3_int64 row = 0;
    {
        StatementUse use(c.select);
        int rc = use.bind(1, key);
        if (rc == SQLITE_OK)
            rc = use.step();
        if (rc == SQLITE_DONE)
            return std::nullopt;
        if (rc != SQLITE_ROW)
            throw fail();
        row = sqlite3_column_int64(use.get(), 0);
    }
    // Large texts span many overflow pages. Reading them as a blob copies them straight into
    // the result, where the column value would first be assembled in a buffer of SQLite's own.
    // Spare capacity at the end lets the JSON reader, which reads a few dozen bytes past the
    // text, parse it where it lies.
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(c.db.handle, "main", "kv", "value", row, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        throw fail();
    }
    const int size = sqlite3_blob_bytes(blob);
    std::string out;
    out.reserve(std::size_t(size) + kReadSlack);
    out.resize(std::size_t(size));
    const int rc = size > 0 ? sqlite3_blob_read(blob, out.data(), size, 0) : SQLITE_OK;
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK)
        throw fail();
    d.checkUnchanged(path_);
    return out;
}

void PrefsBackend::apply(const WriteBatch& batch) {
    refuseIfReadOnly();
    Impl& d = *impl_;
    if (d.unusable.empty()) {
        d.connection->apply(batch);
        return;
    }
    if (batch.changes.empty()) {
        return;
    }
    if (!d.copyKept) {
        throw StorageError(d.unusable + "; no copy of it could be kept, so nothing is written " +
                           "over it.");
    }
    // The copy holds the old files; a new database with the batch takes their place.
    d.connection.reset();
    std::string unusable;
    try {
        createDatabase(path_, batch, *d.lock);
        d.connection = connect(path_, unusable);
    } catch (const std::exception& failure) {
        throw StorageError("Could not replace the database " + utf8(path_) + ": " + failure.what());
    }
    if (!d.connection) {
        throw StorageError("Could not replace the database " + utf8(path_) + ": " + unusable);
    }
    d.unusable.clear();
    d.copyKept = false;
}

bool PrefsBackend::replacesOnNextWrite() const {
    return !impl_->unusable.empty();
}

std::vector<std::string> PrefsBackend::keys() {
    Impl& d = *impl_;
    if (!d.unusable.empty()) {
        throw StorageError(d.unusable);
    }
    StatementUse use(d.connection->listKeys);
    std::vector<std::string> out;
    int rc;
    while ((rc = use.step()) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(use.get(), 0);
        const int size = sqlite3_column_bytes(use.get(), 0);
        out.emplace_back(reinterpret_cast<const char*>(text), std::size_t(size));
    }
    if (rc != SQLITE_DONE) {
        StorageError error("Could not list the stored keys: " + d.connection->error());
        d.noteFailure(path_);
        throw error;
    }
    d.checkUnchanged(path_);
    return out;
}

std::string PrefsBackend::preserveCopy() {
    refuseIfReadOnly();
    Impl& d = *impl_;
    const fs::path folder = path_.parent_path();
    try {
        // The log goes into the database first, so that the same data hashes alike whether or
        // not the last run ended with some of it still in the log.
        if (d.unusable.empty()) {
            sqlite3_wal_checkpoint_v2(d.connection->db.handle, nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                      nullptr, nullptr);
        }
        const std::string hash = contentHash(path_);
        std::vector<fs::path> partial;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = utf8(entry.path().filename());
            if (!name.starts_with(kRecoveryPrefix) || !entry.is_directory()) {
                continue;
            }
            if (name.ends_with("-" + hash)) { // this data, copied at an earlier start
                d.copyKept = true;
                return utf8(entry.path());
            }
            if (name.ends_with(kPartialSuffix)) {
                partial.push_back(entry.path());
            }
        }
        // Left by a run that stopped while copying.
        for (const fs::path& stale : partial) {
            fs::remove_all(stale);
        }

        const fs::path copy = folder / (std::string(kRecoveryPrefix) + timeStamp() + "-" + hash);
        const fs::path making = withSuffix(copy, kPartialSuffix);
        makeFolder(making);
        const fs::path database = making / kDatabaseFile;
        const bool copied = d.unusable.empty() && d.vacuumInto(database, path_);
        // A database that SQLite cannot read whole is copied as it lies on the disk, with its
        // log and index, so that whatever can still be recovered from it is kept.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const fs::path from = withSuffix(path_, suffix);
            const fs::path to = withSuffix(database, suffix);
            if (!copied && fs::exists(from)) {
                fs::copy_file(from, to);
            }
            if (fs::exists(to)) {
                closeUp(to);
                syncEntry(to);
            }
        }
        syncEntry(making);
        fs::rename(making, copy);
        syncEntry(folder);
        d.copyKept = true;
        return utf8(copy);
    } catch (const std::exception& failure) {
        throw StorageError("Could not keep a copy of the database " + utf8(path_) + ": " +
                           failure.what());
    }
}

} // namespace korvane
