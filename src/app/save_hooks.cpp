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

void installSaveHooks(QWidget* host) {
    QPointer<QWidget> guarded(host);
    setSaveDialog([guarded](const std::vector<FileTypeGroup>& groups,
                            const std::string& suggestedName,
                            const std::string&) -> std::optional<std::string> {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString start =
            folder.isEmpty() ? QString::fromStdString(suggestedName)
                             : folder + QLatin1Char('/') + QString::fromStdString(suggestedName);
        const QString chosen =
            QFileDialog::getSaveFileName(guarded.data(), QString(), start, filterOf(groups));
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    });
    setOnFileSaved([guarded](const std::string& path) {
        if (guarded)
            showSavedNotice(guarded.data(), QString::fromStdString(path));
    });
}

} // namespace korvane
