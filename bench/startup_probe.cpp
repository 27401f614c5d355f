// The desktop program's start, timed by bench/time_startup.sh: the same start as korvane_pro,
// ending once the first frame of the main window has been painted, so that the time of the whole
// process is the time to the first frame (and the exit).

#include "runner/desktop_main.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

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
    return korvane::runDesktop(argc, argv, [](QWidget& window) {
        window.installEventFilter(new QuitAfterFirstFrame(&window));
    });
}
