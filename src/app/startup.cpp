/*
 * Names the application, finds its data folder, opens the store there and words what can go wrong
 * for the user. openStore sends its texts through tellUserSeam and returns null when something
 * else holds the folder. For a store that reads in the background, finishLoadingWhenRead carries
 * on: a helper starts the reading after the first paint, and a timer waits for its end and takes
 * the result in. setApplicationIdentity has to run before dataFolder, since Qt derives the path
 * from those names.
 */
#include "app/startup.h"

#include "data/storage.h"
#include "data/store.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QtDebug>

namespace korvane {

void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tolvey Labs"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvane Pro"));
    // Where a desktop finds the program's name and icon (the installed desktop entry).
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane-pro"));
}

namespace {

void tellInMessageBox(const QString& text) {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        applyTheme(*app, systemBrightness());
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Korvane Pro"), text, QMessageBox::Ok);
    if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
        ok->setIcon({});
        ok->setProperty("kvRole", QStringLiteral("text"));
        // A style sheet rule that selects on a dynamic property is not looked up again when the
        // property changes. Taking the style off and putting it back makes the new kvRole count.
        ok->style()->unpolish(ok);
        ok->style()->polish(ok);
    }
    box.exec();
}

} // namespace

// Built at the first call and shared by all callers, so a replacement also reaches the messages
// sent from openStore and from the loading timer.
Seam<void(const QString&)>& tellUserSeam() {
    static Seam<void(const QString&)> tell(tellInMessageBox);
    return tell;
}

std::filesystem::path dataFolder() {
    // Goes through UTF-16 because a narrow string would be read in the system's code page on
    // Windows, which can spoil a user name with other letters in it.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdU16String();
}

QString loadProblemMessage(const LoadProblem& problem) {
    QString text = QStringLiteral("Korvane Pro could not read all of its saved data, so it has "
                                  "started with what it could read.");
    if (problem.copyLocation.empty())
        text += QStringLiteral("\n\nNo copy of the data could be made, so Korvane Pro will not "
                               "change the saved data in this session.");
    else
        text += QStringLiteral("\n\nThe data as it was has been kept, untouched, here:\n%1")
                    .arg(QString::fromStdString(problem.copyLocation));
    text += QStringLiteral("\n\nWhat went wrong: %1").arg(QString::fromStdString(problem.error));
    return text;
}

QString heldByAnotherMessage(const std::string& holder, const std::filesystem::path& folder) {
    QString text = holder.empty()
                       ? QStringLiteral("Another program holds the data folder of Korvane Pro")
                       : QStringLiteral("Another program (%1) holds the data folder of Korvane Pro")
                             .arg(QString::fromStdString(holder));
    return text + QStringLiteral(":\n%1\n\nKorvane Pro can start once that program has finished.")
                      .arg(QString::fromStdU16String(folder.u16string()));
}

QString readOnlyMessage(const std::string& reason, const std::filesystem::path& folder) {
    return QStringLiteral("Korvane Pro cannot save changes to its data folder:\n%1\n\n%2.\n\n"
                          "It shows the saved data, and reports and backups can be made, but "
                          "every change is refused until Korvane Pro is started again with this "
                          "put right.")
        .arg(QString::fromStdU16String(folder.u16string()), QString::fromStdString(reason));
}

std::unique_ptr<AppStore> openStore(const std::filesystem::path& folder, StoreLoad load) {
    Seam<void(const QString&)>& tell = tellUserSeam();
    std::unique_ptr<StorageBackend> backend;
    std::string whyNot;
    try {
        // whyNot stays empty when the folder can be used. Otherwise it gets the reason, and the
        // backend keeps the data for this run only.
        backend = PrefsBackend::open(folder, &whyNot);
    } catch (const StorageLockedError& held) {
        if (held.holder() == PrefsBackend::kProgramHolder)
            tell(QString::fromLatin1(kAlreadyRunning));
        else
            tell(heldByAnotherMessage(held.holder(), folder));
        return nullptr;
    }
    auto store = load == StoreLoad::inBackground ? AppStore::openInBackground(std::move(backend))
                                                 : AppStore::open(std::move(backend));
    if (!whyNot.empty()) {
        qWarning().noquote() << "Storage is not available, data is kept for this run only:"
                             << QString::fromStdString(whyNot);
        tell(QStringLiteral("Korvane Pro cannot keep its data in its data folder:\n%1\n\n%2\n\n"
                            "What is entered now is kept only until Korvane Pro is closed.")
                 .arg(QString::fromStdU16String(folder.u16string()),
                      QString::fromStdString(whyNot)));
    } else if (const std::string reason = store->readOnlyReason(); !reason.empty()) {
        tell(readOnlyMessage(reason, folder));
    }
    // A problem found in the background is told once that part ends (finishLoadingWhenRead).
    if (!store->readsInBackground() && store->loadProblem())
        tell(loadProblemMessage(*store->loadProblem()));
    return store;
}

namespace {

// Lets the store's reading begin once the window has painted its first frame, or after a moment
// when no frame comes (a window started minimised): on a machine with few processors the reading
// would otherwise slow that frame down.
class StartReadingAfterFirstFrame : public QObject {
public:
    StartReadingAfterFirstFrame(AppStore& store, QObject& window)
        : QObject(&window), store_(store) {
        window.installEventFilter(this);
        QTimer::singleShot(kLongestWait, this, &StartReadingAfterFirstFrame::start);
    }

protected:
    // A filter sees the event before the window handles it, so the paint has not happened yet
    // here. The zero timer puts the start off until control is back in the event loop, and the
    // event itself is passed on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &StartReadingAfterFirstFrame::start);
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr int kLongestWait = 300; // ms

    // Reached from a paint or from the longest wait, whichever comes first. Deleting the helper
    // also removes its event filter and drops the timers still aimed at it.
    void start() {
        store_.startReading();
        deleteLater();
    }

    AppStore& store_;
};

} // namespace

// Does nothing for a store that was loaded whole, so a caller may call it either way. The helper
// and the timer keep references to the store, which must therefore outlive the context or at least
// the loading.
void finishLoadingWhenRead(AppStore& store, QObject& context) {
    if (!store.readsInBackground())
        return;
    new StartReadingAfterFirstFrame(store, context);
    auto* poll = new QTimer(&context);
    QObject::connect(poll, &QTimer::timeout, &context, [&store, poll] {
        if (!store.loadFinished())
            return;
        // The polling ends before the problem is told, because the message box runs its own event
        // loop, in which a live timer would enter this handler again. deleteLater is needed since
        // the timer is still sending its signal.
        poll->deleteLater();
        poll->stop();
        store.finishLoading();
        if (store.loadProblem())
            tellUserSeam()(loadProblemMessage(*store.loadProblem()));
    });
    poll->start(10);
}

} // namespace korvane
