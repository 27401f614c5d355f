#include "data/file_io.h"
#include "data/storage.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
protected:
    fs::path folder = fs::temp_directory_path() / ("korvane-file-io-" + std::to_string(getpid()));

    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    std::string at(const std::string& name) const { return (folder / name).string(); }
};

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

TEST_F(FileIo, ReplacingKeepsThePermissionsAndStepsOverALeftoverTempFile) {
    writeFileAtomically(at("r.pdf"), "old");
    fs::permissions(at("r.pdf"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    writeFileAtomically(at("r.pdf.tmp"), "leftover of a crash");

    writeFileAtomically(at("r.pdf"), "new");
    EXPECT_EQ(readWholeFile(at("r.pdf")), "new");
    EXPECT_EQ(fs::status(at("r.pdf")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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
        {"a folder in the way", at("taken")}, // fails only at the rename, after the writing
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
        EXPECT_FALSE(fs::exists(c.target + ".tmp"));
    }
    EXPECT_EQ(readWholeFile(at("file")), "old");
    EXPECT_TRUE(fs::is_directory(at("taken")));
    EXPECT_TRUE(fs::is_empty(at("taken")));
}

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

} // namespace
} // namespace korvane
