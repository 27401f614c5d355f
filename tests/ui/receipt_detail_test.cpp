#include "data/store.h"
#include "flaky_backend.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/edit_reading_screen.h"
#include "ui/screens/receipt_detail_screen.h"
#include "ui/screens/report_export.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/labels.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

const DateTime kEight = DateTime::local(2024, 3, 5, 8, 0);
const DateTime kNine = DateTime::local(2024, 3, 5, 9, 0);

// A tank with a chart of 100 L per mm and a receipt (or transfer) between a dip at 08:00 and
// one at 09:00, its detail opened over a first page. At 15 °C and 850 kg/m³ 500 mm are
// 50,000 L and 42.445 MT.
struct ReceiptDetail : ::testing::Test {
    FlakyBackend* backend = new FlakyBackend;
    std::unique_ptr<AppStore> store = AppStore::open(std::unique_ptr<StorageBackend>(backend));
    StoreNotifier notifier{*store};
    PageStack stack;
    QPointer<ReceiptDetailScreen> screen;

    ReceiptDetail() {
        store->savePlant(records::plant("p1", "Harbour Fuels"));
        store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000)));
        stack.push(new QWidget);
        stack.resize(900, 1400);
    }
    ~ReceiptDetail() override {
        if (FloatingNotice* notice = currentNotice(&stack))
            delete notice;
    }

    static Reading dip(const std::string& id, DateTime at, int mm) {
        Reading reading = records::reading(id, "t1", at, mm * 100.0);
        reading.dip = mm;
        return reading;
    }
    // Stores the record `id` between a dip of `beforeMm` at 08:00 and one of `afterMm` at 09:00.
    void record(const std::string& id, ReceiptKind kind, int beforeMm, int afterMm) {
        Receipt receipt = records::receipt(id, "p1", "t1", id + "-b", id + "-a", kind);
        receipt.supplier = "XYZ Petroleum";
        receipt.formNo = "FD-001";
        receipt.supplierMt = 42.5;
        store->saveReceipt(receipt, dip(id + "-a", kNine, afterMm),
                           dip(id + "-b", kEight, beforeMm));
    }
    ReceiptDetailScreen* open(const std::string& id) {
        screen = new ReceiptDetailScreen(notifier, id);
        stack.push(screen);
        stack.show();
        settle();
        return screen;
    }
    // The rows of the table, each as its four cells' texts.
    QList<QStringList> table() const {
        QList<QStringList> rows;
        for (const char* name : {"tableHead", "tableRow", "tableTotal"}) {
            for (QWidget* row : screen->findChildren<QWidget*>(QString::fromLatin1(name))) {
                QStringList cells;
                for (const char* cell : {"cellLabel", "cellBefore", "cellAfter", "cellMoved"})
                    cells << text(row, cell);
                rows << cells;
            }
        }
        return rows;
    }
    QStringList infoRows() const {
        QStringList rows;
        for (QWidget* row : screen->findChildren<QWidget*>(QStringLiteral("infoRow")))
            rows << text(row, "infoLabel") + QStringLiteral(": ") + text(row, "infoValue");
        return rows;
    }
    bool exportsEnabled() const {
        auto* buttons = dynamic_cast<ReportExportButtons*>(
            screen->findChild<QWidget*>(QStringLiteral("reportExportButtons")));
        return buttons && buttons->pdfButton()->isEnabled() && buttons->excelButton()->isEnabled();
    }
};

