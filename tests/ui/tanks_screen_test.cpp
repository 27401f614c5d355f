/*
 * Drives the tank list screen against a store held in memory and checks what it shows and which
 * pages it opens. The fixture feeds the store into a notifier, the notifier into the screen and
 * the screen into a page stack, so a record saved or deleted on the store reaches the labels
 * without a refresh call. Each test calls open() before it touches the screen; records may be
 * saved before or after that.
 */
#include "data/store.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/chart_template.h"
#include "ui/screens/tank_editor.h"
#include "ui/screens/tanks_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/cards.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

class TanksScreenTest : public ::testing::Test {
protected:
    // Declaration order matters here: the notifier is built from *store, and since members are
    // destroyed in reverse, the stack goes first and the store last.
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier{*store};
    PageStack stack;
    // Null until open() runs; rows() and addButton() follow it, so they must not be called
    // earlier.
    TanksScreen* screen = nullptr;

    TanksScreenTest() { stack.resize(1000, 800); }

    void open() {
        stack.push(new QWidget);
        screen = new TanksScreen(notifier);
        stack.push(screen);
        stack.show();
    }
    void savePlant() {
        Plant plant = records::plant("p1", "Harbour Fuels");
        plant.site = "North Quay";
        store->savePlant(plant);
    }
    // A capacity of nullopt means it is not known. With chartRows at 0 the tank keeps whatever
    // chart records::tank() gave it.
    void saveTank(const std::string& id, const std::string& name, std::optional<double> capacity,
                  double dead, int chartRows = 0) {
        Tank tank = records::tank(id, "p1", name);
        tank.capacityMt = capacity;
        tank.deadStockMt = dead;
        // Rows lie 10 mm apart from 0, so 181 rows end at 180 * 10 = 1,800 mm and 2 rows at 10 mm.
        if (chartRows > 0)
            tank.chart = records::straightChart(chartRows, 10, 100);
        store->saveTank(tank);
    }

    // isVisibleTo() does not need the screen itself to be on view, and it leaves out rows that are
    // hidden but still exist as children.
    QList<QWidget*> rows() const {
        QList<QWidget*> shown;
        for (QWidget* row : screen->findChildren<QWidget*>(QStringLiteral("tankRow")))
            if (row->isVisibleTo(screen))
                shown << row;
        return shown;
    }
    QPushButton* addButton() const {
        return screen->findChild<QPushButton*>(QStringLiteral("addButton"));
    }
};

TEST_F(TanksScreenTest, WithoutASiteThereIsNothingToAddTo) {
    open();
    EXPECT_EQ(screen->header()->title(), QStringLiteral("Tanks & charts"));
    EXPECT_EQ(screen->header()->eyebrow(), QStringLiteral("KORVANE PRO"));
    EXPECT_FALSE(addButton()->isEnabled());
    EXPECT_EQ(text(screen, "tankCount"), QStringLiteral("0 TANKS"));
    EXPECT_TRUE(shown(screen, "emptyCard"));
    EXPECT_FALSE(shown(screen, "tankList"));
    EXPECT_EQ(text(screen, "emptyText"), QStringLiteral("No tanks yet. Choose Add to enter a "
                                                        "tank and upload its calibration chart."));

    // Saved while the screen is already open, so the new eyebrow and the enabled button have to
    // arrive through the notifier.
    savePlant();
    EXPECT_EQ(screen->header()->eyebrow(),
              QString::fromStdString(store->activePlant()->headerLabel()).toUpper());
    EXPECT_TRUE(addButton()->isEnabled());
}

