#include "runner/window_geometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <gtest/gtest.h>
#include <string>

namespace korvane {
namespace {

struct GeometryCase {
    const char* name;
    PixelRect workArea; // physical pixels
    double scale;
    PixelRect expected; // logical units
};

class FirstWindowGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(FirstWindowGeometry, TakesItsShareOfTheWorkAreaCentred) {
    const GeometryCase& c = GetParam();
    EXPECT_EQ(firstWindowGeometry(c.workArea, c.scale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FirstWindowGeometry,
    testing::Values(
        // Large enough for the full size at 100 %.
        GeometryCase{"FullHd", {0, 0, 1920, 1040}, 1.0, {370, 110, 1180, 820}},
        // Smaller than the limits: 76 % and 94 %, truncated.
        GeometryCase{"Laptop", {0, 0, 1366, 728}, 1.0, {164, 22, 1038, 684}},
        GeometryCase{"Small", {0, 0, 800, 600}, 1.0, {96, 18, 608, 564}},
        // 150 %: 2880 × 1680 physical is 1920 × 1120 logical.
        GeometryCase{"FullHdAt150", {0, 0, 2880, 1680}, 1.5, {370, 150, 1180, 820}},
        // A task bar on the left moves the origin by its width.
        GeometryCase{"TaskBarLeft", {62, 0, 1858, 1080}, 1.0, {401, 130, 1180, 820}},
        // 125 %: each step truncates (1032 / 1.25 = 825.6, 48 / 1.25 = 38.4, 1536 × 0.76 =
        // 1167.36, 825 × 0.94 = 775.5, 369 / 2 = 184.5).
        GeometryCase{"TaskBarTopAt125", {0, 48, 1920, 1032}, 1.25, {184, 63, 1167, 775}}),
    [](const testing::TestParamInfo<GeometryCase>& test) { return std::string(test.param.name); });

TEST(FirstWindowGeometryOfScreen, UsesTheAvailableAreaOfTheScreen) {
    // The offscreen platform has one 800 × 800 screen at 100 %.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "runner_tests";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->availableGeometry(), QRect(0, 0, 800, 800));
    EXPECT_EQ(firstWindowGeometry(*screen), QRect(96, 24, 608, 752));
}

} // namespace
} // namespace korvane