// A receipt counts the rise, a transfer the fall: both show what moved as a positive figure.
TEST_F(ReceiptDetail, WhatMovedCountsTheWayOfTheKind) {
    const struct {
        const char* name;
        ReceiptKind kind;
        int beforeMm;
        int afterMm;
        QString beforeDip;
        QString afterDip;
        QString title;
        QString movedHead;
        QStringList info;
        QString calculation;
    } cases[] = {
        {"receipt",
         ReceiptKind::receipt,
         1000,
         1500,
         "1,000",
         "1,500",
         "05-Mar-24 receipt",
         "RECEIVED",
         {"Type: Receipt (in)", "Receiving tank: T1", "Supplier: XYZ Petroleum",
          "Reference / challan: —", "Form No.: FD-001"},
         "Calculation: ASTM D1250-80 Tables 53B / 54B. Received = After − Before."},
        {"transfer",
         ReceiptKind::transfer,
         1500,
         1000,
         "1,500",
         "1,000",
         "05-Mar-24 transfer",
         "TRANSF.",
         {"Type: Transfer (out)", "Issuing tank: T1", "Receiver: XYZ Petroleum",
          "Reference / challan: —", "Form No.: FD-001"},
         "Calculation: ASTM D1250-80 Tables 53B / 54B. Transferred = Before − After."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record(c.name, c.kind, c.beforeMm, c.afterMm);
        open(c.name);
        EXPECT_EQ(screen->header()->eyebrow(), QStringLiteral("RECEIPT REPORT · T1"));
        EXPECT_EQ(screen->header()->title(), c.title);
        EXPECT_EQ(part(screen, "deleteButton")->toolTip(), QStringLiteral("Delete ") + c.name);
        EXPECT_EQ(infoRows(), c.info);
        const QList<QStringList> rows = table();
        ASSERT_EQ(rows.size(), 11);
        EXPECT_EQ(rows[0], (QStringList{"PARAMETER", "BEFORE", "AFTER", c.movedHead}));
        EXPECT_EQ(rows[1][1], QStringLiteral("05-Mar-24\n08:00"));
        // The dip moved by 500 mm either way.
        EXPECT_EQ(rows[2], (QStringList{"Dip (mm)", c.beforeDip, c.afterDip, "500"}));
        EXPECT_EQ(rows[7][3], QStringLiteral("50,000"));
        EXPECT_EQ(rows[8][3], QStringLiteral("50,000"));
        EXPECT_EQ(rows[10][0], QStringLiteral("Quantity (MT)"));
        EXPECT_EQ(rows[10][3], QStringLiteral("42.445"));
        EXPECT_EQ(text(screen, "calculationLine"), c.calculation);
        EXPECT_EQ(part<LabeledValue>(screen, "receiptDifferenceValue")->valueLabel()->text(),
                  QStringLiteral("\u22120.055 MT (-0.13 %)"));
        EXPECT_TRUE(exportsEnabled());
        stack.pop();
        settle();
    }
}

// A correction that turns the quantity the wrong way: the page follows it at once, shows why
// there is no quantity and offers no report.
TEST_F(ReceiptDetail, ACorrectionTheWrongWay) {
    record("r", ReceiptKind::receipt, 1000, 1500);
    open("r");
    Reading after = *store->readingById("t1", "r-a");
    after.dip = 800;
    after.vol = 80000;
    store->updateReading(after);
    EXPECT_EQ(part<ErrorBox>(screen, "correctionError")->text(),
              QStringLiteral("After a correction the stock no longer rises, so this receipt "
                             "shows no quantity."));
    const QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows[2][2], QStringLiteral("800"));
    for (int row : {2, 7, 8, 10})
        EXPECT_EQ(rows[row][3], QStringLiteral("—")) << row;
    EXPECT_EQ(part<BigValue>(screen, "receiptQuantity")->value(), QStringLiteral("—"));
    EXPECT_FALSE(exportsEnabled());
}

// What the page shows when the record cannot be worked out.
TEST_F(ReceiptDetail, MissingPieces) {
    const struct {
        const char* name;
        const char* id;
        std::function<void(AppStore&)> remove;
        bool found;
    } cases[] = {
        {"no such receipt", "gone", [](AppStore&) {}, false},
        {"a reading deleted", "r",
         [](AppStore& s) { s.deleteReading(*s.readingById("t1", "r-a")); }, true},
        {"the tank deleted", "r", [](AppStore& s) { s.deleteTank("t1"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record("r", ReceiptKind::receipt, 1000, 1500);
        c.remove(*store);
        open(c.id);
        EXPECT_EQ(shown(screen, "notFound"), !c.found);
        EXPECT_EQ(shown(screen, "deleteButton"), c.found);
        EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("tableRow")).size(), 0);
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("reportExportButtons")), nullptr);
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("receiptResultCard")), nullptr);
        if (c.found) {
            EXPECT_EQ(part<ErrorBox>(screen, "deletedReadingError")->text(),
                      QStringLiteral("A reading of this receipt was deleted, so the quantity "
                                     "cannot be worked out."));
        }
        // Without the record there is nothing to name; without a reading, no date to give.
        EXPECT_EQ(screen->header()->title(), c.found ? QStringLiteral("Receipt") : QString());
        stack.pop();
        settle();
        if (!store->tankById("t1"))
            store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000)));
    }
}

