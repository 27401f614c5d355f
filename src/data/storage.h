#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// A failure of the stored data: a write that did not reach the disk, a database that cannot be
// used. The message says what failed.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that the user chose (a report or backup to save, a chart to read) that cannot be read
// or written. The message says which file and why; reason() is the why alone, for callers that
// name the file in their own words.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // `could not VERB "PATH": REASON`, the message that the command line prints as it is.
    FileError(std::string_view verb, std::string_view path, std::string_view reason)
        : std::runtime_error(describe(verb, path, reason)),
          reasonAt_(std::string_view(what()).size() - reason.size()) {}

    std::string_view reason() const noexcept { return std::string_view(what()).substr(reasonAt_); }

private:
    static std::string describe(std::string_view verb, std::string_view path,
                                std::string_view reason) {
        std::string message = "could not ";
        message += verb;
        message += " \"";
        message += path;
        message += "\": ";
        message += reason;
        return message;
    }

    // An offset rather than a second string: copying an exception must not throw.
    std::size_t reasonAt_ = 0;
};

// The data folder is held by another program: a running copy of this one, or a command that
// changes its data.
class StorageLockedError : public StorageError {
public:
    StorageLockedError(const std::string& message, std::string holder)
        : StorageError(message), holder_(std::make_shared<const std::string>(std::move(holder))) {}

    // Who holds the folder, as the holder recorded it (PrefsBackend::kProgramHolder for the
    // program itself); empty when it left no record.
    const std::string& holder() const noexcept { return *holder_; }

private:
    // Shared: copying an exception must not throw.
    std::shared_ptr<const std::string> holder_;
};

// The writes of one store operation: each key gets a new text, or is removed (no text).
// Applied in order, all or nothing.
struct WriteBatch {
    std::vector<std::pair<std::string, std::optional<std::string>>> changes;

    WriteBatch& write(std::string key, std::string text) {
        changes.emplace_back(std::move(key), std::move(text));
        return *this;
    }
    WriteBatch& remove(std::string key) {
        changes.emplace_back(std::move(key), std::nullopt);
        return *this;
    }
};

// The key-value store of texts that holds every collection under its "kv1." key.
class StorageBackend {
public:
    // Texts that read() returns have at least this much spare capacity.
    static constexpr std::size_t kReadSlack = 64;

    virtual ~StorageBackend() = default;

    virtual std::optional<std::string> read(const std::string& key) = 0;
    // Commits every change of the batch as one transaction, or none of them; raises
    // StorageError when it cannot.
    virtual void apply(const WriteBatch& batch) = 0;
    // All keys that hold a text, in ascending order.
    virtual std::vector<std::string> keys() = 0;
    // Keeps a complete copy of everything stored, as it is now, where no later write touches it,
    // and tells where it is (a folder, or a key prefix). Raises StorageError when it cannot.
    virtual std::string preserveCopy() = 0;
    // True when the texts survive the end of the run.
    virtual bool persistent() const = 0;
    // Why nothing can be written (the disk is full, the folder is read-only), or empty when
    // writes are taken. Every batch is then refused with that reason.
    virtual std::string readOnlyReason() const { return {}; }
    // True while what is stored cannot be changed a key at a time (it is damaged, or not data
    // of ours): the next batch replaces all of it (once a copy is kept), so it must carry every
    // key.
    virtual bool replacesOnNextWrite() const { return false; }

    void write(const std::string& key, const std::string& text) {
        apply(WriteBatch().write(key, text));
    }
    void remove(const std::string& key) { apply(WriteBatch().remove(key)); }
};

// Texts in memory for one run, used when the preferences database cannot be opened (and in
// tests).
class MemoryBackend : public StorageBackend {
public:
    explicit MemoryBackend(bool persistent = false) : persistent_(persistent) {}

