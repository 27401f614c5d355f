#pragma once

// The data folder on disk, below the database: paths in UTF-8 for SQLite and for messages, the
// owner-only folder and files, the lock that keeps a second program out, and flushes of what was
// written outside SQLite. Only the storage code uses these.

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::folder_files {

// SQLite takes UTF-8 file names on every platform; path::string() would be the ANSI code page
// on Windows.
std::string utf8(const std::filesystem::path& path);

#ifndef _WIN32
// The text of an errno value. (Windows calls report GetLastError() codes, which are not errno
// values.)
std::string systemMessage(int error);
#endif

std::filesystem::path withSuffix(std::filesystem::path path, std::string_view suffix);

// Creates the folder and any missing parents, each readable by its user only: the data is
// nobody else's business, and creating it closed avoids a window in which it is open.
void makeFolder(const std::filesystem::path& folder);

// The reason why nothing can be written to the data, or empty when it can: the disk is full,
// the folder or its medium is read-only, or the database or one of SQLite's side files cannot be
// written (an immutable file). SQLite would map a side file that it cannot write read-only, and a
// later save through that mapping kills the program with SIGBUS, so this is known before SQLite
// opens anything for writing.
std::string writeBlocker(const std::filesystem::path& folder,
                         const std::filesystem::path& database);

inline constexpr std::string_view kDiskFull = "The disk is full";
inline constexpr std::string_view kFolderReadOnly = "The data folder is read-only";

// The writer's exclusive hold on the data folder, kept for the backend's whole life. It rests on
// the database file itself, which nobody can remove from under its holder without removing the
// data with it; the lock file beside it keeps two programs from making a first database at once
// and tells a refused program who holds the folder. The locks are of a kind that SQLite's own
// never take nor disturb (flock() beside SQLite's fcntl() locks; on Windows a byte range far
// beyond any that SQLite uses), and the operating system drops them when the process ends in any
// way, so a crashed run never leaves the folder blocked.
//
// A reader takes no part in it: SQLite's WAL lets a reader take its snapshot beside the writer.
class FolderLock {
public:
    // Holds the lock file, making it when `writable` (a read-only folder may have none).
    // StorageLockedError when another holder has it.
    FolderLock(const std::filesystem::path& folder, bool writable);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Holds the database file at `database` in place of the one held before (a new database
    // takes the old one's place by a rename, and the hold must move with it, before the rename).
    // StorageLockedError when another holder has it.
    void holdDatabase(const std::filesystem::path& database);

    // Writes who holds the folder into the lock file, for a program that is refused to tell its
    // user. A folder that cannot be written keeps no record.
    void recordHolder(std::string_view holder);

    // A handle of the operating system: a descriptor, or a HANDLE on Windows.
    struct Hold {
#ifdef _WIN32
        void* handle = nullptr;
#else
        int fd = -1;
#endif
        bool held() const;
        void release();
    };

private:
    std::filesystem::path folder_;
    Hold gate_;
    Hold database_;
};

// Gives a file, if it exists, owner-only access. SQLite creates a new database world-readable
// (0644 less the umask) and gives its -wal and -shm files the mode of the database file; files
// left by an earlier run keep the mode they were made with. The contents are not touched.
void closeUp(const std::filesystem::path& file);

// Flushes a file or folder that was written outside SQLite's own sync discipline, so that what
// has been reported as kept survives a power loss.
void syncEntry(const std::filesystem::path& entry);

} // namespace korvane::folder_files
