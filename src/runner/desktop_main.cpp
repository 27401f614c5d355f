#include "runner/desktop_main.h"

#include "app/korvane_app.h"
#include "app/save_hooks.h"
#include "app/startup.h"
#include "data/store.h"
#include "data/version.h"
#include "runner/title_bar_theme.h"
#include "runner/window_geometry.h"
#include "runner/windows_runner.h"

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <string>
#include <string_view>

namespace korvane {

int runDesktop(int argc, char* argv[], const std::function<void(QWidget& window)>& beforeShow) {
    WindowsProcess process;
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        const std::string line = "korvane_pro " + std::string(kVersion) + "\n";
        std::fputs(line.c_str(), stdout);
        return 0;
    }
    setApplicationIdentity();
    QApplication app(argc, argv);

    // The first page needs no readings: a large site's are read while the window is built.
    std::unique_ptr<AppStore> store = openStore(dataFolder(), StoreLoad::inBackground);
    if (!store)
        return 0; // another copy holds the data; it keeps running, this one ends untouched

    KorvaneApp window(app, *store);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect geometry = firstWindowGeometry(*screen);
        // On a small screen the window's minimum is more than its share of the screen: centre
        // the size it really takes.
        const QSize size = geometry.size().expandedTo(window.minimumSize());
        if (size != geometry.size()) {
            geometry.setSize(size);
            geometry.moveCenter(screen->availableGeometry().center());
        }
        window.setGeometry(geometry);
    }
    const SeamScope saving = installSaveHooks(&window);
    // Drawn once before it is shown, so the first frame on screen is complete.
    window.ensurePolished();
    window.grab();
    if (beforeShow)
        beforeShow(window);
    window.show();
    finishLoadingWhenRead(*store, window);
    installTitleBarThemeFollower(window.windowHandle());
    return app.exec();
}

} // namespace korvane
