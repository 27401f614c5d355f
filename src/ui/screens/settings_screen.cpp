/*
 * Builds the settings page from titled cards of rows and runs the edits started from those rows.
 * refresh() discards the old content widget and makes a new one from the store, with siteTiles()
 * and dataTiles() supplying row lists and section() framing them. A tapped text row asks through
 * editText(), then saves a changed copy of the active site through editPlant(). The notifier's
 * changed signal leads back to the page's refresh, so no row is updated in place. Row actions keep
 * only the screen pointer and look the active site up again when they run, because the store may
 * have changed since the row was built.
 */
#include "ui/screens/settings_screen.h"

#include "data/format.h"
#include "data/store.h"
#include "data/version.h"
#include "ui/screens/backup_actions.h"
#include "ui/screens/method_screens.h"
#include "ui/screens/setup_screens.h"
#include "ui/screens/tanks_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/shell/theme_menu.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/store_change.h"
#include "ui/widgets/tappable_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {
namespace {

// 24 * 60 * 60 seconds times 1,000,000 microseconds. The result is far above what 32 bits can
// hold, so day arithmetic has to stay in std::int64_t.
constexpr std::int64_t kMicrosPerDay = 86'400'000'000;

// A settings row. With an action the whole row is a button.
class TileRow : public TappableRow {
public:
    // Lays out title and subtitle in a stretching column, then the optional value, pill and
    // chevron from left to right. The same action that goes to TappableRow decides whether the
    // chevron is drawn, so a row without an action shows no sign of being tappable.
    explicit TileRow(const SettingsTile& tile) : TappableRow(tile.action) {
        setObjectName(tile.name);
        const bool tappable = static_cast<bool>(tile.action);
        auto* title = new KvLabel(tile.title, &KvPalette::ink, this);
        title->setObjectName(QStringLiteral("tileTitle"));
        title->setFont(sansFont(15, tile.bold ? 600 : 500));
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(title);
        // The test is for a null string, not an empty one: a subtitle left at its default adds no
        // label, while an empty but non-null string would still add one. The value below follows
        // the same rule.
        if (!tile.subtitle.isNull()) {
            auto* subtitle = new KvLabel(tile.subtitle, &KvPalette::muted, this);
            subtitle->setObjectName(QStringLiteral("tileSubtitle"));
            subtitle->setFont(sansFont(tile.strong ? 14 : 12));
            subtitle->setWordWrap(true);
            column->addWidget(subtitle);
        }

        auto* row = new QHBoxLayout(this);
        // With a chevron the right margin drops from 16 to 10, which brings the icon closer to the
        // card's edge than plain text would be.
        row->setContentsMargins(16, 12, tappable ? 10 : 16, 12);
        row->setSpacing(10);
        row->addLayout(column, 1);
        if (!tile.value.isNull()) {
            auto* value =
                new KvLabel(tile.value, tile.mono ? &KvPalette::ink : &KvPalette::muted, this);
            value->setObjectName(QStringLiteral("tileValue"));
            value->setFont(tile.mono ? monoFont(14) : sansFont(14));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The text column takes the stretch, so a long value such as a report title is
            // shortened here instead of pushing the row wider.
            value->setElide(true);
            row->addWidget(value, 0, Qt::AlignVCenter);
        }
        if (tile.due) {
            auto* pill = new Pill(QStringLiteral("DUE"), true, false, this);
            pill->setObjectName(QStringLiteral("duePill"));
            row->addWidget(pill, 0, Qt::AlignVCenter);
        }
        if (tappable) {
            auto* chevron = new KvLabel(QStringLiteral("chevron_right"), &KvPalette::muted, this);
            chevron->setFont(iconFont(22));
            chevron->setFixedSize(22, 22);
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
    }
};

// Only a count of exactly 1 keeps the singular, so 1 gives "1 tank", while 0 gives "0 tanks" and 3
// gives "3 tanks". The plural is a bare "s", so `one` must be a noun that forms it that way.
QString countOf(std::size_t count, const QString& one) {
    return QString::number(count) + QLatin1Char(' ') + one +
           (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// Builds the field from the request and leaves the outcome to QDialog's accept and reject. The
// text is not checked for meaning here; the caller reads it through field() after the dialog
// closes and decides what is allowed.
TextEditDialog::TextEditDialog(QWidget* parent, const Request& request)
    : KvDialog(parent, request.title), field_(new QLineEdit(request.value, this)) {
    setObjectName(QStringLiteral("textEditDialog"));
    field_->setObjectName(QStringLiteral("editField"));
    field_->setAccessibleName(request.title);
    field_->setPlaceholderText(request.hint);
    field_->setFont(request.number ? monoFont(16) : sansFont(15));
    field_->setMinimumHeight(44);
    // The validator limits what can be typed, not the range of the number. A limit such as the one
    // on the WCF offset has to be tested after the dialog, as editWcfOffset() does.
    if (request.number)
        field_->setValidator(new NumberInputFormatter(4, false, field_));
    addBody(field_);
    addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), [this] { reject(); });
    QPushButton* save =
        addButton(QStringLiteral("Save"), QStringLiteral("saveButton"), [this] { accept(); });
    save->setDefault(true);
    connect(field_, &QLineEdit::returnPressed, this, &QDialog::accept);
    field_->setFocus();
    setMinimumWidth(380);
}

// The function-local static is made on first use and shared by all edit dialogs of the program. An
// answer placed here is therefore not tied to one screen; editText() passes its request to take()
// to ask for it.
NextAnswer<std::optional<QString>, TextEditDialog::Request>& TextEditDialog::answers() {
    static NextAnswer<std::optional<QString>, Request> answers;
    return answers;
}

// Creates no rows itself: content_ stays null until the first refresh(). Later store changes
// arrive through the same refresh function, so first build and rebuild share one path.
SettingsScreen::SettingsScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Settings"), {}, parent), notifier_(notifier) {
    setObjectName(QStringLiteral("settingsScreen"));
    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    fillWhenShown();
}

// Asks for one line of text. A prepared answer from TextEditDialog::answers() is used first, and
// no dialog is opened then; otherwise the dialog runs modally. Both ways trim the text and return
// nothing on cancel, so callers can't tell them apart. An empty string is a real answer and
// differs from nothing.
std::optional<QString> SettingsScreen::editText(const QString& title, const QString& value,
                                                const QString& hint, bool number) {
    const TextEditDialog::Request request{title, value, hint, number};
    // There are two layers of optional: the outer one says whether an answer was waiting, the
    // inner one whether that answer is a text or a cancel. Testing only the outer one would turn a
    // prepared cancel into a dereference of an empty optional.
    if (std::optional<std::optional<QString>> answer = TextEditDialog::answers().take(request)) {
        if (!*answer)
            return std::nullopt;
        return (*answer)->trimmed();
    }
    TextEditDialog dialog(window(), request);
    // exec() runs its own event loop, so timers and store changes can be handled while the dialog
    // is open. Callers must not rely on a Plant pointer they fetched before this call.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.field()->text().trimmed();
}

// Counts full 24-hour spans, not calendar dates. A time 23 hours back gives 0 and reads "today"
// even if midnight has passed since; 47 hours gives 1, "yesterday"; nine and a half days give 9,
// "9 days ago". A time later than now gives zero or a negative number and also reads "today".
QString SettingsScreen::daysAgo(const DateTime& time) {
    const std::int64_t days = (Clock::now().micros() - time.micros()) / kMicrosPerDay;
    if (days < 1)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("yesterday");
    return QString::number(days) + QStringLiteral(" days ago");
}

// Puts a caption over one card that holds the tiles in list order. The returned group has no
// parent; it gets one when refresh() adds it to the content column, and with it the Qt ownership
// that frees it.
QWidget* SettingsScreen::section(const QString& title, const QList<QWidget*>& tiles) {
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SectionLabel(title));
    auto* card = new KvCard(0);
    card->content()->setSpacing(0);
    for (int i = 0; i < tiles.size(); ++i) {
        // The rule goes before each tile but the first, so four tiles get three rules and the card
        // has no line at its top or bottom edge.
        if (i > 0)
            card->addWidget(new Rule);
        card->addWidget(tiles[i]);
    }
    column->addWidget(card);
    return group;
}

