/*
 * Checks the report snapshots built from a store: page header, daily stock report, receipt or
 * transfer report, and the texts and file names they print. Store-backed tests fill an in-memory
 * store through a fixture that fixes the clock, take a snapshot with `fromStore`, then compare its
 * fields and derived totals with exact values. Other tests fill the report structs by hand, which
 * works because totals, labels and file stems are computed from the fields at the time of the
 * call.
 */
#include "data/storage.h"
#include "data/store.h"
#include "reports/report_data.h"
#include "reports/report_error.h"
#include "support/records.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Four days after the 5 March 2024 report day that most tests use, so a report that took its date
// from the clock instead of its argument would show 09-Mar-24 and fail.
const DateTime kNow = DateTime::local(2024, 3, 9, 10, 30);

// A store over memory with one plant (the active one, as the only plant), or none; the clock
// stands still at kNow.
struct Fixture {
    // Declared before `store`, so the fixed clock is in place before the constructor body opens
    // the store, and members being destroyed in reverse order, it outlives the store too.
    const SeamScope clock = Clock::seam().replace([] { return kNow; });
    std::unique_ptr<AppStore> store;

    explicit Fixture(bool withPlant = true) {
        store = AppStore::open(std::make_unique<MemoryBackend>());
        // Leaves an open but empty store, which the tests without an active plant need.
        if (!withPlant)
            return;
        Plant p = records::plant("p1", "Acme Fuels");
        p.site = "North Yard";
        p.address = "1 Dock Road";
        // Differs from the 0.0011 that reports fall back to without a plant, so a test can tell
        // which of the two was used.
        p.wcfOffset = 0.0012;
        p.receiptTitle = "Form-R 7";
        store->savePlant(p);
    }

    void addTank(std::string id, std::int64_t sortOrder, double deadStockMt) {
        // The tank is tied to "p1" whether or not that plant was saved; with `Fixture(false)` it
        // belongs to a plant the store lacks.
        Tank t = records::tank(id, "p1", "Tank " + id, records::straightChart(2, 1000, 50000));
        t.sortOrder = sortOrder;
        t.deadStockMt = deadStockMt;
        store->saveTank(t);
    }
};

// Readings at 15 °C and 850 kg/m³ unless told: V litres are V net litres and V × 0.8489 / 1000 MT.
using records::reading;

// Reduces rows to tank names so that one comparison checks which rows are present and their order.
std::vector<std::string> names(const std::vector<DailyRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.tankName);
    return out;
}

TEST(ReportHeader, CompanyAndSubLine) {
    struct Case {
        std::string name, site, address;
        std::string company, subLine;
    };
    // Blank is judged after trimming, but the text kept is not trimmed: "   " falls back to
    // "Korvane Pro", while " Acme " keeps its spaces. The separator appears only when both site
    // and address are non-blank.
    const Case cases[] = {
        {"Acme", "North", "1 Dock", "Acme", "North  \u00B7  1 Dock"},
        {"   ", "", "", "Korvane Pro", ""},
        {" Acme ", " North ", " 1 Dock ", " Acme ", " North   \u00B7   1 Dock "},
        {"Acme", "North", "  ", "Acme", "North"},
        {"Acme", "", "1 Dock", "Acme", "1 Dock"},
    };
    for (const auto& c : cases) {
        Plant p;
        p.name = c.name;
        p.site = c.site;
        p.address = c.address;
        const ReportHeader header = ReportHeader::of(&p);
        EXPECT_EQ(header.company, c.company) << c.name;
        EXPECT_EQ(header.subLine(), c.subLine) << c.site << "|" << c.address;
    }
    const ReportHeader none = ReportHeader::of(nullptr);
    EXPECT_EQ(none.company, "Korvane Pro");
    EXPECT_EQ(none.site, "");
    EXPECT_EQ(none.address, "");
    EXPECT_EQ(none.subLine(), "");
}