// Deleting asks first, closes the page and leaves the readings untagged unless another record
// still uses one of them.
TEST_F(ReceiptDetail, DeletingClosesThePageAndClearsTheTags) {
    record("r", ReceiptKind::receipt, 1000, 1500);
    // A second receipt that starts from the first one's After reading.
    Receipt next = records::receipt("n", "p1", "t1", "r-a", "n-a");
    store->saveReceipt(next, dip("n-a", DateTime::local(2024, 3, 5, 10, 0), 2000),
                       *store->readingById("t1", "r-a"));
    open("r");
    const SeamScope no = ConfirmDialog::answers().answer(false);
    click(screen, "deleteButton");
    EXPECT_EQ(ConfirmDialog::answers().lastRequest()->title, QStringLiteral("Delete receipt?"));
    EXPECT_EQ(ConfirmDialog::answers().lastRequest()->message,
              QStringLiteral("The receipt record is removed. The Before and After readings stay "
                             "in the tank history."));
    EXPECT_NE(store->receiptById("r"), nullptr);
    const SeamScope yes = ConfirmDialog::answers().answer(true);
    click(screen, "deleteButton");
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(store->receiptById("r"), nullptr);
    EXPECT_EQ(store->readingById("t1", "r-b")->tag, "");
    EXPECT_EQ(store->readingById("t1", "r-a")->tag, "receipt-after"); // still the next's Before
    EXPECT_EQ(store->readingsOf("t1").size(), 3u);
}

// The store refuses to write the deletion: the page says why and stays on the record, which the
// saved data still holds, and Delete tries again.
TEST_F(ReceiptDetail, AFailedDeletionStays) {
    record("r", ReceiptKind::receipt, 1000, 1500);
    open("r");
    backend->failWrites = true;
    const SeamScope yes = ConfirmDialog::answers().answer(true, true);
    click(screen, "deleteButton");
    const FloatingNotice* notice = currentNotice(&stack);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Could not save: the disk is full"));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(shown(screen, "notFound"));
    EXPECT_EQ(table().size(), 11);
    backend->failWrites = false;
    click(screen, "deleteButton");
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(backend->read("kv1.receipts").value_or(""), "[]");
}

// "Correct Before" and "Correct After" open the reading editor on that reading.
TEST_F(ReceiptDetail, CorrectingOpensTheReadingEditor) {
    record("r", ReceiptKind::receipt, 1000, 1500);
    for (const auto& [button, id] :
         {std::pair{"correctBeforeButton", "r-b"}, std::pair{"correctAfterButton", "r-a"}}) {
        SCOPED_TRACE(button);
        open("r");
        click(screen, button);
        auto* editor = dynamic_cast<EditReadingScreen*>(stack.top());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->original().id, id);
        stack.pop();
        stack.pop();
        settle();
    }
}

// Under the difference, the tolerance the measurements allow and the verdict. From 500 to
// 1,000 mm at 850 kg/m³ and 15 °C (42.445 MT in): a millimetre is 100 L, 0.085 MT at either
// reading; 0.5 kg/m³ moves the WCF by 0.0005, 0.025 MT before and 0.050 after; 0.25 °C moves
// VCF and density @15 by a table step, 0.002 and 0.003 MT. √0.017588 = 0.133 MT.
TEST_F(ReceiptDetail, TheDifferenceComesWithTheMeasurementTolerance) {
    const struct {
        double stated;
        const char* verdict;
        bool bad;
    } cases[] = {
        {42.5, "Within measurement tolerance", false},   // −0.055
        {42.312, "Within measurement tolerance", false}, // +0.133: equal counts as within
        {42.3, "Beyond measurement tolerance", true},    // +0.145
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stated);
        record("x", ReceiptKind::receipt, 500, 1000);
        Receipt receipt = *store->receiptById("x");
        receipt.supplierMt = c.stated;
        store->saveReceipt(receipt, *store->readingById("t1", "x-a"),
                           *store->readingById("t1", "x-b"));
        open("x");
        ASSERT_TRUE(shown(screen, "receiptTolerance"));
        EXPECT_EQ(text(screen, "receiptToleranceValue"), QStringLiteral("\u00B1 0.133 MT"));
        EXPECT_EQ(text(screen, "receiptToleranceVerdict"), QString::fromUtf8(c.verdict));
        EXPECT_EQ(part<KvLabel>(screen, "receiptToleranceVerdict")->color(),
                  c.bad ? kv().heroBad : kv().heroMuted);
        stack.pop();
        settle();
    }
    // Without a stated quantity there is no difference, and no tolerance line either.
    record("y", ReceiptKind::receipt, 500, 1000);
    Receipt plain = *store->receiptById("y");
    plain.supplierMt.reset();
    store->saveReceipt(plain, *store->readingById("t1", "y-a"), *store->readingById("t1", "y-b"));
    open("y");
    EXPECT_FALSE(shown(screen, "receiptTolerance"));
}

} // namespace
} // namespace korvane
