#include "data/file_io.h"
#include "data/storage.h"
#include "support/process_id.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
protected:
    fs::path folder =
        fs::temp_directory_path() / ("korvane-file-io-" + std::to_string(test::processId()));

    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    std::string at(const std::string& name) const { return (folder / name).string(); }

    // The names in `where`, sorted.
    std::vector<std::string> names(const fs::path& where) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(where))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    std::vector<std::string> names() const { return names(folder); }
};

using Names = std::vector<std::string>;

TEST_F(FileIo, WritesAndReadsBackEveryByte) {
    const std::string bytes("zero\0byte\r\n\xFF end", 16);
    for (const std::string& text : {bytes, std::string(), std::string(300000, 'x')}) {
        writeFileAtomically(at("a.kvbak"), text);
        const std::string read = readWholeFile(at("a.kvbak"));
        EXPECT_EQ(read, text);
        if (!text.empty()) { // the JSON reader parses a backup in place only with this room
            EXPECT_GE(read.capacity() - read.size(), StorageBackend::kReadSlack);
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "a temporary file is left";
}

// Names as users type them reach the file system as they are: on Windows through the UTF-16
// calls, never the ANSI code page, which has no Bengali and differs by machine.
TEST_F(FileIo, NamesBeyondAsciiAreKept) {
    const std::u8string base = folder.u8string();
    for (const std::string name : {"Jos\u00e9.kvbak", "Dhaka\u2013Unit 2.csv", "T\u00fcnk.pdf",
                                   "\u09a2\u09be\u0995\u09be.kvbak"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(base.begin(), base.end()) + "/" + name;
        writeFileAtomically(path, name);
        EXPECT_EQ(readWholeFile(path), name);
        EXPECT_TRUE(fs::is_regular_file(folder / std::u8string(name.begin(), name.end())));
    }
}

TEST_F(FileIo, ReplacingKeepsThePermissionsAndStepsOverALeftoverTempFile) {
    writeFileAtomically(at("r.pdf"), "old");
    fs::permissions(at("r.pdf"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFileAtomically(at("r.pdf.tmp"), "leftover of a crash");

    writeFileAtomically(at("r.pdf"), "new");
    EXPECT_EQ(readWholeFile(at("r.pdf")), "new");
#ifndef _WIN32 // Windows keeps only a read-only flag
    EXPECT_EQ(fs::status(at("r.pdf")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
    EXPECT_EQ(readWholeFile(at("r.pdf.tmp")), "leftover of a crash");
    EXPECT_FALSE(fs::exists(at("r.pdf.tmp1")));
}

TEST_F(FileIo, AFailedWriteKeepsTheOldFileAndLeavesNoTempFile) {
    writeFileAtomically(at("file"), "old");
    fs::create_directory(at("taken"));
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"parent is a file", at("file") + "/x.pdf"},
        {"missing folder", at("missing") + "/x.pdf"},
        {"a folder in the way", at("taken")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeFileAtomically(c.target, "new");
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            const std::string prefix = "could not write \"" + c.target + "\": ";
            EXPECT_TRUE(std::string(error.what()).starts_with(prefix)) << error.what();
            EXPECT_FALSE(error.reason().empty());
            EXPECT_EQ(error.what(), prefix + std::string(error.reason()));
        }
        EXPECT_EQ(names(), (Names{"file", "taken"})) << "a temporary file is left";
    }
    EXPECT_EQ(readWholeFile(at("file")), "old");
    EXPECT_TRUE(fs::is_directory(at("taken")));
    EXPECT_TRUE(fs::is_empty(at("taken")));
}

// Fifos, flock and fork are POSIX; Windows runs the rest.
#ifndef _WIN32
// As root, `--out /dev/null` replaced the device with a file; a pipe became a file as well.
// The rename is kept over a power cut only once the folder is flushed too: a folder that cannot
// be flushed is a failed write. A file system that cannot flush folders at all is no failure.
TEST_F(FileIo, AFolderThatCannotBeFlushedIsAFailedWrite) {
    for (const int error : {EIO, EINVAL}) {
        SCOPED_TRACE(error);
        const SeamScope disk = folderSyncSeam().replace([error](int) { return error; });
        if (error == EINVAL) {
            EXPECT_NO_THROW(writeFileAtomically(at("report.pdf"), "%PDF"));
            continue;
        }
        try {
            writeFileAtomically(at("report.pdf"), "%PDF");
            ADD_FAILURE() << "the write was reported done";
        } catch (const FileError& failure) {
            EXPECT_EQ(failure.reason(), "its folder could not be flushed to the disk: " +
                                            std::generic_category().message(EIO));
        }
    }
}

TEST_F(FileIo, WhatIsNotARegularFileIsRefusedAndLeftAsItIs) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    fs::create_directory(at("folder"));
    fs::create_symlink("pipe", at("link-to-pipe"));
    for (const std::string name : {"pipe", "link-to-pipe", "folder"}) {
        SCOPED_TRACE(name);
        try {
            writeFileAtomically(at(name), "new");
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& error) {
            EXPECT_EQ(error.what(), "could not write \"" + at(name) + "\": not a regular file");
        }
    }
    EXPECT_TRUE(fs::is_fifo(at("pipe")));
    EXPECT_TRUE(fs::is_symlink(at("link-to-pipe")));
    EXPECT_TRUE(fs::is_empty(at("folder")));
    EXPECT_EQ(names(), (Names{"folder", "link-to-pipe", "pipe"}));
}

// A link is written through: the file it leads to gets the bytes (a new one when it leads
// nowhere), and the link stays a link.
TEST_F(FileIo, WritesThroughSymbolicLinks) {
    fs::create_directory(at("real"));
    writeFileAtomically(at("real/a.xlsx"), "old");
    fs::permissions(at("real/a.xlsx"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink("real/a.xlsx", at("relative"));
    fs::create_symlink(at("relative"), at("chain")); // absolute, to a link
    fs::create_symlink("real/new.xlsx", at("dangling"));
    const struct {
        const char* link;
        const char* file;
    } cases[] = {
        {"relative", "real/a.xlsx"},
        {"chain", "real/a.xlsx"},
        {"dangling", "real/new.xlsx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path before = fs::read_symlink(at(c.link));
        writeFileAtomically(at(c.link), std::string("through ") + c.link);
        EXPECT_TRUE(fs::is_symlink(at(c.link)));
        EXPECT_EQ(fs::read_symlink(at(c.link)), before);
        EXPECT_EQ(readWholeFile(at(c.file)), std::string("through ") + c.link);
    }
    EXPECT_EQ(fs::status(at("real/a.xlsx")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names(), (Names{"chain", "dangling", "real", "relative"}));
    EXPECT_EQ(names(at("real")), (Names{"a.xlsx", "new.xlsx"}));
}

// Only our own temporary files for the name are cleared, and only those that no write holds
// (a write locks its file until it is done); a user's file of a similar name stays.
TEST_F(FileIo, TheNextWriteClearsWhatKilledWritesLeftBehind) {
    const Names others = {
        ".q.pdf.korvane-AbC123.tmp",
        ".r.pdf.korvane-AbC12.tmp",
        ".r.pdf.korvane-AbC123.tmp.old",
        ".r.pdf.korvane-Held99.tmp",
        "r.pdf.tmp",
        "r.pdf.tmp1",
    };
    for (const std::string& name : others)
        std::ofstream(at(name)) << "someone's";
    const int held = ::open(at(".r.pdf.korvane-Held99.tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Past the hundred names that made the old numbered temporary files give up.
    for (int i = 0; i < 150; ++i) {
        const std::string letters = "L" + std::to_string(100000 + i).substr(1);
        std::ofstream(at(".r.pdf.korvane-" + letters + ".tmp")) << "left by a kill";
    }

    writeFileAtomically(at("r.pdf"), "new");
    ::close(held);
    EXPECT_EQ(readWholeFile(at("r.pdf")), "new");
    Names expected = others;
    expected.push_back("r.pdf");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
}

// On Linux a write goes through a file without a name, which disappears with a killed process.
// A child process writes a large file and is killed while it has the file open; the next write
// to the name clears whatever a system without such files left.
TEST_F(FileIo, AWriteKilledHalfWayLeavesNothingBehind) {
    const std::string target = at("big.kvbak");
    writeFileAtomically(target, "old");
    bool killedWhileWriting = false;
    bool unnamed = false;
    for (std::size_t megabytes = 64; !killedWhileWriting && megabytes <= 1024; megabytes *= 2) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeFileAtomically(target, std::string(megabytes << 20, 'x'));
            ::_exit(0);
        }
        // Waits until the child holds a file of the folder open other than the target.
        const fs::path fds = "/proc/" + std::to_string(child) + "/fd";
        int status = 0;
        while (!killedWhileWriting && ::waitpid(child, &status, WNOHANG) == 0) {
            std::error_code error;
            for (fs::directory_iterator it(fds, error), end; !error && it != end;
                 it.increment(error)) {
                const std::string open = fs::read_symlink(it->path(), error).string();
                if (open.starts_with(folder.string() + "/") && open != target) {
                    unnamed = open.ends_with(" (deleted)");
                    ::kill(child, SIGKILL);
                    killedWhileWriting = true;
                    break;
                }
            }
        }
        if (killedWhileWriting)
            ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(killedWhileWriting) << "every write ended before it could be killed";
    EXPECT_EQ(readWholeFile(target), "old");
    if (unnamed) {
        EXPECT_EQ(names(), (Names{"big.kvbak"}));
    }
    writeFileAtomically(target, "new");
    EXPECT_EQ(names(), (Names{"big.kvbak"}));
}
#endif

TEST_F(FileIo, ReadingAMissingFileTellsWhy) {
    const std::string missing = at("missing.csv");
    try {
        readWholeFile(missing);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        const std::string reason = std::generic_category().message(ENOENT);
        EXPECT_EQ(error.what(), "could not read \"" + missing + "\": " + reason);
        EXPECT_EQ(error.reason(), reason);
    }
}

// A file is read up to its limit and refused past it, a regular file without reading it, a pipe
// (which has no size) once the limit is passed.
TEST_F(FileIo, AFileBeyondItsLimitIsRefusedWithTheReason) {
    const SizeLimit limit{10, "larger than 10 bytes"};
    writeFileAtomically(at("ten"), "0123456789");
    EXPECT_EQ(readWholeFile(at("ten"), limit), "0123456789");
    std::vector<std::string> refused = {at("eleven")};
    writeFileAtomically(refused[0], "0123456789x");
#ifndef _WIN32
    refused.push_back(at("pipe"));
    ASSERT_EQ(::mkfifo(refused[1].c_str(), 0600), 0);
    std::thread writer(
        [&] { std::ofstream(refused[1], std::ios::binary) << std::string(100, 'x'); });
#endif
    for (const std::string& path : refused) {
        try {
            readWholeFile(path, limit);
            ADD_FAILURE() << "read " << path;
        } catch (const FileError& error) {
            EXPECT_EQ(error.what(),
                      "could not read \"" + path + "\": the file is larger than 10 bytes");
        }
    }
#ifndef _WIN32
    writer.join();
#endif
}

} // namespace
} // namespace korvane
