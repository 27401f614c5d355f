#include "data/file_io.h"

#include "data/memory.h"
#include "data/storage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string reasonOf(int error) {
    return std::generic_category().message(error);
}

// ---- What differs between the systems ---------------------------------------------------------

#ifdef _WIN32

using NativePath = std::wstring;
constexpr std::string_view kSeparators = "/\\";

// Windows takes file names in UTF-16; its narrow calls would read them in the ANSI code page.
NativePath nativePath(const std::string& path, std::string_view verb) {
    if (path.empty())
        return {};
    const int size = static_cast<int>(path.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (length <= 0)
        throw FileError(verb, path, "the name is not valid UTF-8");
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
    return wide;
}

std::FILE* openForReading(const NativePath& path) {
    return ::_wfopen(path.c_str(), L"rb");
}

std::optional<std::size_t> regularFileSize(std::FILE* file) {
    struct _stat64 status {};
    if (::_fstat64(::_fileno(file), &status) != 0 || (status.st_mode & _S_IFREG) == 0)
        return std::nullopt;
    return static_cast<std::size_t>(status.st_size);
}

// Links are rare on Windows and need rights to make; a name is written as it is.
std::string finalTarget(const std::string& path) {
    return path;
}

// A folder, or a device such as NUL, would be replaced by a file.
bool existsButIsNotAFile(const NativePath& path) {
    struct _stat64 status {};
    return ::_wstat64(path.c_str(), &status) == 0 && (status.st_mode & _S_IFREG) == 0;
}

// Windows has no unnamed file that can be given a name once it is complete.
int createUnnamed(const NativePath& /*folder*/) {
    return -1;
}

int giveName(int /*descriptor*/, const NativePath& /*name*/) {
    return ENOSYS;
}

// A descriptor of a file made here and now, or -1 with errno (EEXIST when the name is taken).
int createNew(const NativePath& path) {
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Nothing to lock: a file that a write holds open cannot be deleted here (the C library shares
// it for reading and writing only), which keeps it from the clearing of leftovers.
bool claim(int /*descriptor*/, const NativePath& /*name*/) {
    return true;
}

void keepPermissions(int /*descriptor*/, const NativePath& /*target*/) {}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1u << 30));
        const int written = ::_write(descriptor, bytes.data(), chunk);
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool syncToDisk(int descriptor) {
    return ::_commit(descriptor) == 0;
}

int closeDescriptor(int descriptor) {
    return ::_close(descriptor);
}

void removeFile(const NativePath& path) {
    ::_wremove(path.c_str());
}

// Fails, as it should, while a write that is still going on holds the file open.
void removeIfUnused(const NativePath& path) {
    ::_wremove(path.c_str());
}

// Nothing, or the reason it failed. With MOVEFILE_WRITE_THROUGH the call returns once the move
// is on the disk, the folder's entry included.
std::optional<std::string> moveOver(const NativePath& from, const NativePath& to,
                                    const std::string& /*folder*/) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::nullopt;
    return std::system_category().message(static_cast<int>(::GetLastError()));
}

#else

using NativePath = std::string;
constexpr std::string_view kSeparators = "/";

NativePath nativePath(const std::string& path, std::string_view /*verb*/) {
    return path;
}

std::FILE* openForReading(const NativePath& path) {
    return std::fopen(path.c_str(), "rb");
}

std::optional<std::size_t> regularFileSize(std::FILE* file) {
    struct stat status {};
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::size_t>(status.st_size);
}

// The file that a write to `path` lands in: the path itself, or the end of its chain of
// symbolic links. A link is written through and stays a link, as it does for a program that
// opens the file and writes into it; a link to nothing makes the file it names.
std::string finalTarget(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        std::string link(256, '\0');
        ssize_t length = 0;
        while ((length = ::readlink(current.c_str(), link.data(), link.size())) ==
               static_cast<ssize_t>(link.size()))
            link.resize(link.size() * 2);
        if (length < 0)
            throw FileError("write", path, reasonOf(errno));
        link.resize(static_cast<std::size_t>(length));
        const std::size_t slash = current.rfind('/');
        if (link.starts_with('/') || slash == std::string::npos)
            current = link;
        else
            current = current.substr(0, slash + 1) + link;
    }
    throw FileError("write", path, reasonOf(ELOOP));
}

// A pipe, a device or a folder would be replaced by a file: /dev/null, written over by root,
// would be gone for every program of the system.
bool existsButIsNotAFile(const NativePath& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// A file in `folder` without a name, which a process killed while writing it leaves nowhere;
// -1 where the system or the file system has none.
int createUnnamed(const NativePath& folder) {
#ifdef O_TMPFILE
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)folder;
    return -1;
#endif
}