QWidget* SettingsScreen::tileRow(const SettingsTile& tile) {
    return new TileRow(tile);
}

// Builds a row with a label and a segmented choice. `value` and the index given to onChanged both
// count from 0 in the order of `segments`, so a caller that reorders the labels must change both
// of its mappings too.
QWidget* SettingsScreen::segmentRow(const QString& name, const QString& label,
                                    const QStringList& segments, const QStringList& segmentNames,
                                    int value, std::function<void(int)> onChanged) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 10, 12, 10);
    line->setSpacing(12);
    auto* title = new KvLabel(label, &KvPalette::ink, row);
    title->setObjectName(QStringLiteral("tileTitle"));
    title->setFont(sansFont(15, 500));
    line->addWidget(title, 1);
    auto* choice = new SegmentedChoice(segments, row);
    // The names are matched to the segments by position. segmentNames may be shorter than segments
    // but not longer, since each index is used to fetch a segment.
    for (int i = 0; i < segmentNames.size(); ++i)
        choice->segment(i)->setObjectName(segmentNames[i]);
    // The present value is set before the callback is installed. Showing the stored setting while
    // the page is built can't then be taken for a choice by the user and written back to the
    // store.
    choice->setCurrent(value);
    choice->setOnChanged(std::move(onChanged));
    line->addWidget(choice);
    return row;
}

