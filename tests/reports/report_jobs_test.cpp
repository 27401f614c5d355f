#include "data/store.h"
#include "reports/deliver.h"
#include "reports/report_jobs.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// A site with one tank and one receipt whose quantity went up as it should.
struct Site {
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    Receipt receipt;

    Site() {
        Plant plant;
        plant.id = "p";
        plant.name = "Acme";
        store->savePlant(plant);
        Tank tank;
        tank.id = "t";
        tank.plantId = "p";
        tank.name = "T1";
        store->saveTank(tank);
        Reading before, after;
        before.id = "b";
        after.id = "a";
        before.tankId = after.tankId = "t";
        before.at = DateTime::local(2024, 3, 5, 8);
        after.at = DateTime::local(2024, 3, 5, 11);
        before.temp = after.temp = 15;
        before.dens = after.dens = 950;
        before.vol = 10000;
        after.vol = 50000;
        receipt.id = "r";
        receipt.plantId = "p";
        receipt.tankId = "t";
        receipt.before = "b";
        receipt.after = "a";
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
    const SeamScope dialog =
        saveDialogSeam().replace([&](const SaveRequest& request) -> std::optional<std::string> {
            ++asked;
            EXPECT_EQ(request.suggestedName, "Receipt_report_FD-1042.xlsx");
            return std::nullopt;
        });
    EXPECT_FALSE(shareReceiptReport(*site.store, site.receipt, false));
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace korvane
