/*
 * Checks the date and time buttons by clicking them while the pickers' answers are queued and the
 * clock is fixed. A click records the request made to the picker, takes the next answer and,
 * unless that answer is empty, updates the button and calls back with the combined moment. The
 * clock matters because the last day on offer is counted from now.
 */
#include "ui/widgets/date_time.h"

#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace korvane {
namespace {

// Fixes the present moment.
class PickerTest : public ::testing::Test {
protected:
    SeamScope clock;
    // The scope is stored in the fixture so that the replaced clock lasts beyond this call; a
    // local one would end here. Calling it again moves the clock within a test.
    void setNow(const DateTime& now) {
        clock = Clock::seam().replace([now] { return now; });
    }
};

TEST_F(PickerTest, NewDateKeepsTheTimeAndNewTimeKeepsTheDate) {
    setNow(DateTime::local(2024, 6, 10, 12, 0));
    std::vector<DateTime> changes;
    DateTimeButtons buttons(DateTime::local(2024, 3, 5, 7, 5, 30),
                            [&](const DateTime& at) { changes.push_back(at); });
    auto* date = buttons.findChild<QAbstractButton*>(QStringLiteral("pick-date"));
    auto* time = buttons.findChild<QAbstractButton*>(QStringLiteral("pick-time"));
    ASSERT_TRUE(date && time);
    EXPECT_EQ(date->text(), QStringLiteral("05-Mar-24"));
    EXPECT_EQ(time->text(), QStringLiteral("07:05"));

    // Each picker gets one real answer and then an empty one, which stands for cancelling. The
    // first click on a button uses the former and the second click the latter.
    const SeamScope dates = DatePicker::answers().answer(QDate(2024, 2, 29), std::nullopt);
    const SeamScope times = TimePicker::answers().answer(QTime(23, 45), std::nullopt);
    QTest::mouseClick(date, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), DateTime::local(2024, 2, 29, 7, 5)); // seconds dropped
    EXPECT_EQ(date->text(), QStringLiteral("29-Feb-24"));
    const auto request = DatePicker::answers().lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->initial, QDate(2024, 3, 5));
    EXPECT_EQ(request->first, QDate(2000, 1, 1));
    EXPECT_EQ(request->last, QDate(2024, 6, 11)); // one day after now

    QTest::mouseClick(time, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes.back(), DateTime::local(2024, 2, 29, 23, 45));
    // The time picker opens at the time held before the change, without its seconds.
    EXPECT_EQ(TimePicker::answers().lastRequest(), QTime(7, 5));
    EXPECT_EQ(time->text(), QStringLiteral("23:45"));

    // Cancelled pickers change nothing.
    QTest::mouseClick(date, Qt::LeftButton);
    QTest::mouseClick(time, Qt::LeftButton);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_EQ(buttons.value(), DateTime::local(2024, 2, 29, 23, 45));
}

TEST_F(PickerTest, LastPickableDayFollowsTheClock) {
    struct Case {
        DateTime now;
        // From 10 June 2024, 365 days lead to 10 June 2025 and the extra day to 11 June.
        QDate chipLast;   // 366 days ahead
        QDate momentLast; // one day ahead
    };
    const Case cases[] = {
        {DateTime::local(2024, 6, 10, 12, 0), QDate(2025, 6, 11), QDate(2024, 6, 11)},
        {DateTime::local(2024, 12, 31, 23, 30), QDate(2026, 1, 1), QDate(2025, 1, 1)},
        {DateTime::local(2023, 2, 28, 0, 10), QDate(2024, 2, 29), QDate(2023, 3, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chipLast.toString(Qt::ISODate).toStdString());
        setNow(c.now);
        // Two cancelled answers, one for the chip and one for the date button, since only the
        // requested limits matter here.
        const SeamScope cancelled = DatePicker::answers().answer(std::nullopt, std::nullopt);
        DateChip chip(c.now, {});
        QTest::mouseClick(&chip, Qt::LeftButton);
        EXPECT_EQ(DatePicker::answers().lastRequest()->last, c.chipLast);
        DateTimeButtons buttons(c.now, {});
        QTest::mouseClick(buttons.dateButton(), Qt::LeftButton);
        EXPECT_EQ(DatePicker::answers().lastRequest()->last, c.momentLast);
    }
}

TEST_F(PickerTest, DateChipPassesThePickedDay) {
    setNow(DateTime::local(2024, 6, 10, 12, 0));
    std::optional<DateTime> changed;
    DateChip chip(DateTime::local(2009, 1, 1), [&](const DateTime& d) { changed = d; });
    EXPECT_EQ(chip.text(), QStringLiteral("01-Jan-09"));
    const SeamScope picked = DatePicker::answers().answer(QDate(2024, 5, 1));
    QTest::mouseClick(&chip, Qt::LeftButton);
    ASSERT_TRUE(changed);
    // Only the day is compared, so the time of day the chip passes is left open.
    EXPECT_EQ(localDate(*changed), QDate(2024, 5, 1));
    EXPECT_EQ(chip.text(), QStringLiteral("01-May-24"));
    EXPECT_EQ(DatePicker::answers().lastRequest()->initial, QDate(2009, 1, 1));
}

} // namespace
} // namespace korvane