    std::optional<std::string> read(const std::string& key) override;
    void apply(const WriteBatch& batch) override;
    std::vector<std::string> keys() override;
    // Copies every "kv1." key that is not itself a copy to "kv1.recovery." + key; returns
    // "kv1.recovery.".
    std::string preserveCopy() override;
    bool persistent() const override { return persistent_; }

private:
    std::map<std::string, std::string> texts_;
    bool persistent_;
};

// The per-user preferences database: one SQLite file in the given folder, table
// kv(key TEXT PRIMARY KEY, value TEXT NOT NULL), WAL journal with full sync, readable and
// writable by its user only, marked as ours with PRAGMA application_id. One process at a time
// holds the folder.
//
// A database file that is empty, holds no data of ours or is damaged is never taken for a new
// site nor written to: read() raises StorageError with the reason (so the store reports a load
// problem), preserveCopy() keeps its files as they are, and only then does the next batch
// replace it with a new database.
class PrefsBackend : public StorageBackend {
public:
    static constexpr const char* kDatabaseFile = "korvane.sqlite3";
    // Held with an exclusive lock while a writer starts, and holding the name of the writer:
    // one writer per folder (see folder_files::FolderLock).
    static constexpr const char* kLockFile = "korvane.lock";
    // The holder that the program itself records.
    static constexpr const char* kProgramHolder = "Korvane Pro";

    // Opens (creating when needed, owner-only) the folder and the database in it, for `holder`
    // (recorded in the lock file, for a program that is refused). Raises StorageLockedError
    // when another backend, in this or another process, holds the folder.
    //
    // Saved data that cannot be written (the disk is full, the folder, its medium, the database
    // or a side file of SQLite's cannot be written) is opened for reading, as by openReadOnly,
    // with readOnlyReason() saying why; every batch is refused with that reason. A folder that
    // cannot be used at all, holding no data, gives a MemoryBackend that is not persistent, so
    // the program can still run, and puts the reason into `whyNot` when it is given.
    static std::unique_ptr<StorageBackend> open(const std::filesystem::path& folder,
                                                std::string* whyNot = nullptr,
                                                std::string_view holder = kProgramHolder);

    // The folder's data for reading alone, by a program other than the one that keeps it, even
    // while that one runs and writes: one consistent snapshot, without the writer's lock and
    // without creating or changing a file in the folder (SQLite marks its reading in an index
    // file that is there already). StorageError when there is no database. A database that
    // cannot be read as ours makes read() raise StorageError as with open(); apply() and
    // preserveCopy() always raise StorageError. A read raises StorageError, and
    // changedWhileRead() turns true, when a writer that started meanwhile changed the file that
    // was read without SQLite's locks: a new reader then reads again.
    static std::unique_ptr<StorageBackend> openReadOnly(const std::filesystem::path& folder);

    ~PrefsBackend() override;
    PrefsBackend(const PrefsBackend&) = delete;
    PrefsBackend& operator=(const PrefsBackend&) = delete;

    std::optional<std::string> read(const std::string& key) override;
    void apply(const WriteBatch& batch) override;
    std::vector<std::string> keys() override;
    // A folder beside the database holding a copy of it under its own name: a clean one made by
    // SQLite, or, when SQLite cannot read it whole, its files (with the -wal and -shm files) as
    // they lie on the disk. The name carries the local time of the copy and a hash of the
    // database's and its log's bytes ("korvane-recovery-20261215-021500-3f9c0a1b2c3d4e5f"):
    // when a copy of the same bytes exists, that one's path is returned and nothing is copied.
    std::string preserveCopy() override;
    bool persistent() const override { return true; }
    bool replacesOnNextWrite() const override;
    std::string readOnlyReason() const override;
    bool changedWhileRead() const;

    const std::filesystem::path& databasePath() const { return path_; }

private:
    struct Impl;
    PrefsBackend(std::filesystem::path path, std::unique_ptr<Impl> impl);
    void refuseIfReadOnly() const;
    std::filesystem::path path_;
    std::unique_ptr<Impl> impl_;
};

} // namespace korvane