TEST(DailyReport, PicksTheReadingInForceAndCountsOnlyRowsWithAMass) {
    Fixture f;
    f.addTank("A", 1, 1.0);
    f.addTank("B", 2, 0.5);
    f.addTank("C", 3, 2.0);
    f.addTank("D", 4, 0.25);
    f.store->updateSettings([](AppSettings& s) { s.densityUnit = DensityUnit::gCm3; });
    // A: two dips on the day, the later at 23:59 stands; one at midnight after does not.
    f.store->addReading(reading("a1", "A", DateTime::local(2024, 3, 5, 8), 10000));
    // One minute before the day ends, and later than the 15:42 passed to `fromStore` below: the
    // whole calendar day counts, not just the part up to the given time.
    f.store->addReading(reading("a2", "A", DateTime::local(2024, 3, 5, 23, 59), 12000));
    f.store->addReading(reading("a3", "A", DateTime::local(2024, 3, 6), 40000));
    // B: only an earlier day, carried.
    f.store->addReading(reading("b1", "B", DateTime::local(2024, 3, 1, 9), 5000));
    // C: dipped only after the report day.
    f.store->addReading(reading("c1", "C", DateTime::local(2024, 3, 7, 9), 30000));
    // D: a reading whose density is out of the tables' range has no mass; carried too.
    f.store->addReading(reading("d1", "D", DateTime::local(2024, 3, 2, 9), 20000, 5000));

    const auto data =
        DailyStockReportData::fromStore(*f.store, DateTime::local(2024, 3, 5, 15, 42));

    EXPECT_EQ(names(data.rows), (std::vector<std::string>{"Tank A", "Tank B", "Tank C", "Tank D"}));
    // The day's window is closed by the next midnight, so a3 at 00:00 on the 6th is left out and
    // a2 wins over a1 as the latest within it.
    EXPECT_EQ(data.rows[0].reading->id, "a2");
    EXPECT_FALSE(data.rows[0].carried);
    EXPECT_EQ(data.rows[1].reading->id, "b1");
    EXPECT_TRUE(data.rows[1].carried);
    EXPECT_FALSE(data.rows[2].reading);
    EXPECT_FALSE(data.rows[2].result);
    EXPECT_TRUE(data.rows[3].reading);
    // `reading` is set but `hasReading()` is false: the latter also needs a mass, and it decides
    // whether the row is counted. Tank C has neither reading nor result, yet still gets a row with
    // its dead stock.
    EXPECT_FALSE(data.rows[3].hasReading());
    EXPECT_EQ(data.rows[2].deadMt, 2.0);

    EXPECT_EQ(names(data.counted()), (std::vector<std::string>{"Tank A", "Tank B"}));
    EXPECT_TRUE(data.anyCarried());
    // 12000 + 5000; D's 20000 litres stay out because its row has no mass.
    EXPECT_EQ(data.totalObsL(), 17000);
    EXPECT_EQ(data.totalNetL(), 17000);
    // 10.187 + 4.245; dead stock of the counted tanks only (not C's 2.0 or D's 0.25).
    EXPECT_EQ(data.totalMt(), 14.432);
    // 1.0 for A plus 0.5 for B.
    EXPECT_EQ(data.totalDeadMt(), 1.5);
    EXPECT_EQ(data.totalUsableMt(), 12.932); // 9.187 + 3.745

    EXPECT_EQ(data.date, DateTime::local(2024, 3, 5));
    EXPECT_EQ(data.fileStem(), "Daily_Stock_Report_05-Mar-24");
    EXPECT_EQ(data.header.company, "Acme Fuels");
    EXPECT_EQ(data.header.subLine(), "North Yard  \u00B7  1 Dock Road");
    EXPECT_EQ(data.unit, DensityUnit::gCm3);
    // This is the plant's offset, while the row masses come from each reading's own: 12000 ×
    // 0.8489 / 1000 = 10.1868, shown as 10.187. With 0.0012 it would be 10.186. Rows are rounded
    // before summing, since 10.1868 + 4.2445 unrounded would give 14.431, not 14.432.
    EXPECT_EQ(data.wcfOffset, 0.0012);
    EXPECT_EQ(data.generatedAt, kNow);
    EXPECT_EQ(data.signatures,
              (std::vector<std::string>{"Prepared by", "Checked by", "Approved by"}));

    // The snapshot holds its own copies: later changes to the store leave it as it was.
    f.store->deleteTank("A");
    f.store->deleteReading(reading("b1", "B", DateTime::local(2024, 3, 1, 9), 5000));
    EXPECT_EQ(data.rows[0].tankName, "Tank A");
    EXPECT_EQ(data.rows[1].reading->vol, 5000);
    EXPECT_EQ(data.totalMt(), 14.432);
}