TEST_F(TanksScreenTest, EachRowShowsTheFiguresAndTheChart) {
    savePlant();
    saveTank("t1", "HFO 1", 1700, 200, 181);
    saveTank("t2", "HFO 2", 1700.25, 0);
    saveTank("t3", "Day tank", std::nullopt, 12.5, 2);
    open();
    // Whole masses are written without decimals and others with three: 1700 gives 1,700 and
    // 1700.25 gives 1,700.250. An unknown capacity is a dash, while a dead stock of 0 is still
    // printed.
    const struct {
        QString name, figures, chart;
    } expected[] = {
        {QStringLiteral("HFO 1"), QStringLiteral("Cap 1,700 MT \u00B7 Dead 200 MT"),
         QStringLiteral("Chart \u00B7 181 rows \u00B7 0\u20131,800 mm")},
        {QStringLiteral("HFO 2"), QStringLiteral("Cap 1,700.250 MT \u00B7 Dead 0 MT"),
         QStringLiteral("No chart \u2014 add one")},
        {QStringLiteral("Day tank"), QStringLiteral("Cap \u2014 \u00B7 Dead 12.500 MT"),
         QStringLiteral("Chart \u00B7 2 rows \u00B7 0\u201310 mm")},
    };
    EXPECT_EQ(text(screen, "tankCount"), QStringLiteral("3 TANKS"));
    EXPECT_FALSE(shown(screen, "emptyCard"));
    const QList<QWidget*> shownRows = rows();
    ASSERT_EQ(shownRows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(shownRows[i], "tankName"), expected[i].name);
        EXPECT_EQ(text(shownRows[i], "tankFigures"), expected[i].figures);
        EXPECT_EQ(text(shownRows[i], "tankChart"), expected[i].chart);
    }

    // The list follows the store.
    store->deleteTank("t2");
    store->deleteTank("t3");
    EXPECT_EQ(text(screen, "tankCount"), QStringLiteral("1 TANK"));
    ASSERT_EQ(rows().size(), 1);
    store->deleteTank("t1");
    EXPECT_EQ(text(screen, "tankCount"), QStringLiteral("0 TANKS"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(shown(screen, "emptyCard"));
}

TEST_F(TanksScreenTest, RowsAndAddOpenTheEditor) {
    savePlant();
    saveTank("t1", "HFO 1", 1700, 200, 3);
    saveTank("t2", "HFO 2", 900, 0, 3);
    open();
    QTest::mouseClick(rows().at(1), Qt::LeftButton);
    auto* editor = dynamic_cast<AddTankScreen*>(stack.top());
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->editing());
    EXPECT_EQ(part<QLineEdit>(editor, "nameField")->text(), QStringLiteral("HFO 2"));
    // The editor has to leave the stack before Add is clicked, otherwise the next cast could find
    // this one again.
    editor->requestClose();
    settle();
    ASSERT_EQ(stack.top(), screen);

    click(screen, "addButton");
    editor = dynamic_cast<AddTankScreen*>(stack.top());
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->editing());
    EXPECT_EQ(editor->header()->title(), QStringLiteral("Add tank"));
}

TEST_F(TanksScreenTest, TheTemplateCardShowsTheTemplateToRead) {
    open();
    auto* card = screen->findChild<KvCard*>(QStringLiteral("templateCard"));
    ASSERT_NE(card, nullptr);
    // Read and closed by the user while the dialog waits.
    QTimer::singleShot(0, &stack, [this] {
        // A failed ASSERT returns from the function it stands in. The inner lambda limits that to
        // the checks, so the closing step after it still runs.
        [this] {
            auto* dialog = stack.findChild<ChartTemplateDialog*>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Chart template"));
            EXPECT_EQ(dialog->copyButton(), nullptr);
            EXPECT_EQ(text(dialog, "templateText"), chartTemplateText());
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        }();
        // Without this a failed check could leave the dialog open, and the click that opened it
        // would not return.
        if (QWidget* left = QApplication::activeModalWidget())
            left->close();
    });
    QTest::mouseClick(card, Qt::LeftButton);
    settle();
    EXPECT_EQ(stack.findChild<ChartTemplateDialog*>(), nullptr);
}

} // namespace
} // namespace korvane
