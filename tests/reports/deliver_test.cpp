/*
 * Checks how deliverFile() saves bytes to the path picked in a save dialog, with real files in a
 * temporary folder. The fixture replaces two seams: the dialog records what it was offered and
 * returns the answer the test set beforehand, and the announcement collects the saved paths. A
 * test sets the answer, calls deliverFile(), then compares the folder and the announced paths with
 * what it expects. Cancelled and failed saves must announce nothing.
 */
#include "data/storage.h"
#include "reports/deliver.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which differs from the "bytes" expected.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

class Deliver : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side out of each other's folders.
    fs::path folder = fs::temp_directory_path() / ("korvane-deliver-" + std::to_string(getpid()));
    std::vector<FileTypeGroup> offered;
    std::string suggested;
    std::optional<std::string> answer; // what the user picks; nothing is a cancel
    std::vector<std::string> saved;
    // Declared after the members its function writes to. Members are destroyed in reverse order,
    // so the replacement's scope ends while they still exist.
    const SeamScope dialog = saveDialogSeam().replace([this](const SaveRequest& request) {
        EXPECT_EQ(request.confirmText, "Save");
        offered = request.groups;
        suggested = request.suggestedName;
        return answer;
    });
    const SeamScope announce =
        fileSavedSeam().replace([this](const std::string& path) { saved.push_back(path); });

    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
};

TEST_F(Deliver, OffersTheTypeAndAddsAMissingExtension) {
    // With a .pdf suggestion, "stock" is written as stock.pdf, while "stock.PDF" stays as typed
    // because its extension matches apart from case. README has no extension, so no type is
    // offered and "plain" gains nothing.
    const struct {
        const char* fileName;
        const char* typed;
        const char* written;
        const char* label; // "" when no type group is offered
    } cases[] = {
        {"Daily_Stock_Report_05-Mar-24.pdf", "stock", "stock.pdf", "PDF document"},
        {"Daily_Stock_Report_05-Mar-24.pdf", "stock.PDF", "stock.PDF", "PDF document"},
        {"report.xlsx", "book.xlsx", "book.xlsx", "Excel workbook"},
        {"Korvane_Backup_05-Mar-24.kvbak", "b", "b.kvbak", "Korvane backup"},
        {"notes.txt", "n", "n.txt", "File"},
        {"README", "plain", "plain", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        answer = (folder / c.typed).string();
        ASSERT_TRUE(deliverFile("bytes", c.fileName, "application/octet-stream"));
        EXPECT_EQ(suggested, c.fileName);
        if (*c.label) {
            // Has to stop the test here, as the next lines read offered[0].
            ASSERT_EQ(offered.size(), 1u);
            EXPECT_EQ(offered[0].label, c.label);
            EXPECT_EQ(offered[0].extensions.size(), 1u);
        } else {
            EXPECT_TRUE(offered.empty());
        }
        EXPECT_EQ(contents(folder / c.written), "bytes");
        EXPECT_EQ(saved.back(), (folder / c.written).string());
    }
}

TEST_F(Deliver, ACancelWritesAndAnnouncesNothing) {
    answer.reset();
    EXPECT_FALSE(deliverFile("bytes", "a.pdf", "application/pdf"));
    EXPECT_TRUE(saved.empty());
    // Also shows that no empty or partial file was left behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(Deliver, AFailedWriteRaisesAndAnnouncesNothing) {
    fs::create_directories(folder / "taken.pdf"); // a folder where the file should go
    // Two ways to fail: the parent folder does not exist, and the target is itself a folder.
    for (const fs::path& target : {folder / "missing-folder" / "x.pdf", folder / "taken.pdf"}) {
        answer = target.string();
        EXPECT_THROW(deliverFile("new", "x.pdf", "application/pdf"), FileError) << target;
    }
    EXPECT_TRUE(saved.empty());
}

TEST_F(Deliver, APipeOrDeviceIsRefusedAndLeftAsItIs) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no named pipe in its file system to make here";
#else
    const fs::path pipe = folder / "report.pdf";
    // Without the pipe, the delivery would simply create a regular file and test nothing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    answer = pipe.string();
    try {
        deliverFile("new", "report.pdf", "application/pdf");
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.what(), "Could not write " + pipe.string() + ": not a regular file");
    }
    // Writing a new file and renaming it over the pipe would have replaced it with a regular file.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(saved.empty());
#endif
}

} // namespace
} // namespace korvane
