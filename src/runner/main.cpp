// The desktop program: prepares the process, opens the data, and shows the main window once it
// has been drawn.

#include "app/korvane_app.h"
#include "app/save_hooks.h"
#include "app/startup.h"
#include "data/store.h"
#include "runner/title_bar_theme.h"
#include "runner/window_geometry.h"
#include "runner/windows_runner.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

namespace {

// For timing the start (bench/time_startup.sh): ends the program once its first frame has been
// painted on screen.
class QuitAfterFirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    korvane::WindowsProcess process;
    korvane::setApplicationIdentity();
    QApplication app(argc, argv);

    std::unique_ptr<korvane::AppStore> store = korvane::openStore(korvane::dataFolder());
    if (!store)
        return 0; // another copy holds the data; it keeps running, this one ends untouched

    korvane::KorvaneApp window(app, *store);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect geometry = korvane::firstWindowGeometry(*screen);
        // On a small screen the window's minimum is more than its share of the screen: centre
        // the size it really takes.
        const QSize size = geometry.size().expandedTo(window.minimumSize());
        if (size != geometry.size()) {
            geometry.setSize(size);
            geometry.moveCenter(screen->availableGeometry().center());
        }
        window.setGeometry(geometry);
    }
    const korvane::SeamScope saving = korvane::installSaveHooks(&window);
    // Drawn once before it is shown, so the first frame on screen is complete.
    window.ensurePolished();
    window.grab();
    if (qEnvironmentVariableIsSet("KORVANE_QUIT_AFTER_FIRST_FRAME"))
        window.installEventFilter(new QuitAfterFirstFrame(&window));
    window.show();
    korvane::installTitleBarThemeFollower(window.windowHandle());
    return app.exec();
}
