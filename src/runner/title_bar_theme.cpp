#include "runner/title_bar_theme.h"

#include "runner/windows_runner.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>

namespace korvane {

namespace {

// Watches the native messages of the application for the colourisation change of one window.
// As a child of that window it goes with it, and the base class removes the filter from the
// application on destruction.
class TitleBarThemeFollower final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit TitleBarThemeFollower(QWindow* window) : QObject(window), window_(window) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        void* target = titleBarThemeChangeTarget(message);
        if (target != nullptr && target == reinterpret_cast<void*>(window_->winId())) {
            korvane::applyTitleBarTheme(target);
        }
        // Qt and the window still see the message.
        return false;
    }

private:
    QWindow* window_;
};

} // namespace

void applyTitleBarTheme(WId window) {
    korvane::applyTitleBarTheme(reinterpret_cast<void*>(window));
}

void installTitleBarThemeFollower(QWindow* window) {
#ifdef Q_OS_WIN
    if (window == nullptr || QCoreApplication::instance() == nullptr) {
        return;
    }
    applyTitleBarTheme(window->winId());
    QCoreApplication::instance()->installNativeEventFilter(new TitleBarThemeFollower(window));
#else
    static_cast<void>(window);
#endif
}

} // namespace korvane
