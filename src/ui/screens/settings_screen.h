#pragma once

#include "data/date_time.h"
#include "data/seam.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/page.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class QLineEdit;

namespace korvane {

class StoreNotifier;
struct Plant;

// The one-field edit dialog of the settings page: the title, a text field that starts with the
// present value and has the focus, "Cancel" and "Save". A number field takes at most 4 decimals
// and no sign.
class TextEditDialog : public KvDialog {
public:
    struct Request {
        QString title;
        QString value;
        QString hint;
        bool number = false;
    };
    TextEditDialog(QWidget* parent, const Request& request);

    QLineEdit* field() const { return field_; }

    // The answers to the next edit dialogs: the text the user leaves in the field and saves, or
    // nothing (cancelled).
    static NextAnswer<std::optional<QString>, Request>& answers();

private:
    QLineEdit* field_;
};

// One row of a settings section: a title, optionally a subtitle under it and a value at the
// right end, the "DUE" pill, and a chevron when the row does something.
struct SettingsTile {
    SettingsTile(QString name_, QString title_, QString subtitle_ = {}, QString value_ = {})
        : name(std::move(name_)), title(std::move(title_)), subtitle(std::move(subtitle_)),
          value(std::move(value_)) {}

    QString name; // objectName of the row
    QString title;
    QString subtitle;    // none when null
    QString value;       // none when null
    bool bold = false;   // semi-bold title
    bool strong = false; // the subtitle is the row's content: larger
    bool mono = false;   // the value in the monospaced style
    bool due = false;
    std::function<void()> action;
};

// The site's details, the display settings, the report texts and the data actions (backup,
// restore, undo), then the way to the method and legal pages. Holds nothing of its own: every
// store change rebuilds the page, so a change made elsewhere (a theme chosen in the title bar, a
// restore) shows at once.
class SettingsScreen : public Page {
public:
    explicit SettingsScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;

    // The edited text, trimmed, or nothing when the dialog is cancelled.
    std::optional<QString> editText(const QString& title, const QString& value,
                                    const QString& hint = {}, bool number = false);
    // "today", "yesterday" or "9 days ago": whole days from `time` to now.
    static QString daysAgo(const DateTime& time);

private:
    QWidget* section(const QString& title, const QList<QWidget*>& tiles);
    QWidget* tileRow(const SettingsTile& tile);
    QWidget* segmentRow(const QString& name, const QString& label, const QStringList& segments,
                        const QStringList& segmentNames, int value,
                        std::function<void(int)> onChanged);

    QList<QWidget*> siteTiles();
    QList<QWidget*> dataTiles();
    // Changes the active site through the store, as it is when the user has answered.
    void editPlant(const std::function<void(Plant&)>& change);
    void editWcfOffset();

    StoreNotifier& notifier_;
    QWidget* content_ = nullptr;
};

} // namespace korvane
