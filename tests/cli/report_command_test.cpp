/*
 * Runs the report command on a generated demo site and checks the files it writes and the errors
 * it prints. Before each test the fixture has the command write a demo backup, then parses that
 * same file, so a test can take a real receipt's id or form number as an argument. PDF results are
 * turned back into text to look for expected words, while workbooks are checked more lightly. The
 * error cases share one table of arguments, exit status and message fragment.
 */
#include "data/backup.h"
#include "run_process.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::Outcome;

class ReportCommand : public test::CliTest {
protected:
    std::string backup;
    BackupInfo info;

    // A failed ASSERT here returns before the parse, and GoogleTest then skips the test body, so
    // no test runs against a backup that was not written.
    void SetUp() override {
        CliTest::SetUp();
        backup = temp("site.kvbak");
        ASSERT_EQ(korvane({"demo", "--out", backup, "--tanks", "3"}).status, 0);
        info = BackupInfo::parse(test::readFile(backup));
    }

    // The reference points into info, so it stays valid as long as the fixture's info is left
    // unchanged.
    const Receipt& numberedReceipt() const {
        for (const auto& receipt : info.receipts)
            if (!receipt.formNo.empty())
                return receipt;
        throw std::logic_error("the demo site has no numbered receipt");
    }
};

// pdftotext's view of a PDF, to see that the file is a real document.
std::string pdfText(const std::string& path) {
    std::string text;
    // The single quotes keep a path with spaces in one piece, and "-" sends the text to the pipe.
    // If pdftotext cannot run, the result is an empty string and the callers' searches fail.
    if (FILE* pipe = popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        // Appends by the count read, because fread does not end the buffer with a null character.
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, got);
        pclose(pipe);
    }
    return text;
}

TEST_F(ReportCommand, WritesTheDailyAndTheReceiptReportInEitherFormat) {
    const std::string daily = temp("daily.pdf");
    Outcome run =
        korvane({"report", "daily", "--backup", backup, "--date", "2026-11-15", "--out", daily});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, ""); // Qt's notes about the environment stay out of a command line
    const std::string text = pdfText(daily);
    EXPECT_NE(text.find("DAILY STOCK REPORT"), std::string::npos) << text;
    EXPECT_NE(text.find("15-Nov-26"), std::string::npos);

    const std::string book = temp("daily.xlsx");
    run = korvane(
        {"report", "daily", "--backup", backup, "--date", "2026-11-15", "--xlsx", "--out", book});
    ASSERT_EQ(run.status, 0) << run.err;
    // An xlsx workbook is a ZIP archive, and those begin with the letters PK.
    EXPECT_TRUE(test::readFile(book).starts_with("PK"));

    const Receipt& receipt = numberedReceipt();
    const std::string byNumber = temp("receipt.pdf");
    run = korvane(
        {"report", "receipt", "--backup", backup, "--form-no", receipt.formNo, "--out", byNumber});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(pdfText(byNumber).find(receipt.formNo), std::string::npos);

    run = korvane({"report", "receipt", "--backup", backup, "--receipt", receipt.id, "--xlsx",
                   "--out", temp("receipt.xlsx")});
    EXPECT_EQ(run.status, 0) << run.err;
}

// Status 2 marks arguments that are refused, such as 30 February, and status 1 a well-formed
// request that fails on the data, such as an unknown receipt id or a missing backup.
TEST_F(ReportCommand, ErrorsAreOneLine) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"report", "daily", "--backup", "B", "--date", "2026-02-30"}, 2, "not a day"},
        {{"report", "daily", "--backup", "B"}, 2, "--date"},
        {{"report", "daily", "--backup", "B", "--date", "2026-11-15", "--pdf", "--xlsx"},
         2,
         "one of"},
        {{"report", "receipt", "--backup", "B"}, 2, "--receipt"},
        {{"report", "weekly", "--backup", "B"}, 2, "unknown report"},
        {{"report", "receipt", "--backup", "B", "--receipt", "nope"}, 1, "no receipt"},
        {{"report", "daily", "--backup", "missing.kvbak", "--date", "2026-11-15"},
         1,
         "Could not create the report: "},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // "B" in the table stands for the fixture's backup path. Just an argument equal to "B" is
        // swapped, so "missing.kvbak" stays as it is.
        for (auto& arg : args)
            if (arg == "B")
                arg = backup;
        const Outcome run = korvane(args);
        EXPECT_EQ(run.status, c.status) << args[1] << " " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

} // namespace
} // namespace korvane
