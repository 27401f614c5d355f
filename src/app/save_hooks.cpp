#include "app/save_hooks.h"

#include "app/saved_notice.h"
#include "reports/deliver.h"

#include <QFileDialog>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>

namespace korvane {
namespace {

QString filterOf(const std::vector<FileTypeGroup>& groups) {
    QStringList filters;
    for (const FileTypeGroup& group : groups) {
        QStringList patterns;
        for (const std::string& extension : group.extensions)
            patterns << QStringLiteral("*.") + QString::fromStdString(extension);
        filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(group.label),
                                                 patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

SeamScope installSaveHooks(QWidget* host) {
    QPointer<QWidget> guarded(host);
    SeamScope hooks = saveDialogSeam().replace(
        [guarded](const SaveRequest& request) -> std::optional<std::string> {
            const QString folder =
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            const QString name = QString::fromStdString(request.suggestedName);
            const QString start = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
            const QString chosen = QFileDialog::getSaveFileName(guarded.data(), QString(), start,
                                                                filterOf(request.groups));
            if (chosen.isEmpty())
                return std::nullopt;
            return chosen.toStdString();
        });
    hooks.join(fileSavedSeam().replace([guarded](const std::string& path) {
        if (guarded)
            showSavedNotice(guarded.data(), QString::fromStdString(path));
    }));
    return hooks;
}

} // namespace korvane
