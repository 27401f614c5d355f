#include "data/folder_files.h"

#include "data/storage.h"

#include <cerrno>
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

namespace korvane::folder_files {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

#ifndef _WIN32
std::string systemMessage(int error) {
    return std::generic_category().message(error);
}
#endif

fs::path withSuffix(fs::path path, std::string_view suffix) {
    path += suffix;
    return path;
}

void makeFolder(const fs::path& folder) {
#ifdef _WIN32
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        throw StorageError("Could not create the folder " + utf8(folder) + ": " + ec.message());
    }
#else
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        return;
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        makeFolder(parent);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw StorageError("Could not create the folder " + folder.string() + ": " +
                           systemMessage(errno));
    }
    if (!fs::is_directory(folder, ec)) {
        throw StorageError(folder.string() + " is not a folder");
    }
#endif
}

FolderLock::FolderLock(const fs::path& folder, bool create) {
#ifdef _WIN32
    handle_ = INVALID_HANDLE_VALUE;
#endif
    const fs::path file = folder / PrefsBackend::kLockFile;
#ifdef _WIN32
    handle_ = ::CreateFileW(file.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        if (!create && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
            return;
        }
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
    fd_ = create ? ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                 : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (!create && errno == ENOENT) {
            return;
        }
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

FolderLock::~FolderLock() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) {
        ::CloseHandle(handle_);
    }
#else
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

void closeUp(const fs::path& file) {
#ifdef _WIN32
    (void)file; // the per-user folder is the user's own
#else
    if (fs::exists(file)) {
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    }
#endif
}

void syncEntry(const fs::path& entry) {
#ifdef _WIN32
    (void)entry;
#else
    const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        throw StorageError("Could not flush " + entry.string() + ": " + systemMessage(error));
    }
    ::close(fd);
#endif
}

} // namespace korvane::folder_files