// Applies `change` to a copy of the active site and saves that copy. The callback runs before this
// function returns, so callers may capture their locals by reference. With no active site nothing
// happens and the callback is not called.
void SettingsScreen::editPlant(const std::function<void(Plant&)>& change) {
    AppStore& store = notifier_.store();
    const Plant* active = store.activePlant();
    if (!active)
        return;
    // The store hands out a pointer to const, so the edit works on a copy. The copy also carries
    // over the fields that the callback leaves alone.
    Plant plant = *active;
    change(plant);
    storeChanged(this, [&] { store.savePlant(plant); });
}

// Asks for the offset, checks it and saves it. The plant pointer only supplies the starting text;
// after the dialog editPlant() fetches the active site anew.
void SettingsScreen::editWcfOffset() {
    const Plant* plant = notifier_.store().activePlant();
    if (!plant)
        return;
    const std::optional<QString> text =
        editText(QStringLiteral("WCF offset"), qs(fmtNum(plant->wcfOffset, 4)), {}, true);
    if (!text)
        return;
    const std::optional<double> offset = parseNum(text->toStdString());
    // An offset of 0.1 or more would turn every mass on the site wrong by far more than any
    // correction; it is not saved, and the user is told so rather than left believing it was.
    if (!offset || *offset < 0 || *offset >= 0.1) {
        showMessage(this,
                    QStringLiteral("WCF offset not changed: it must be at least 0 and below 0.1."));
        return;
    }
    editPlant([&](Plant& p) { p.wcfOffset = *offset; });
}

