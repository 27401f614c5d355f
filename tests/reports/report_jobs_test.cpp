/*
 * Fills an in-memory store with linked records, makes report files from them and hands one to a
 * save dialog that the test replaces. Bad records must surface as a ReportError with an exact
 * message, while a cancelled dialog only makes deliverFile return false.
 */
#include "data/store.h"
#include "reports/deliver.h"
#include "reports/report_jobs.h"
#include "support/records.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A site with one tank and one receipt whose quantity went up as it should.
struct Site {
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    Receipt receipt;

    Site() {
        store->savePlant(records::plant("p", "Acme"));
        store->saveTank(records::tank("t", "p", "T1"));
        const Reading before =
            records::reading("b", "t", DateTime::local(2024, 3, 5, 8), 10000, 950);
        const Reading after =
            records::reading("a", "t", DateTime::local(2024, 3, 5, 11), 50000, 950);
        receipt = records::receipt("r", "p", "t", "b", "a");
        // The slash cannot stand in a file name, so both tests expect this number back as FD-1042.
        receipt.formNo = "FD/1042";
        store->saveReceipt(receipt, after, before);
    }
};

TEST(ReportJobs, NamesTheFilesAndRefusesIncompleteReceipts) {
    Site site;
    const ReportFile daily =
        makeDailyStockReport(*site.store, DateTime::local(2024, 3, 5, 9), false);
    EXPECT_EQ(daily.fileName, "Daily_Stock_Report_05-Mar-24.xlsx");
    EXPECT_EQ(daily.mimeType, kXlsxMimeType);
    EXPECT_EQ(makeReceiptReport(*site.store, site.receipt, false).fileName,
              "Receipt_report_FD-1042.xlsx");

    // The stock rose, so as a transfer the record has no quantity, though nothing is missing.
    Receipt transfer = site.receipt;
    // A transfer counts the fall in stock, but here it goes from 10000 up to 50000.
    transfer.kind = ReceiptKind::transfer;
    try {
        makeReceiptReport(*site.store, transfer, false);
        ADD_FAILURE() << "a transfer into the tank made a report";
    } catch (const ReportError& error) {
        EXPECT_STREQ(error.what(), "the stock does not fall from the Before to the After reading, "
                                   "so this transfer has no quantity");
    }

    // Only the store loses the reading. The receipt still names "a", so the report has to notice
    // at the time it is made that the id leads nowhere.
    site.store->deleteReading(*site.store->readingById("t", "a"));
    try {
        makeReceiptReport(*site.store, site.receipt, false);
        ADD_FAILURE() << "a receipt without its after reading made a report";
    } catch (const ReportError& error) {
        EXPECT_STREQ(error.what(), "the readings of this record are incomplete");
    }
}

TEST(ReportJobs, ACancelledSaveIsNoFailure) {
    Site site;
    int asked = 0;
    // The replacement lasts as long as this object, so it must stay in scope until deliverFile has
    // returned.
    const SeamScope dialog =
        saveDialogSeam().replace([&](const SaveRequest& request) -> std::optional<std::string> {
            ++asked;
            EXPECT_EQ(request.suggestedName, "Receipt_report_FD-1042.xlsx");
            // No path stands for a cancelled dialog.
            return std::nullopt;
        });
    const ReportFile file = makeReceiptReport(*site.store, site.receipt, false);
    EXPECT_FALSE(deliverFile(file.bytes, file.fileName, file.mimeType));
    // False alone would not prove that the dialog was reached; the count does.
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace korvane