TEST(DailyReport, CarriedOnlyCountsForRowsWithAMass) {
    Fixture f;
    f.addTank("A", 1, 0);
    f.addTank("B", 2, 0);
    f.store->addReading(reading("a1", "A", DateTime::local(2024, 3, 4, 8), 1000));
    f.store->addReading(reading("b1", "B", DateTime::local(2024, 3, 3, 8), 2000));

    // Nobody dipped on the 5th: every row is counted and carried.
    const auto quiet = DailyStockReportData::fromStore(*f.store, DateTime::local(2024, 3, 5));
    EXPECT_EQ(quiet.counted().size(), 2u);
    EXPECT_TRUE(quiet.rows[0].carried && quiet.rows[1].carried);
    EXPECT_TRUE(quiet.anyCarried());

    // A carried reading without a mass does not make the report "carried".
    f.store->addReading(reading("a2", "A", DateTime::local(2024, 3, 5, 8), 1000));
    // b2 replaces b1 as B's latest reading although it has no mass; the report does not fall back
    // to the older b1, which has one. B therefore drops out of the counted rows.
    f.store->addReading(reading("b2", "B", DateTime::local(2024, 3, 4, 8), 2000, 5000));
    const auto mixed = DailyStockReportData::fromStore(*f.store, DateTime::local(2024, 3, 5));
    EXPECT_TRUE(mixed.rows[1].carried);
    EXPECT_EQ(names(mixed.counted()), std::vector<std::string>{"Tank A"});
    EXPECT_FALSE(mixed.anyCarried());
}

TEST(DailyReport, MassTotalsAreRoundedOnceAfterSummingVolumesNever) {
    // Builds a counted row without a store. The observed volume is set equal to the net one, and
    // dead stock goes both into the row and into its result, as the totals are taken from these
    // fields.
    auto row = [](double netL, double mt, double deadMt) {
        DailyRow r;
        r.tankName = "T";
        r.reading = Reading{};
        r.reading->vol = netL;
        r.result = ReadingResult{};
        r.result->quantity = QuantityResult{netL, 0.85, mt};
        r.result->deadStockMt = deadMt;
        r.deadMt = deadMt;
        return r;
    };
    DailyStockReportData data;
    // Values chosen because 0.1 + 0.1 + 0.1 and 0.1 + 0.2 both miss 0.3 in binary floating point.
    // `EXPECT_EQ` compares doubles exactly, so a missing or extra rounding step shows up.
    data.rows = {row(0.1, 0.1, 0.1), row(0.2, 0.1, 0.2), row(0, 0.1, 0)};
    EXPECT_EQ(data.totalMt(), 0.3); // a plain sum gives 0.30000000000000004
    EXPECT_EQ(data.totalDeadMt(), 0.3);
    EXPECT_EQ(data.totalNetL(), 0.1 + 0.2); // not rounded
    EXPECT_EQ(data.totalObsL(), 0.1 + 0.2);
    // Usable per row: 0, 0 (never below zero) and 0.1.
    EXPECT_EQ(data.totalUsableMt(), 0.1);
}

TEST(DailyReport, WithoutAnActivePlant) {
    Fixture f(false);
    f.addTank("A", 1, 0); // of no plant the store knows
    const auto data = DailyStockReportData::fromStore(*f.store, DateTime::local(2025, 1, 2, 3));
    EXPECT_EQ(data.header.company, "Korvane Pro");
    EXPECT_EQ(data.header.subLine(), "");
    EXPECT_EQ(data.wcfOffset, 0.0011);
    // Tank A was saved, but rows are taken for the active plant only; with none, the list is empty
    // and the totals are zero.
    EXPECT_TRUE(data.rows.empty());
    EXPECT_EQ(data.totalMt(), 0.0);
    EXPECT_EQ(data.fileStem(), "Daily_Stock_Report_02-Jan-25");
}

struct ReceiptFixture : Fixture {
    explicit ReceiptFixture(bool withPlant = true) : Fixture(withPlant) { addTank("A", 1, 0); }

    // Before and after dips of tank A on 5 March 2024; the after reading has its own offset.
    Receipt save(std::string id, ReceiptKind kind, double beforeL, double afterL) {
        // Both dip ids derive from the receipt id, so repeated calls on one store need distinct
        // ids to keep their readings apart.
        Reading before = reading(id + "-b", "A", DateTime::local(2024, 3, 5, 8), beforeL);
        Reading after = reading(id + "-a", "A", DateTime::local(2024, 3, 5, 11), afterL);
        // A third value beside the plant's 0.0012 and the default 0.0011, so the snapshot's offset
        // reveals its source.
        after.wcfOff = 0.0013;
        Receipt r = records::receipt(id, "p1", "A", before.id, after.id, kind);
        r.formNo = "FD/1042";
        // The after reading goes first. Both arguments are of the same type, so swapping them
        // would compile and turn a receipt into a fall in stock.
        store->saveReceipt(r, after, before);
        return r;
    }
};

