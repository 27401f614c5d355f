#include "app/startup.h"

#include "data/storage.h"
#include "data/store.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStyle>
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
        ok->style()->unpolish(ok);
        ok->style()->polish(ok);
    }
    box.exec();
}

} // namespace

Seam<void(const QString&)>& tellUserSeam() {
    static Seam<void(const QString&)> tell(tellInMessageBox);
    return tell;
}

std::filesystem::path dataFolder() {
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

std::unique_ptr<AppStore> openStore(const std::filesystem::path& folder) {
    Seam<void(const QString&)>& tell = tellUserSeam();
    std::unique_ptr<StorageBackend> backend;
    try {
        std::string whyNot;
        backend = PrefsBackend::open(folder, &whyNot);
        if (!whyNot.empty())
            qWarning().noquote() << "Storage is not available, data is kept for this run only:"
                                 << QString::fromStdString(whyNot);
    } catch (const StorageLockedError&) {
        tell(QString::fromLatin1(kAlreadyRunning));
        return nullptr;
    }
    auto store = AppStore::open(std::move(backend));
    if (store->loadProblem())
        tell(loadProblemMessage(*store->loadProblem()));
    return store;
}

} // namespace korvane
