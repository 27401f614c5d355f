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

// The exclusive hold on the data folder: a lock on a file inside it, kept open for the
// backend's whole life. The operating system drops it when the process ends in any way, so a
// crashed run never leaves the folder blocked.
//
// A reader that must leave the folder as it found it does not create the file: without one, no
// program has ever held the folder, and the reader goes on without a hold.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder, bool create = true);
    ~FolderLock();

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
#ifdef _WIN32
    void* handle_; // a HANDLE; INVALID_HANDLE_VALUE while nothing is held
#else
    int fd_ = -1;
#endif
};

// Gives a file, if it exists, owner-only access. SQLite creates a new database world-readable
// (0644 less the umask) and gives its -wal and -shm files the mode of the database file; files
// left by an earlier run keep the mode they were made with. The contents are not touched.
void closeUp(const std::filesystem::path& file);

// Flushes a file or folder that was written outside SQLite's own sync discipline, so that what
// has been reported as kept survives a power loss.
void syncEntry(const std::filesystem::path& entry);

} // namespace korvane::folder_files
