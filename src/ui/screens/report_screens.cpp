/*
 * Puts the reports on screen: a landing page with a card that opens the daily stock report above
 * the list of receipts, and the daily report itself for a chosen date. Both pages read the store
 * through the shared StoreNotifier, whose changed signal leads to refresh(). On the daily page a
 * new date takes the same path: setDate stores it, then refresh() rebuilds the figures, matches
 * the number of painted rows to them and fills rows, totals, notice and export buttons. The
 * notifier is held by reference and must outlive both pages.
 */
#include "ui/screens/report_screens.h"

#include "data/format.h"
#include "data/store.h"
#include "reports/report_data.h"
#include "ui/screens/receipt_list.h"
#include "ui/screens/report_export.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/labels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

namespace {

// With no active plant the line above the title falls back to a fixed text.
QString eyebrowOf(const AppStore& store) {
    const Plant* plant = store.activePlant();
    return plant ? qs(plant->headerLabel()) : QStringLiteral("Korvane Pro");
}

// The label is made without a parent; the layout or card it is added to takes it over.
KvLabel* label(const QString& text, const QFont& font, KvRole role, const char* name) {
    auto* l = new KvLabel(text, role);
    l->setFont(font);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

namespace {

// Shared by sizeHint and paintEvent, which have to agree: padding changed in only one of them
// would clip the text or leave it off centre.
constexpr int kRowPadX = 16;
constexpr int kRowPadY = 12;
constexpr int kRowGap = 12;

QFont rowNameFont() {
    return sansFont(15, 600);
}

QFont rowStatusFont() {
    return sansFont(12);
}

QFont rowMassFont() {
    return monoFont(15);
}

} // namespace

DailyReportRow::DailyReportRow(bool ruled, QWidget* parent) : QWidget(parent), ruled_(ruled) {
    setObjectName(QStringLiteral("dailyRow"));
    // The height is fixed to the hint, so spare room in the card does not stretch the rows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DailyReportRow::setTexts(const QString& name, const QString& status, const QString& mass,
                              bool carried) {
    // A refresh sends texts to every row, changed or not; leaving here spares the unchanged ones a
    // repaint.
    if (name == name_ && status == status_ && mass == mass_ && carried == carried_)
        return;
    name_ = name;
    status_ = status;
    mass_ = mass;
    carried_ = carried;
    // The texts are painted rather than held in child labels, so a screen reader has only this
    // name to read out.
    setAccessibleName(name + QStringLiteral(", ") + status + QStringLiteral(", ") + mass);
    update();
}

QSize DailyReportRow::sizeHint() const {
    // Two padded text lines with 2 px between them, as paintEvent draws them: with line heights of
    // 18 and 15 px that is 24 + 18 + 2 + 15 = 59. The width asks for room only for the mass,
    // because name and status can be shortened.
    const int height = 2 * kRowPadY + QFontMetrics(rowNameFont()).height() + 2 +
                       QFontMetrics(rowStatusFont()).height();
    return {2 * kRowPadX + QFontMetrics(rowMassFont()).horizontalAdvance(mass_) + kRowGap, height};
}

QSize DailyReportRow::minimumSizeHint() const {
    return sizeHint();
}

void DailyReportRow::paintEvent(QPaintEvent*) {
    const KvPalette& p = kv();
    QPainter painter(this);
    if (ruled_)
        painter.fillRect(QRect(0, 0, width(), 1), p.divider);
    const QFontMetrics massMetrics(rowMassFont());
    const int massWidth = massMetrics.horizontalAdvance(mass_);
    const QRect massBox(width() - kRowPadX - massWidth, 0, massWidth, height());
    painter.setFont(rowMassFont());
    painter.setPen(p.ink);
    painter.drawText(massBox, Qt::AlignRight | Qt::AlignVCenter, mass_);

    // The mass takes its full width first and the texts share what is left. In a row 360 px wide
    // with a mass of 80 px, the mass starts at 264 and the texts get 264 - 12 - 16 = 236 px. The
    // floor of 0 covers a row too narrow for both.
    const int textWidth = std::max(0, massBox.left() - kRowGap - kRowPadX);
    const QFontMetrics nameMetrics(rowNameFont());
    const QFontMetrics statusMetrics(rowStatusFont());
    int y = kRowPadY;
    painter.setFont(rowNameFont());
    // Drawn with the ink pen set for the mass above; the status line then switches to its own
    // colour.
    painter.drawText(QRect(kRowPadX, y, textWidth, nameMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(name_, Qt::ElideRight, textWidth));
    y += nameMetrics.height() + 2;
    painter.setFont(rowStatusFont());
    painter.setPen(carried_ ? p.accentInk : p.muted);
    painter.drawText(QRect(kRowPadX, y, textWidth, statusMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     statusMetrics.elidedText(status_, Qt::ElideRight, textWidth));
}

ReportsScreen::ReportsScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Reports"), {}, parent), notifier_(notifier),
      receipts_(new ReceiptList(notifier)) {
    setObjectName(QStringLiteral("reportsScreen"));

    auto* daily = new KvCard;
    daily->setObjectName(QStringLiteral("dailyReportCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* icon = label(QStringLiteral("summarize"), iconFont(24), &KvPalette::accentInk, "icon");
    icon->setFixedSize(24, 24);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(QStringLiteral("Daily Stock Report"), sansFont(15, 700), &KvPalette::ink,
                           "dailyReportTitle"));
    auto* subtitle = label(QStringLiteral("All tanks on a date \u00B7 PDF and Excel"), sansFont(13),
                           &KvPalette::muted, "dailyReportSubtitle");
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto* chevron = label(QStringLiteral("chevron_right"), iconFont(22), &KvPalette::muted, "");
    chevron->setFixedSize(22, 22);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    daily->content()->addLayout(row);
    daily->setOnTap([this] { openDaily(); });
    addToBody(daily);
    addToBody(receipts_);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // A large site's receipts need not be sorted before anyone looks at them.
    fillWhenShown();
}

void ReportsScreen::refresh() {
    header()->setEyebrow(eyebrowOf(notifier_.store()));
    receipts_->refresh();
}

void ReportsScreen::openDaily() {
    // Each opening builds a new screen, so the date starts from the clock again and not from the
    // day last looked at.
    openPage(this, new DailyReportScreen(notifier_));
}

DailyReportScreen::DailyReportScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Daily Stock Report"), {}, parent), notifier_(notifier),
      date_(Clock::now()) {
    setObjectName(QStringLiteral("dailyReportScreen"));
    setBackButton(false);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(12);
    dateRow->addWidget(
        label(QStringLiteral("Stock on"), sansFont(14, 500), &KvPalette::ink, "stockOnLabel"), 1);
    chip_ = new DateChip(date_, [this](const DateTime& date) { setDate(date); });
    dateRow->addWidget(chip_);
    column->addLayout(dateRow);
    column->addSpacing(12);

    rowsCard_ = new KvCard(0);
    rowsCard_->setObjectName(QStringLiteral("reportRowsCard"));
    rowsCard_->content()->setSpacing(0);
    noTanks_ =
        label(QStringLiteral("No tanks yet."), sansFont(13), &KvPalette::muted, "noTanksText");
    // The rows paint their own side padding of 16 px, so this text needs the same margin to line
    // up with them.
    noTanks_->setContentsMargins(16, 16, 16, 16);
    rowsCard_->addWidget(noTanks_);
    column->addWidget(rowsCard_);
    column->addSpacing(10);

    auto* hero = new HeroCard;
    hero->setObjectName(QStringLiteral("totalsCard"));
    auto* totals = new QHBoxLayout;
    totals->setSpacing(16);
    total_ = new LabeledValue(QStringLiteral("Site total"), {}, true, 16);
    total_->setObjectName(QStringLiteral("siteTotal"));
    usable_ = new LabeledValue(QStringLiteral("Usable"), {}, true, 16);
    usable_->setObjectName(QStringLiteral("usableTotal"));
    totals->addWidget(total_, 1);
    totals->addWidget(usable_, 1);
    hero->content()->addLayout(totals);
    column->addWidget(hero);

    carried_ = new NoticeBox({}, QStringLiteral("info"));
    carried_->setObjectName(QStringLiteral("carriedNotice"));
    column->addSpacing(10);
    column->addWidget(carried_);
    addToBody(content);

    // Both actions read date_ when clicked, not when the buttons are made, so they export the day
    // then on screen.
    export_ = new ReportExportButtons(
        [this] { exportDailyStock(this, notifier_.store(), date_, true); },
        [this] { exportDailyStock(this, notifier_.store(), date_, false); });
    setActionBar(export_, true);
    setMainAction(export_->pdfButton());

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // Comes last because refresh() writes to the widgets made above. Called from a constructor, it
    // runs this class's own version even if a subclass overrides it.
    refresh();
}

void DailyReportScreen::setDate(const DateTime& date) {
    // Stored before refresh(), which reads date_. The chip is set as well, since the date can also
    // come from a caller other than the chip.
    date_ = date;
    chip_->setDate(date);
    refresh();
}

// The rows stay from one build to the next while their number does (a change of date, a new
// reading): only their texts change, which costs far less than making them anew.
void DailyReportScreen::setRowCount(std::size_t count) {
    // Rows go from the back, so the first one, made without a rule, stays first. Deleting a widget
    // also takes it out of its parent and layout.
    while (rows_.size() > count) {
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < count) {
        // Only the first row is made while the list is empty, so it gets no line at its top; each
        // later row draws one to part it from the row above.
        rows_.push_back(new DailyReportRow(!rows_.empty()));
        rowsCard_->addWidget(rows_.back());
    }
}

void DailyReportScreen::refresh() {
    const AppStore& store = notifier_.store();
    header()->setEyebrow(eyebrowOf(store));
    // The export builds its data with the same call, so page and file take their figures from one
    // source.
    const DailyStockReportData report = DailyStockReportData::fromStore(store, date_);

    // Must run before the loop, which uses the report's index to reach into rows_.
    setRowCount(report.rows.size());
    noTanks_->setVisible(report.rows.empty());
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const DailyRow& d = report.rows[i];
        const QString name = qs(d.tankName) + (d.carried ? QStringLiteral(" *") : QString());
        // The one check before the reading, the result and its quantity are dereferenced below, so
        // a row that passes it must have all three.
        if (!d.hasReading()) {
            rows_[i]->setTexts(name, QStringLiteral("No reading on or before this date"), noValue(),
                               d.carried);
            continue;
        }
        const Reading& reading = *d.reading;
        // A carried reading is from an earlier day and needs its date; one from the chosen day
        // shows just the time, with the dip beside it.
        const QString status =
            d.carried ? QStringLiteral("Carried forward \u00B7 ") + qs(fmtDateTime(reading.at))
                      : qs(fmtTime(reading.at)) + QStringLiteral(" \u00B7 dip ") +
                            qs(fmtInt(static_cast<double>(reading.dip))) + QStringLiteral(" mm");
        rows_[i]->setTexts(name, status, qs(fmtNum(d.result->quantity->metricTons, 3)), d.carried);
    }

    total_->setValue(qs(fmtNum(report.totalMt(), 3)) + QStringLiteral(" MT"));
    usable_->setValue(qs(fmtNum(report.totalUsableMt(), 3)) + QStringLiteral(" MT"));
    carried_->setVisible(report.anyCarried());
    if (report.anyCarried())
        carried_->setText(QStringLiteral("* No dip on ") + qs(fmtDate(report.date)) +
                          QStringLiteral(" for some tanks: their last earlier reading is used and "
                                         "marked in the report."));
    // With no counted row there is nothing to report, so both buttons are switched off, even if
    // tanks are listed.
    export_->setExportEnabled(!report.counted().empty());
}

} // namespace korvane