// Builds the rows of the first section. The plant pointer is read only during the build; the
// lambdas capture `this` and nothing else, so they can't hold on to a site that has since been
// replaced.
QList<QWidget*> SettingsScreen::siteTiles() {
    const AppStore& store = notifier_.store();
    const Plant* plant = store.activePlant();
    // Without a site there is nothing to edit, so the section shrinks to the one row that opens
    // the setup.
    if (!plant) {
        SettingsTile setup(QStringLiteral("setupRow"), QStringLiteral("Set up company & site"),
                           QStringLiteral("Name, first tank and chart"));
        setup.action = [this] { openPage(this, new SetupPlantScreen(notifier_)); };
        return {tileRow(setup)};
    }
    QList<QWidget*> tiles;
    SettingsTile tanks{QStringLiteral("tanksRow"), QStringLiteral("Tanks & charts"),
                       QStringLiteral("Add tanks, upload charts, dead stock")};
    tanks.value = countOf(store.activeTanks().size(), QStringLiteral("tank"));
    tanks.bold = true;
    tanks.action = [this] { openPage(this, new TanksScreen(notifier_)); };
    tiles << tileRow(tanks);

    SettingsTile company{QStringLiteral("companyRow"), QStringLiteral("Company / organization"),
                         qs(plant->name)};
    company.strong = true;
    company.action = [this] {
        const Plant* p = notifier_.store().activePlant();
        if (!p)
            return;
        const std::optional<QString> name =
            editText(QStringLiteral("Company / organization"), qs(p->name));
        // The company name must not be blank, so an empty answer is dropped and the old name
        // stays. The site and address rows below differ: there an empty answer is stored.
        if (name && !name->isEmpty())
            editPlant([&](Plant& edited) { edited.name = name->toStdString(); });
    };
    tiles << tileRow(company);

    SettingsTile site{QStringLiteral("siteRow"), QStringLiteral("Site")};
    // An empty site shows a muted hint in the small subtitle size, while a real one counts as the
    // row's content and is drawn larger. That is why the `strong` flag follows the same emptiness
    // test.
    site.subtitle = plant->site.empty() ? QStringLiteral("Not set \u00B7 company name is shown")
                                        : qs(plant->site);
    site.strong = !plant->site.empty();
    site.action = [this] {
        const Plant* p = notifier_.store().activePlant();
        if (!p)
            return;
        // Only a cancel is ignored. Saving an emptied field clears the site, and the rebuilt row
        // then shows the "Not set" hint again.
        if (const std::optional<QString> text =
                editText(QStringLiteral("Site"), qs(p->site),
                         QStringLiteral("e.g. Main depot, Unit-2, MV Rupsha")))
            editPlant([&](Plant& edited) { edited.site = text->toStdString(); });
    };
    tiles << tileRow(site);

    SettingsTile address{QStringLiteral("addressRow"), QStringLiteral("Address (on reports)")};
    address.subtitle = plant->address.empty() ? QStringLiteral("Not set") : qs(plant->address);
    address.strong = !plant->address.empty();
    address.action = [this] {
        const Plant* p = notifier_.store().activePlant();
        if (!p)
            return;
        // As with the site, an empty text is a valid answer and removes the address.
        if (const std::optional<QString> text = editText(QStringLiteral("Address"), qs(p->address),
                                                         QStringLiteral("e.g. Dhaka, Bangladesh")))
            editPlant([&](Plant& edited) { edited.address = text->toStdString(); });
    };
    tiles << tileRow(address);

    SettingsTile wcf{QStringLiteral("wcfRow"), QStringLiteral("WCF offset"),
                     QStringLiteral("WCF = Density @15 \u2212 offset"),
                     qs(fmtNum(plant->wcfOffset, 4))};
    wcf.mono = true;
    wcf.action = [this] { editWcfOffset(); };
    tiles << tileRow(wcf);
    return tiles;
}

