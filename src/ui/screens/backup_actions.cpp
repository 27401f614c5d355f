#include "ui/screens/backup_actions.h"

#include "data/backup.h"
#include "data/format.h"
#include "data/storage.h"
#include "data/store.h"
#include "engine/text.h"
#include "reports/deliver.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/progress_overlay.h"
#include "ui/widgets/store_change.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <stdexcept>

namespace korvane {
namespace {

// A store change started by a data action. The action goes on when its page is closed, so the
// failure is told only while the page still shows.
template <typename Change>
bool changeStore(const QPointer<QWidget>& context, Change&& change) {
    if (context)
        return storeChanged(context.data(), std::forward<Change>(change));
    try {
        std::forward<Change>(change)();
        return true;
    } catch (const StorageError&) {
        return false;
    }
}

// The long steps of a backup, a restore or an undo (AppStore's export, prepare and commit) on a
// worker thread, so that the window goes on painting. The progress veil takes every click and key
// meanwhile, so no change reaches the store until they end. Once the page is closed there is no
// veil to hold the user off, and the steps run here. A load still reading at start is taken in
// first, here, on the thread that uses the store.
template <typename Steps>
auto storeSteps(const AppStore& store, const QPointer<QWidget>& context, Steps&& steps) {
    store.finishLoading();
    if (!context)
        return std::forward<Steps>(steps)();
    return withProgress(context.data(), std::forward<Steps>(steps));
}

void tell(const QPointer<QWidget>& context, const QString& text) {
    if (context)
        showMessage(context.data(), text);
}

// The backup's text: UTF-8 as it was written, a leading byte-order mark (an editor's) dropped.
// Anything else is not a file this program wrote, and is refused before it is parsed.
std::string_view backupText(const QByteArray& bytes) {
    const std::string_view text = withoutUtf8Mark(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    std::size_t at = 0;
    while (at < text.size()) {
        // Backups are almost all ASCII: skip it without decoding.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::optional<Utf8Char> next = decodeUtf8(text.substr(at), Malformed::refuse);
        if (!next)
            throw std::runtime_error("the file is not UTF-8 text");
        at += next->length;
    }
    return text;
}

RestoreConfirmDialog::Request restoreQuestion(const BackupInfo& info, bool hasData) {
    RestoreConfirmDialog::Request request;
    request.lines.append(
        {QStringLiteral("Backup date"), info.created ? qs(fmtDateTime(*info.created)) : noValue()});
    request.lines.append(
        {QStringLiteral("Company"), info.company().empty() ? noValue() : qs(info.company())});
    if (!info.site().empty())
        request.lines.append({QStringLiteral("Site"), qs(info.site())});
    request.lines.append(
        {QStringLiteral("Tanks"), qs(fmtInt(static_cast<double>(info.tanks.size())))});
    request.lines.append(
        {QStringLiteral("Readings"), qs(fmtInt(static_cast<double>(info.readingCount())))});
    request.lines.append({QStringLiteral("Receipts & transfers"),
                          qs(fmtInt(static_cast<double>(info.receipts.size())))});
    request.notice = hasData ? QStringLiteral("Everything now in the app is replaced by this "
                                              "backup. You can undo this once from Settings.")
                             : QStringLiteral("The backup will be loaded into the app.");
    return request;
}

bool confirmRestore(QWidget* context, const RestoreConfirmDialog::Request& request) {
    if (const std::optional<bool> answer = RestoreConfirmDialog::answers().take(request))
        return *answer;
    RestoreConfirmDialog dialog(context ? context->window() : nullptr, request);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QString backupFileName(const DateTime& time) {
    return QStringLiteral("Korvane_Backup_") + qs(fmtDate(time)) + QStringLiteral(".kvbak");
}

RestoreConfirmDialog::RestoreConfirmDialog(QWidget* parent, const Request& request)
    : KvDialog(parent, QStringLiteral("Restore this backup?")) {
    setObjectName(QStringLiteral("restoreConfirmDialog"));
    auto* lines = new QWidget(this);
    auto* grid = new QGridLayout(lines);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    for (int row = 0; row < request.lines.size(); ++row) {
        auto* label = new KvLabel(request.lines[row].label, &KvPalette::muted, lines);
        label->setFont(sansFont(13));
        auto* value = new KvLabel(request.lines[row].value, &KvPalette::ink, lines);
        value->setObjectName(QStringLiteral("restoreValue"));
        value->setFont(sansFont(14, 600));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setElide(true);
        grid->addWidget(label, row, 0);
        grid->addWidget(value, row, 1);
    }
    grid->setColumnStretch(1, 1);
    addBody(lines);
    auto* notice = new NoticeBox(request.notice, QStringLiteral("info"), this);
    notice->setObjectName(QStringLiteral("restoreNotice"));
    addBody(notice);
    addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), [this] { reject(); });
    QPushButton* restore =
        addButton(QStringLiteral("Restore"), QStringLiteral("restoreButton"), [this] { accept(); });
    restore->setProperty("kvRole", QStringLiteral("primary"));
    restore->setProperty("kvSize", QStringLiteral("compact"));
    // The row made it a text button; the sheet reads the new role only when polished again.
    restore->style()->unpolish(restore);
    restore->style()->polish(restore);
    setMinimumWidth(400);
}

NextAnswer<bool, RestoreConfirmDialog::Request>& RestoreConfirmDialog::answers() {
    static NextAnswer<bool, Request> answers;
    return answers;
}

void backupToFile(QWidget* context, AppStore& store) {
    const QPointer<QWidget> shown(context);
    try {
        // Where it goes is asked first: a cancelled dialog costs nothing, and no veil covers it.
        const std::optional<std::string> path =
            askSaveLocation(backupFileName(Clock::now()).toStdString());
        if (!path)
            return;
        storeSteps(store, shown,
                   [&store, &path] { writeDeliveredFile(*path, store.exportBackup()); });
        fileSavedSeam()(*path);
    } catch (const std::exception& error) {
        tell(shown, QStringLiteral("Backup failed: ") + QString::fromUtf8(error.what()));
        return;
    }
    // Counted as backed up only once the file is on the disk.
    changeStore(shown, [&] { store.markBackedUp(); });
}

void restoreFromFile(QWidget* context, AppStore& store) {
    const QPointer<QWidget> shown(context);
    std::optional<QString> path;
    try {
        path = FileDialog::ask(context, FileDialogRequest::Mode::open,
                               QStringLiteral("Restore from backup"),
                               QStringLiteral("Korvane backup (*.kvbak *.json)"));
    } catch (const std::exception& error) {
        tell(shown, QStringLiteral("Could not open the file: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (!path || !shown)
        return;

    std::optional<BackupInfo> info;
    try {
        // A large site's backup takes a while to read and check; the window goes on painting
        // meanwhile. Only plain values cross to the worker and back.
        info = withProgress(shown.data(), [&path] {
            const OpenedFile file = readWholeFile(*path);
            return BackupInfo::parse(backupText(file.bytes));
        });
    } catch (const BackupFormatError& error) {
        if (shown)
            messageDialog(shown.data(), QStringLiteral("Cannot restore"),
                          QString::fromUtf8(error.what()));
        return;
    } catch (const std::exception& error) {
        tell(shown, QStringLiteral("Could not read the file: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (!shown || !confirmRestore(shown.data(), restoreQuestion(*info, store.hasData())))
        return;

    const std::size_t tanks = info->tanks.size();
    const std::size_t readings = info->readingCount();
    if (!changeStore(shown, [&] {
            AppStore::Replacement replacement = storeSteps(store, shown, [&] {
                AppStore::Replacement next = store.prepareRestore(std::move(*info));
                store.commitReplacement(next);
                return next;
            });
            store.adopt(replacement);
        }))
        return;
    tell(shown, QStringLiteral("Backup restored: ") + QString::number(tanks) +
                    QStringLiteral(" tanks, ") + QString::number(readings) +
                    QStringLiteral(" readings."));
}

void undoLastRestore(QWidget* context, AppStore& store) {
    const QPointer<QWidget> shown(context);
    QString message = QStringLiteral("The app goes back to the data it had before the restore");
    if (store.lastRestoreAt())
        message +=
            QStringLiteral(" (") + qs(fmtDateTime(*store.lastRestoreAt())) + QStringLiteral(")");
    message += QStringLiteral(".");
    if (!confirmDialog(context, message, QStringLiteral("Undo the last restore?"),
                       QStringLiteral("Undo restore"), false))
        return;
    if (!changeStore(shown, [&] {
            std::optional<AppStore::Replacement> previous = storeSteps(store, shown, [&] {
                std::optional<AppStore::Replacement> next = store.prepareUndo();
                if (next)
                    store.commitReplacement(*next);
                return next;
            });
            if (previous)
                store.adopt(*previous);
        }))
        return;
    tell(shown, QStringLiteral("Restore undone."));
}

} // namespace korvane