// Gives an unnamed file the name `name`: 0, or the error (EEXIST when the name is taken).
// /proc names the open file; without it, root may link the descriptor itself.
int giveName(int descriptor, const NativePath& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
#ifdef AT_EMPTY_PATH
    if (error != EEXIST && ::linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
#endif
    return error;
}

// A descriptor of a file made here and now, or -1 with errno (EEXIST when the name is taken).
int createNew(const NativePath& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

// Locks a temporary file for as long as the write has it open (a killed process loses its
// locks), which keeps the clearing of leftovers away from it. False when `name` is no longer
// this file: a clearing took the name between its making and the lock.
bool claim(int descriptor, const NativePath& name) {
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR)
            return true; // a file system without locks; the file is young and seldom in the way
    }
    if (name.empty())
        return true;
    struct stat named {};
    struct stat held {};
    return ::lstat(name.c_str(), &named) == 0 && ::fstat(descriptor, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A file that is replaced keeps its permissions, as a save in place would.
void keepPermissions(int descriptor, const NativePath& target) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(descriptor, existing.st_mode & 0777);
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Until this returns, the bytes may still sit in the system's cache; a rename that reaches the
// disk before them could leave an empty file under the final name after a power cut.
bool syncToDisk(int descriptor) {
    return ::fsync(descriptor) == 0;
}

int closeDescriptor(int descriptor) {
    return ::close(descriptor);
}

void removeFile(const NativePath& path) {
    ::unlink(path.c_str());
}

// Removes a temporary file whose write has ended: one whose lock no process holds.
void removeIfUnused(const NativePath& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return;
    struct stat held {};
    struct stat named {};
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &held) == 0 &&
        S_ISREG(held.st_mode) && ::lstat(path.c_str(), &named) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(path.c_str());
    ::close(descriptor);
}

// Nothing, or the reason it failed. The rename is an entry of the folder, which has its own
// cache: until the folder is flushed too, a power cut can take the file back to what it was, or
// to nothing, so a folder that cannot be flushed is a failed write. (A file system that cannot
// flush a folder at all says EINVAL; there is nothing more to wait for there.)
std::optional<std::string> moveOver(const NativePath& from, const NativePath& to,
                                    const std::string& folder) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return reasonOf(errno);
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return "its folder could not be flushed to the disk: " + reasonOf(errno);
    const int flushed = folderSyncSeam()(descriptor);
    ::close(descriptor);
    if (flushed != 0 && flushed != EINVAL)
        return "its folder could not be flushed to the disk: " + reasonOf(flushed);
    return std::nullopt;
}

#endif

// ---- Temporary files --------------------------------------------------------------------------

// A write to NAME goes through ".NAME.korvane-XXXXXX.tmp" beside it (X random letters): hidden
// from most file lists, never the name of a user's own file, and found by the next write to NAME
// when a killed write left it behind. Where the system has unnamed files, the name exists only
// between the moment the complete file gets it and the rename.
constexpr std::string_view kTempTag = ".korvane-";
constexpr std::string_view kTempEnd = ".tmp";
constexpr std::size_t kTempLetters = 6;
// Leaves room for the rest within the usual 255 bytes of a file name.
constexpr std::size_t kMaxStemName = 200;

// Where a file goes: its folder with the separator ("" for a bare name) and its name.
struct Place {
    std::string folder;
    std::string name;
};

Place placeOf(const std::string& path) {
    const std::size_t cut = path.find_last_of(kSeparators);
    if (cut == std::string::npos)
        return {"", path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

NativePath folderOf(const Place& place) {
    return nativePath(place.folder.empty() ? "." : place.folder, "write");
}

// ".NAME.korvane-", with a long NAME cut short (never inside a UTF-8 character).
std::string tempStem(std::string_view name) {
    std::size_t length = std::min(name.size(), kMaxStemName);
    while (length < name.size() && length > 0 &&
           (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        --length;
    std::string stem = ".";
    stem += name.substr(0, length);
    stem += kTempTag;
    return stem;
}

NativePath tempName(const Place& place) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random(std::random_device{}());
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string name = place.folder + tempStem(place.name);
    for (std::size_t i = 0; i < kTempLetters; ++i)
        name += kAlphabet[pick(random)];
    name += kTempEnd;
    return nativePath(name, "write");
}

// Removes what killed writes to the place left: our temporary files for its name that no write
// holds any more. What cannot be listed or removed stays; it never stops the write.
void clearLeftovers(const Place& place) {
    namespace fs = std::filesystem;
    const NativePath stem = nativePath(tempStem(place.name), "write");
    const NativePath end = nativePath(std::string(kTempEnd), "write");
    const std::size_t length = stem.size() + kTempLetters + end.size();
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folderOf(place)), error), last; !error && it != last;
         it.increment(error)) {
        const NativePath name = it->path().filename().native();
        if (name.size() == length && name.starts_with(stem) && name.ends_with(end))
            removeIfUnused(it->path().native());
    }
}

