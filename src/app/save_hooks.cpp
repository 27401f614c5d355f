/*
 * Puts host-bound versions into two seams, the one that asks where to save and the one told of a
 * written file, and returns one scope that holds both replacements.
 */
#include "app/save_hooks.h"

#include "app/saved_notice.h"
#include "reports/deliver.h"
#include "ui/widgets/file_open.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace korvane {
namespace {

// Builds the dialog's filter text: a group labelled "Images" with the extensions png and jpg gives
// "Images (*.png *.jpg)", and ";;" separates the groups. No groups give an empty text.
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
    // The replacements can outlive the widget, so they keep a pointer that turns null when it is
    // destroyed.
    QPointer<QWidget> guarded(host);
    SeamScope hooks = saveDialogSeam().replace(
        [guarded](const SaveRequest& request) -> std::optional<std::string> {
            const std::optional<QString> chosen = FileDialog::ask(
                guarded.data(), FileDialogRequest::Mode::save, QString(), filterOf(request.groups),
                QString::fromStdString(request.suggestedName));
            if (!chosen)
                return std::nullopt;
            return chosen->toStdString();
        });
    hooks.join(fileSavedSeam().replace([guarded](const std::string& path) {
        if (guarded)
            showSavedNotice(guarded.data(), QString::fromStdString(path));
    }));
    return hooks;
}

} // namespace korvane
