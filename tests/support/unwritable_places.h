#pragma once

// Places that cannot be written, made for real even when the tests run as root (who may write
// into any folder whatever its mode): an immutable file or folder, a small disk that is full, a
// read-only medium. Linux only; each says when this system or these rights cannot make it, and
// the test then skips.

#ifndef _WIN32

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace korvane::test {

// Marks a file or folder immutable (as `chattr +i` does) while it lives: nobody, root included,
// may change it, or add or remove an entry of a folder.
class Immutable {
public:
    explicit Immutable(const std::filesystem::path& path) : path_(path) { made_ = set(true); }
    ~Immutable() {
        if (made_)
            set(false);
    }
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;

    bool made() const { return made_; }

private:
    bool set(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path path_;
    bool made_ = false;
};

// A small memory disk mounted at a new folder while it lives.
class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, const char* size = "1m") : at_(at) {
        std::filesystem::create_directory(at_);
        const std::string options = std::string("size=") + size + ",mode=0700";
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::filesystem::path& path() const { return at_; }

    // Takes every free byte with a file of its own.
    void fill() const {
        std::ofstream out(at_ / "filler", std::ios::binary);
        const std::string block(1 << 16, 'x');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
        out.close();
        // What the stream's buffer held back: byte by byte up to the last one.
        const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        while (fd >= 0 && ::write(fd, "x", 1) == 1)
            ;
        if (fd >= 0)
            ::close(fd);
    }

    // Makes the disk read-only, as a medium that cannot be written.
    bool makeReadOnly() const {
        return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

} // namespace korvane::test

#endif