// Builds the backup and restore rows. Their actions fetch the store from the notifier when tapped
// and hand it to the backup functions, with this page as the widget they act for.
QList<QWidget*> SettingsScreen::dataTiles() {
    AppStore& store = notifier_.store();
    QList<QWidget*> tiles;
    SettingsTile backup{QStringLiteral("backupRow"), QStringLiteral("Back up to file")};
    const std::optional<DateTime>& last = store.settings().lastBackupAt;
    // With a recorded backup the line joins the date and its age, ending for example in "9 days
    // ago". The age is worked out when the page is built and doesn't advance until the next
    // refresh().
    backup.subtitle = last ? QStringLiteral("Last backup ") + qs(fmtDate(*last)) +
                                 QStringLiteral(" \u00B7 ") + daysAgo(*last)
                           : QStringLiteral("No backup yet \u00B7 save it to Drive or email");
    backup.due = store.backupDue();
    backup.action = [this] { backupToFile(this, notifier_.store()); };
    tiles << tileRow(backup);

    SettingsTile restore{QStringLiteral("restoreRow"), QStringLiteral("Restore from backup"),
                         QStringLiteral("Replaces the data in the app (can be undone)")};
    restore.action = [this] { restoreFromFile(this, notifier_.store()); };
    tiles << tileRow(restore);

    // The undo row exists only while the store reports a restore time, so the number of rows in
    // this section can change from one refresh() to the next.
    if (store.lastRestoreAt()) {
        SettingsTile undo{QStringLiteral("undoRow"), QStringLiteral("Undo last restore"),
                          QStringLiteral("Back to the data from before the restore")};
        undo.action = [this] { undoLastRestore(this, notifier_.store()); };
        tiles << tileRow(undo);
    }
    return tiles;
}