TEST(ReceiptReport, SnapshotOfAValidReceipt) {
    ReceiptFixture f;
    const Receipt r = f.save("r1", ReceiptKind::receipt, 10000, 20000);
    const auto data = ReceiptReportData::fromStore(*f.store, r);
    // Stops the test here if the result is empty, since the checks below dereference it.
    ASSERT_TRUE(data);
    EXPECT_EQ(data->title, "Form-R 7");
    EXPECT_EQ(data->tankName, "Tank A");
    EXPECT_EQ(data->receipt.id, "r1");
    EXPECT_EQ(data->wcfOffset, 0.0013); // the after reading's, not the plant's 0.0012
    EXPECT_EQ(data->result.after.id, "r1-a");
    EXPECT_TRUE(data->result.quantityMt());
    EXPECT_EQ(data->header.company, "Acme Fuels");
    EXPECT_EQ(data->generatedAt, kNow);
    // Cleaned title, kind, then form number; the space in "Form-R 7" and the slash in "FD/1042"
    // each become a hyphen.
    EXPECT_EQ(data->fileStem(), "Form-R-7_Receipt_FD-1042");

    // Without an active plant the default title and header are used.
    ReceiptFixture g(false);
    const auto bare =
        ReceiptReportData::fromStore(*g.store, g.save("r1", ReceiptKind::receipt, 10000, 20000));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->title, "RECEIPT REPORT");
    EXPECT_EQ(bare->header.company, "Korvane Pro");
    EXPECT_EQ(bare->fileStem(), "Receipt_report_FD-1042");
}