// A temporary file being written: its descriptor and, once it has one, its name. Whatever is
// left of it goes with it.
struct TempFile {
    int descriptor = -1;
    NativePath name;

    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { discard(); }

    void discard() {
        if (descriptor >= 0)
            closeDescriptor(std::exchange(descriptor, -1));
        if (!name.empty())
            removeFile(std::exchange(name, NativePath()));
    }
};

// Opens a temporary file beside the place: an unnamed one when `unnamed` asks and the system
// has them, else one of our names. Raises FileError for `path` when there is none.
void openTemp(TempFile& temp, const Place& place, const std::string& path, bool unnamed) {
    if (unnamed) {
        temp.descriptor = createUnnamed(folderOf(place));
        if (temp.descriptor >= 0) {
            claim(temp.descriptor, {});
            return;
        }
    }
    // Random names: a name that leftovers or other writers took costs one more try, never the
    // write.
    for (int attempt = 0; attempt < 100; ++attempt) {
        NativePath name = tempName(place);
        const int descriptor = createNew(name);
        if (descriptor < 0 && errno == EEXIST)
            continue;
        if (descriptor < 0)
            throw FileError("write", path, reasonOf(errno));
        if (claim(descriptor, name)) {
            temp.descriptor = descriptor;
            temp.name = std::move(name);
            return;
        }
        closeDescriptor(descriptor); // the name is no longer ours to remove
    }
    throw FileError("write", path, "no free name for a temporary file beside it");
}

// Writes the bytes into the open temporary file and makes sure they are on the disk; an
// unnamed file then gets one of our names. Raises FileError for `path`; false when the system
// made an unnamed file but cannot name it (no /proc, no right to link a descriptor).
bool fillTemp(TempFile& temp, const Place& place, const std::string& path, std::string_view bytes,
              const NativePath& target) {
    keepPermissions(temp.descriptor, target);
    if (!writeAll(temp.descriptor, bytes) || !syncToDisk(temp.descriptor))
        throw FileError("write", path, reasonOf(errno));
    for (int attempt = 0; temp.name.empty() && attempt < 100; ++attempt) {
        NativePath name = tempName(place);
        const int error = giveName(temp.descriptor, name);
        if (error == 0)
            temp.name = std::move(name);
        else if (error != EEXIST)
            return false;
    }
    return !temp.name.empty();
}

} // namespace

std::string readWholeFile(const std::string& path, std::optional<SizeLimit> limit) {
    const File file(openForReading(nativePath(path, "read")), &std::fclose);
    if (!file)
        throw FileError("read", path, reasonOf(errno));
    const auto refuseAbove = [&](std::size_t size) {
        if (limit && size > limit->bytes)
            throw FileError("read", path, "the file is " + std::string(limit->tooLarge));
    };
    // Backups run to tens of megabytes: read a regular file in one piece rather than let the
    // text grow, and copy, chunk by chunk.
    std::string bytes;
    if (const std::optional<std::size_t> size = regularFileSize(file.get()); size && *size > 0) {
        refuseAbove(*size);
        bytes.reserve(*size + StorageBackend::kReadSlack);
        prefaultForWriting(bytes.data(), bytes.capacity());
        bytes.resize(*size);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    }
    // Whatever the size said: a file may grow while it is read, and a pipe has no size.
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.append(chunk, got);
        refuseAbove(bytes.size());
    }
    if (std::ferror(file.get()))
        throw FileError("read", path, reasonOf(errno));
    return bytes;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string final = finalTarget(path);
    const NativePath target = nativePath(final, "write");
    if (existsButIsNotAFile(target))
        throw FileError("write", path, "not a regular file");
    const Place place = placeOf(final);
    clearLeftovers(place);

    TempFile temp;
    openTemp(temp, place, path, true);
    if (!fillTemp(temp, place, path, bytes, target)) {
        temp.discard();
        openTemp(temp, place, path, false);
        fillTemp(temp, place, path, bytes, target);
    }
    if (closeDescriptor(std::exchange(temp.descriptor, -1)) != 0)
        throw FileError("write", path, reasonOf(errno));
    if (const std::optional<std::string> reason = moveOver(temp.name, target, place.folder))
        throw FileError("write", path, *reason);
    temp.name.clear(); // it is the file now
}

#ifndef _WIN32
Seam<int(int)>& folderSyncSeam() {
    static Seam<int(int)> sync([](int descriptor) { return ::fsync(descriptor) == 0 ? 0 : errno; });
    return sync;
}
#endif

} // namespace korvane
