#include "app/saved_notice.h"

#include "ui/widgets/floating_notice.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace korvane {

QString fileNameOfPath(const QString& path) {
    return path.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
}

FloatingNotice* showSavedNotice(QWidget* host, const QString& path) {
    // No duration: the notice stays until it is used or replaced.
    return showMessage(
        host, QStringLiteral("Saved: ") + fileNameOfPath(path), QStringLiteral("Open"),
        [path] { launcherSeam()(QUrl::fromLocalFile(path)); }, 0);
}

Seam<void(const QUrl&)>& launcherSeam() {
    static Seam<void(const QUrl&)> launcher([](const QUrl& url) {
        // Nothing to tell when no program takes the file: the file is saved all the same.
        QDesktopServices::openUrl(url);
    });
    return launcher;
}

} // namespace korvane
