#include "data/file_io.h"

#include "data/memory.h"
#include "data/storage.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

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

// A descriptor of a file made here and now, or -1 with errno (EEXIST when the name is taken).
int createNew(const NativePath& path, const NativePath& /*target*/) {
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

std::FILE* streamOf(int descriptor) {
    return ::_fdopen(descriptor, "wb");
}

void closeDescriptor(int descriptor) {
    ::_close(descriptor);
}

bool syncToDisk(std::FILE* file) {
    return ::_commit(::_fileno(file)) == 0;
}

void removeFile(const NativePath& path) {
    ::_wremove(path.c_str());
}

// Nothing, or the reason it failed. With MOVEFILE_WRITE_THROUGH the call returns once the move
// is on the disk, the folder's entry included.
std::optional<std::string> moveOver(const NativePath& from, const NativePath& to,
                                    const std::string& /*target*/) {
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::nullopt;
    return std::system_category().message(static_cast<int>(::GetLastError()));
}

#else

using NativePath = std::string;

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

// A descriptor of a file made here and now, or -1 with errno (EEXIST when the name is taken).
// A file that is replaced keeps its permissions, as a save in place would.
int createNew(const NativePath& path, const NativePath& target) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    struct stat existing {};
    if (descriptor >= 0 && ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(descriptor, existing.st_mode & 0777);
    return descriptor;
}

std::FILE* streamOf(int descriptor) {
    return ::fdopen(descriptor, "wb");
}

void closeDescriptor(int descriptor) {
    ::close(descriptor);
}

// Until this returns, the bytes may still sit in the system's cache; a rename that reaches the
// disk before them could leave an empty file under the final name after a power cut.
bool syncToDisk(std::FILE* file) {
    return ::fsync(::fileno(file)) == 0;
}

void removeFile(const NativePath& path) {
    ::unlink(path.c_str());
}

// Nothing, or the reason it failed. The rename is an entry of the folder, which has its own
// cache: the folder is flushed too (a failure there leaves a complete file, so it is not one).
std::optional<std::string> moveOver(const NativePath& from, const NativePath& to,
                                    const std::string& target) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return reasonOf(errno);
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
    return std::nullopt;
}

#endif

} // namespace

std::string readWholeFile(const std::string& path) {
    const File file(openForReading(nativePath(path, "read")), &std::fclose);
    if (!file)
        throw FileError("read", path, reasonOf(errno));
    // Backups run to tens of megabytes: read a regular file in one piece rather than let the
    // text grow, and copy, chunk by chunk.
    std::string bytes;
    if (const std::optional<std::size_t> size = regularFileSize(file.get()); size && *size > 0) {
        bytes.reserve(*size + StorageBackend::kReadSlack);
        prefaultForWriting(bytes.data(), bytes.capacity());
        bytes.resize(*size);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
    }
    // Whatever the size said: a file may grow while it is read, and a pipe has no size.
    char chunk[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.append(chunk, got);
    if (std::ferror(file.get()))
        throw FileError("read", path, reasonOf(errno));
    return bytes;
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string final = finalTarget(path);
    const NativePath target = nativePath(final, "write");
    if (existsButIsNotAFile(target))
        throw FileError("write", path, "not a regular file");
    // An exclusive create refuses a name that exists, so a leftover of an earlier crash or a
    // second writer at the same moment makes us take the next name instead of writing into its
    // file.
    NativePath temp;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        std::string name = final + ".tmp";
        if (attempt > 0)
            name += std::to_string(attempt);
        temp = nativePath(name, "write");
        descriptor = createNew(temp, target);
        if (descriptor < 0 && errno != EEXIST)
            throw FileError("write", path, reasonOf(errno));
    }
    if (descriptor < 0)
        throw FileError("write", path, "too many leftover .tmp files beside it");

    const auto fail = [&](const std::string& reason) {
        removeFile(temp);
        return FileError("write", path, reason);
    };
    File file(streamOf(descriptor), &std::fclose);
    if (!file) {
        const std::string reason = reasonOf(errno);
        closeDescriptor(descriptor);
        throw fail(reason);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0 || !syncToDisk(file.get())) {
        const std::string reason = reasonOf(errno);
        file.reset();
        throw fail(reason);
    }
    if (std::fclose(file.release()) != 0)
        throw fail(reasonOf(errno));
    if (const std::optional<std::string> reason = moveOver(temp, target, final))
        throw fail(*reason);
}

} // namespace korvane
