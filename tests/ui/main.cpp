// The screen tests' program: one QApplication for the whole run, set up so that every test sees
// the same screen wherever it runs, then the tests.

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv) {
    // No window system, a screen of 96 dots per inch at a scale of one, and the locale that
    // CTest gives: sizes, fonts and texts come out the same on a developer's desktop.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("LC_ALL", "C.UTF-8");

    ::testing::InitGoogleTest(&argc, argv);
    // Made here rather than as a static, and so deleted before Qt's own globals go at exit.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    // Menus, combo boxes and tool tips appear at once instead of sliding or fading in.
    QApplication::setEffectEnabled(Qt::UI_General, false);
    const int result = RUN_ALL_TESTS();
#ifdef _WIN32
    // Under Wine this program hung at its exit, after the last test had passed, in the clean-up
    // of the DLLs; the results are all written by now.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}