// Rebuilds everything below the header. The order matters: note the focused row, detach the old
// content, build the new one, show it, then give the focus back by name.
void SettingsScreen::refresh() {
    AppStore& store = notifier_.store();
    const Plant* plant = store.activePlant();
    header()->setEyebrow(plant ? qs(plant->headerLabel()) : QStringLiteral("Korvane Pro"));

    // The page is made anew; the row that had the focus gets it back in the new page. The old
    // page goes from the event loop, since the row whose action changed the store may still be
    // running.
    QString focused;
    if (content_) {
        // Climbs from the focused widget towards content_ and stops at the first one that accepts
        // focus and has an object name. An unnamed inner control thus leads to its named row.
        // Focus outside the content, say in a dialog, ends the climb at once and leaves `focused`
        // empty.
        for (QWidget* at = QApplication::focusWidget(); at && at != content_;
             at = at->parentWidget()) {
            if (at->parentWidget() == nullptr || !content_->isAncestorOf(at))
                break;
            if (at->focusPolicy() != Qt::NoFocus && !at->objectName().isEmpty()) {
                focused = at->objectName();
                break;
            }
        }
        // Hiding a widget makes Qt move the focus away from it, so this has to come after the
        // search above. Detaching the old content also keeps two widgets with the same row names
        // from being in the page together.
        content_->hide();
        bodyLayout()->removeWidget(content_);
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("settingsContent"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    column->addWidget(section(QStringLiteral("Organization & site"), siteTiles()));

    const AppSettings& settings = store.settings();
    // Only "light" and "dark" are recognised; any other stored text selects the third segment,
    // System.
    const std::string& mode = settings.themeMode;
    column->addWidget(section(
        QStringLiteral("Display"),
        {segmentRow(QStringLiteral("unitRow"), QStringLiteral("Density unit"),
                    {QStringLiteral("kg/m\u00B3"), QStringLiteral("g/cm\u00B3")},
                    {QStringLiteral("unitKgM3"), QStringLiteral("unitGCm3")},
                    settings.densityUnit == DensityUnit::gCm3 ? 1 : 0,
                    [this](int index) {
                        // Must mirror the expression above that picks the starting segment: index
                        // 1 is g/cm³ and 0 is kg/m³ in both.
                        const DensityUnit unit = index == 1 ? DensityUnit::gCm3 : DensityUnit::kgM3;
                        storeChanged(this, [&] {
                            notifier_.store().updateSettings(
                                [unit](AppSettings& s) { s.densityUnit = unit; });
                        });
                    }),
         segmentRow(QStringLiteral("themeRow"), QStringLiteral("Theme"),
                    {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")},
                    {QStringLiteral("modeLight"), QStringLiteral("modeDark"),
                     QStringLiteral("modeSystem")},
                    mode == "light"  ? 0
                    : mode == "dark" ? 1
                                     : 2,
                    [this](int index) {
                        // The order has to match the Light, Dark, System segments, because the
                        // tapped index goes straight into this array.
                        static const char* const kModes[] = {"light", "dark", "system"};
                        chooseThemeMode(this, notifier_.store(), kModes[index]);
                    })}));

    SettingsTile title{QStringLiteral("receiptTitleRow"), QStringLiteral("Receipt report title")};
    // Before a site exists the row shows the default title and gets no action, since the title is
    // stored with the site and there would be nowhere to save it.
    title.value = plant ? qs(plant->receiptTitle) : qs(kDefaultReceiptTitle);
    if (plant) {
        title.action = [this] {
            const Plant* p = notifier_.store().activePlant();
            if (!p)
                return;
            const std::optional<QString> text =
                editText(QStringLiteral("Receipt report title"), qs(p->receiptTitle),
                         qs(kDefaultReceiptTitle));
            // A blank title is not stored, so the report keeps the one it had. The default appears
            // in the dialog only as the field's hint.
            if (text && !text->isEmpty())
                editPlant([&](Plant& edited) { edited.receiptTitle = text->toStdString(); });
        };
    }
    SettingsTile signatures{QStringLiteral("signatureRow"), QStringLiteral("Signature boxes")};
    signatures.value = QStringLiteral("Prepared \u00B7 Checked \u00B7 Approved");
    column->addWidget(section(QStringLiteral("Reports"), {tileRow(title), tileRow(signatures)}));

    column->addWidget(section(QStringLiteral("Data"), dataTiles()));

    SettingsTile method{QStringLiteral("methodRow"), QStringLiteral("Calculation method"),
                        QStringLiteral("ASTM D1250-80 \u2014 Table 53B & 54B (Fuel Oils)")};
    method.action = [this] { openPage(this, new MethodScreen); };
    SettingsTile privacy{QStringLiteral("privacyRow"), QStringLiteral("Privacy policy"),
                         QStringLiteral("Your data stays on your device")};
    privacy.action = [this] { openPage(this, new LegalScreen(privacyPolicy())); };
    SettingsTile terms{QStringLiteral("termsRow"), QStringLiteral("Terms of use")};
    terms.action = [this] { openPage(this, new LegalScreen(termsOfUse())); };
    SettingsTile version{QStringLiteral("versionRow"), QStringLiteral("Version")};
    version.value = qs(kVersion);
    version.mono = true;
    column->addWidget(section(QStringLiteral("About"), {tileRow(method), tileRow(privacy),
                                                        tileRow(terms), tileRow(version)}));

    if (!store.persistent()) {
        auto* notice = new NoticeBox(QStringLiteral("Storage is not available here, so data is "
                                                    "kept only until the app is closed."));
        notice->setObjectName(QStringLiteral("storageNotice"));
        column->addWidget(notice);
    }
    auto* closing = new KvLabel(
        QStringLiteral("Quantities use default WCF offset 0.0011 unless changed for the site."),
        &KvPalette::muted);
    closing->setObjectName(QStringLiteral("closingLine"));
    closing->setFont(sansFont(12));
    closing->setWordWrap(true);
    column->addWidget(closing);

    addToBody(content_);
    // Shown now rather than from the event loop: a page that is one frame without content would
    // lose the place the user had scrolled to.
    content_->show();
    if (!focused.isEmpty()) {
        // The lookup is by object name, so row names must stay the same between rebuilds and be
        // unique within the page. If the row is gone, as "undoRow" can be, nothing is found and no
        // focus is set.
        if (auto* again = content_->findChild<QWidget*>(focused))
            again->setFocus();
    }
}

} // namespace korvane
