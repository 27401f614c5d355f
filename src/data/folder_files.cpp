#include "data/folder_files.h"

#include "data/storage.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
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

namespace {

#ifdef _WIN32
// SQLite locks bytes from 2^30 on; this one is far beyond, so that neither disturbs the other and
// the holder's record at the start of the lock file stays readable (Windows locks are mandatory).
constexpr DWORD kHoldOffsetHigh = 0x40000000;

std::string windowsMessage(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}
#endif

using Hold = FolderLock::Hold;

enum class Taken { held, other, missing };

// Opens `file` and locks it exclusively without waiting. `create` makes a missing file (and
// opens it for writing); otherwise a missing file is `missing`.
Taken take(Hold& hold, const fs::path& file, bool create) {
#ifdef _WIN32
    HANDLE handle =
        ::CreateFileW(file.c_str(), create ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (!create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
            return Taken::missing;
        throw StorageError("Could not open " + utf8(file) + ": " + windowsMessage(error));
    }
    OVERLAPPED where{};
    where.OffsetHigh = kHoldOffsetHigh;
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                      &where)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return Taken::other;
        throw StorageError("Could not lock " + utf8(file) + ": " + windowsMessage(error));
    }
    hold.handle = handle;
#else
    // A new open file description per holder, so that a second backend in this very process
    // conflicts as much as another process does. O_CLOEXEC keeps programs that we start from
    // inheriting the hold.
    const int fd = create ? ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                          : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (!create && errno == ENOENT)
            return Taken::missing;
        throw StorageError("Could not open " + file.string() + ": " + systemMessage(errno));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Taken::other;
        throw StorageError("Could not lock " + file.string() + ": " + systemMessage(error));
    }
    hold.fd = fd;
#endif
    return Taken::held;
}

// The first line of the lock file: who holds the folder, shortened and with nothing in it that
// a terminal or a message box would take for a command.
std::string recordedHolder(const fs::path& folder) {
    std::ifstream in(folder / PrefsBackend::kLockFile, std::ios::binary);
    std::string line(100, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(in.gcount()));
    line = line.substr(0, line.find('\n'));
    std::erase_if(line, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return line;
}

[[noreturn]] void refuse(const fs::path& folder) {
    std::string holder = recordedHolder(folder);
    std::string message;
    if (holder == PrefsBackend::kProgramHolder)
        message = "Korvane Pro is already running with this data folder: ";
    else if (!holder.empty())
        message = "Another program (" + holder + ") holds this data folder: ";
    else
        message = "Another program holds this data folder: ";
    throw StorageLockedError(message + utf8(folder), std::move(holder));
}

#ifndef _WIN32
bool canWrite(const fs::path& path) {
    return ::access(path.c_str(), W_OK) == 0 || errno == ENOENT;
}
#else
// Windows keeps no write permission on folders; a read-only medium shows when SQLite opens the
// database, and is told then.
bool canWrite(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) || ::_waccess(path.c_str(), 2) == 0 || errno == ENOENT;
}
#endif

} // namespace

bool FolderLock::Hold::held() const {
#ifdef _WIN32
    return handle != nullptr;
#else
    return fd >= 0;
#endif
}

void FolderLock::Hold::release() {
#ifdef _WIN32
    if (handle != nullptr)
        ::CloseHandle(std::exchange(handle, nullptr));
#else
    if (fd >= 0)
        ::close(std::exchange(fd, -1));
#endif
}

FolderLock::FolderLock(const fs::path& folder, bool writable) : folder_(folder) {
    if (take(gate_, folder / PrefsBackend::kLockFile, writable) == Taken::other)
        refuse(folder);
}

FolderLock::~FolderLock() {
    gate_.release();
    database_.release();
}

void FolderLock::holdDatabase(const fs::path& database) {
    Hold next;
    switch (take(next, database, false)) {
    case Taken::held:
        break;
    case Taken::other:
        refuse(folder_);
    case Taken::missing:
        throw StorageError("Could not open " + utf8(database) + ": there is no such file");
    }
    // A descriptor of the database that closes drops every fcntl() lock this process has on it,
    // SQLite's included: only the hold of a file that SQLite no longer uses is let go here.
    database_.release();
    database_ = next;
}

void FolderLock::recordHolder(std::string_view holder) {
#ifdef _WIN32
    if (gate_.handle == nullptr)
        return;
    const std::string line = std::string(holder) + "\n";
    LARGE_INTEGER start{};
    DWORD written = 0;
    if (::SetFilePointerEx(gate_.handle, start, nullptr, FILE_BEGIN) &&
        ::SetEndOfFile(gate_.handle))
        ::WriteFile(gate_.handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
#else
    if (gate_.fd < 0 || ::ftruncate(gate_.fd, 0) != 0)
        return;
    const std::string line = std::string(holder) + "\n";
    (void)!::pwrite(gate_.fd, line.data(), line.size(), 0);
#endif
}

std::string writeBlocker(const fs::path& folder, const fs::path& database) {
    std::error_code ec;
    const fs::space_info space = fs::space(folder, ec);
    if (!ec && space.available == 0)
        return std::string(kDiskFull);
    if (!canWrite(folder))
        return std::string(kFolderReadOnly);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path file = withSuffix(database, suffix);
        if (!canWrite(file))
            return "The file " + utf8(file.filename()) + " in the data folder cannot be written";
    }
    return {};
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