TEST(ReceiptReport, NothingForIncompleteReceiptsAndTheReasonForWrongWayOnes) {
    ReceiptFixture f;
    // A transfer after which the tank holds more, a receipt that moved nothing: their readings
    // are complete, and the reason says what is wrong instead.
    const struct {
        const char* id;
        ReceiptKind kind;
        double before, after;
        const char* reason;
    } wrongWay[] = {
        {"t1", ReceiptKind::transfer, 10000, 20000,
         "the stock does not fall from the Before to the After reading, so this transfer has no "
         "quantity"},
        {"r0", ReceiptKind::receipt, 10000, 10000,
         "the stock does not rise from the Before to the After reading, so this receipt has no "
         "quantity"},
        {"r1", ReceiptKind::receipt, 20000, 10000,
         "the stock does not rise from the Before to the After reading, so this receipt has no "
         "quantity"},
    };
    // The change must be strict: 10000 to 10000 is refused just like a fall. A wrong direction
    // throws `ReportError`, whereas missing data gives an empty result.
    for (const auto& c : wrongWay) {
        SCOPED_TRACE(c.id);
        try {
            ReceiptReportData::fromStore(*f.store, f.save(c.id, c.kind, c.before, c.after));
            // Reached only when nothing was thrown. It records a failure without ending the test,
            // so the remaining cases still run.
            ADD_FAILURE() << "no ReportError";
        } catch (const ReportError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
    }
    // The right-way transfer is fine.
    EXPECT_TRUE(
        ReceiptReportData::fromStore(*f.store, f.save("t2", ReceiptKind::transfer, 20000, 10000)));

    // Its after reading gone, or its tank unknown.
    Receipt r = f.save("r2", ReceiptKind::receipt, 10000, 20000);
    f.store->deleteReading(*f.store->readingById("A", "r2-a"));
    EXPECT_FALSE(ReceiptReportData::fromStore(*f.store, r));
    r = f.save("r3", ReceiptKind::receipt, 10000, 20000);
    // Changes only the local copy; the stored receipt still names tank A. The empty result shows
    // that `fromStore` works from the receipt it is handed.
    r.tankId = "gone";
    EXPECT_FALSE(ReceiptReportData::fromStore(*f.store, r));
}

TEST(ReceiptReport, LabelsFollowTheKind) {
    // A default-constructed report is a receipt, which the first half relies on.
    ReceiptReportData data;
    EXPECT_FALSE(data.transfer());
    EXPECT_EQ(data.partyLabel(), "Supplier");
    EXPECT_EQ(data.quantityWord(), "Received");
    EXPECT_EQ(data.tankLabel(), "Receiving tank");
    EXPECT_EQ(data.subtitle(), "Fuel oil receipt report");
    EXPECT_EQ(data.signatures(),
              (std::vector<std::string>{"Prepared by", "Checked by", "Approved by",
                                        "Supplier representative"}));
    data.receipt.kind = ReceiptKind::transfer;
    EXPECT_TRUE(data.transfer());
    EXPECT_EQ(data.partyLabel(), "Receiver");
    EXPECT_EQ(data.quantityWord(), "Transferred");
    EXPECT_EQ(data.tankLabel(), "Issuing tank");
    EXPECT_EQ(data.subtitle(), "Fuel oil transfer report");
    EXPECT_EQ(data.signatures().back(), "Receiver representative");
}

TEST(ReceiptReport, FileStems) {
    struct Case {
        std::string title;
        ReceiptKind kind;
        std::string formNo, tankName, expected;
    };
    const auto R = ReceiptKind::receipt;
    const auto T = ReceiptKind::transfer;
    const Case cases[] = {
        {"RECEIPT REPORT", R, "FD-1042", "Tank 2", "Receipt_report_FD-1042"},
        {"RECEIPT REPORT", R, " FD/1042 A ", "Tank 2", "Receipt_report_FD-1042-A"},
        {"  receipt Report ", T, "  ", "Tank 2", "Transfer_report_05-Mar-24_Tank-2"},
        {"Form-R 7", T, "", " Tank 2 ", "Form-R-7_Transfer_05-Mar-24_Tank-2"},
        {" Form-R 7 ", R, "17", "Tank 2", "Form-R-7_Receipt_17"},
        {"RECEIPT REPORT", R, "", "\u00D6lz / Tank #3", "Receipt_report_05-Mar-24_-lz-Tank-3"},
        {"RECEIPT REPORT", R, "No\u00A0\u2116 5", "T", "Receipt_report_No-5"},
        {"rece\u0131pt report", R, "9", "T", "Receipt_report_9"}, // dotless i upper-cases to I
        {"RECEIPT  REPORT", R, "9", "T", "RECEIPT-REPORT_Receipt_9"},
        // Device names before the first dot would open a device on Windows.
        {"Con.Ed", R, "9", "T", "Con_.Ed_Receipt_9"},
        {"nul. ", R, "9", "T", "nul_._Receipt_9"},
        {"LPT1.x", T, "9", "T", "LPT1_.x_Transfer_9"},
        {"CON", R, "9", "T", "CON_Receipt_9"},
        {"COM10.x", R, "9", "T", "COM10.x_Receipt_9"},
    };
    // The device-name check looks at the finished stem up to its first dot. "Con.Ed" gives "Con"
    // and gets an underscore; "CON" has no dot, so that part is "CON_Receipt_9" and stays as it
    // is. COM10 is no device name, as the reserved ones end in a single digit.
    for (const auto& c : cases) {
        ReceiptReportData data;
        data.title = c.title;
        data.receipt.kind = c.kind;
        data.receipt.formNo = c.formNo;
        data.tankName = c.tankName;
        // Late in the evening, so a shift from local time to another zone could move the date in
        // the stem to the next day.
        data.result.after.at = DateTime::local(2024, 3, 5, 23, 30);
        EXPECT_EQ(data.fileStem(), c.expected) << c.title << "|" << c.formNo;
    }
}

TEST(ReportTexts, MethodNoteAndDensity) {
    const std::string line1 = "Method: ASTM D1250-80 (API 2540 / IP 200) Table 53B \u2014 density "
                              "@15 \u00B0C, Table 54B \u2014 VCF, fuel oils.\n";
    EXPECT_EQ(methodNote(0.0011),
              line1 + "Net volume = Obs. volume \u00D7 VCF.   WCF = Density @15 (g/cm\u00B3) "
                      "\u2212 0.0011.   Quantity (MT) = Net volume \u00D7 WCF \u00F7 1000.");
    // The offset is printed with four decimals, so 0.002 becomes 0.0020, after a true minus sign
    // (U+2212) rather than a hyphen.
    EXPECT_NE(methodNote(0.002).find("\u2212 0.0020.   "), std::string::npos);

    EXPECT_EQ(densityUnitLabel(DensityUnit::gCm3), "g/cm\u00B3");
    EXPECT_EQ(densityUnitLabel(DensityUnit::kgM3), "kg/m\u00B3");
    struct Case {
        DensityUnit unit;
        std::optional<double> density;
        std::string expected;
    };
    // Densities come in as kg/m³. For g/cm³ they are divided by 1000 and shown with four decimals,
    // 985.6 giving 0.9856; for kg/m³ they get one decimal and a thousands comma. A missing density
    // prints as a dash.
    const Case cases[] = {
        {DensityUnit::gCm3, 985.6, "0.9856"},
        {DensityUnit::kgM3, 985.6, "985.6"},
        {DensityUnit::gCm3, 1000, "1.0000"},
        {DensityUnit::gCm3, 1234567, "1234.5670"}, // never grouped
        {DensityUnit::kgM3, 1234.56, "1,234.6"},
        {DensityUnit::kgM3, std::nullopt, "\u2014"},
        {DensityUnit::gCm3, std::nullopt, "\u2014"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmtDensity(c.unit, c.density), c.expected) << c.expected;
}

} // namespace
} // namespace korvane
