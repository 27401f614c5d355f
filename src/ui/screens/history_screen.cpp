/*
 * Shows one tank's readings, rebuilding the page from the store whenever refresh() runs. The
 * constructor makes the widgets once and ties the store's change signal to refreshWhenShown.
 * refresh() looks the tank up by id, merges in the deleted readings if wanted, labels those that
 * belong to a receipt and hands the rows to the list's model. No tank pointer is kept between
 * calls: each handler looks the tank up again, so a tank that has gone leads to the "not found"
 * text or to nothing being opened. newDip_ is null while there is no action bar, so refresh()
 * calls showNewDip() before it touches the button.
 */
#include "ui/screens/history_screen.h"

#include "data/store.h"
#include "data/trends.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/edit_reading_screen.h"
#include "ui/screens/reading_list.h"
#include "ui/screens/reading_trail.h"
#include "ui/screens/tank_editor.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/trend_plot.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>

namespace korvane {

HistoryScreen::HistoryScreen(StoreNotifier& notifier, std::string tankId, QWidget* parent)
    : Page(QString(), QStringLiteral("History"), parent), notifier_(notifier),
      tankId_(std::move(tankId)) {
    setObjectName(QStringLiteral("historyScreen"));
    setBackButton(false);
    auto* details = new SquareIconButton(
        QStringLiteral("tune"), [this] { openTankDetails(); }, QStringLiteral("Tank details"));
    details->setObjectName(QStringLiteral("tankDetailsButton"));
    header()->setTrailing(details);

    // The list scrolls itself (it paints only the tiles on screen); the page's own scroll area
    // just holds it at the height of the window, so it is no stop on the Tab round.
    scrollArea()->setFocusPolicy(Qt::NoFocus);
    scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QVBoxLayout* body = bodyLayout();
    // takeAt() hands the layout item to the caller, hence the delete. It has to happen before
    // anything is added, because the stretch is found as the last item.
    delete body->takeAt(body->count() - 1); // the closing stretch: the list takes the room
    body->setContentsMargins(20, 8, 20, 0);
    // The tank's mass over time, above its readings.
    trendCard_ = new KvCard(14);
    trendCard_->setObjectName(QStringLiteral("trendCard"));
    trend_ = new TrendPlot;
    trend_->setObjectName(QStringLiteral("tankTrend"));
    trendCard_->addWidget(trend_);
    body->addWidget(trendCard_);
    body->addSpacing(12);
    showDeleted_ = new KvCheckBox(QStringLiteral("Show deleted readings"));
    showDeleted_->setObjectName(QStringLiteral("showDeletedBox"));
    connect(showDeleted_, &QCheckBox::toggled, this, [this] { refresh(); });
    body->addWidget(showDeleted_);
    list_ = new ReadingListView;
    list_->setMinimumHeight(120);
    list_->setOnOpen([this](const std::string& id) { openReading(id); });
    body->addWidget(list_, 1);
    notFound_ = new KvLabel(QStringLiteral("Tank not found."), &KvPalette::muted);
    notFound_->setObjectName(QStringLiteral("tankNotFound"));
    notFound_->setFont(sansFont(14));
    notFound_->setAlignment(Qt::AlignCenter);
    notFound_->hide();
    // The list and this text both have stretch 1, but refresh() shows one and hides the other, so
    // whichever is visible gets the free height.
    body->addWidget(notFound_, 1);

    // Needs list_ to exist, as the tab order runs from the list to the button.
    showNewDip(true);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    refresh();
}

// Hides or shows the parts first, then returns early without a tank, so the code below may use
// *tank freely.
void HistoryScreen::refresh() {
    const AppStore& store = notifier_.store();
    const Tank* tank = store.tankById(tankId_);
    header()->trailing()->setVisible(tank != nullptr);
    list_->setVisible(tank != nullptr);
    const auto deleted = tank ? store.deletedReadingsOf(tankId_) : std::span<const Reading>();
    showDeleted_->setVisible(!deleted.empty());
    trendCard_->setVisible(tank != nullptr);
    notFound_->setVisible(tank == nullptr);
    showNewDip(tank != nullptr);
    if (!tank) {
        header()->setTitle({});
        return;
    }
    header()->setTitle(qs(tank->name));
    newDip_->setEnabled(tank->chart.has_value());

    trend_->setSeries(tankSeries(store, tankId_, &densities_), false);

    // The receipts of this tank by the readings they name, found in one pass rather than one
    // search of every receipt per tagged reading; the first receipt naming a reading counts.
    std::unordered_map<std::string_view, const Receipt*> receipts;
    // The map holds views and pointers into the receipts, so it is good only as long as the
    // store's receipts stay as they are. emplace() leaves an existing key alone, which is what
    // makes the first receipt win.
    for (const Receipt& receipt : store.receipts()) {
        if (receipt.tankId == tankId_) {
            receipts.emplace(receipt.before, &receipt);
            receipts.emplace(receipt.after, &receipt);
        }
    }
    std::vector<const Reading*> readings = store.readingsOf(tankId_);
    // Taken before deleted readings join the vector, so a tank that has only deleted ones still
    // gets the "No readings yet" help.
    const bool anyInUse = !readings.empty();
    if (showDeleted_->isChecked() && !deleted.empty()) {
        for (const Reading& reading : deleted)
            readings.push_back(&reading);
        // Newest first. The sort is stable and the deleted readings were appended last, so with
        // equal times a reading in use stays ahead of a deleted one.
        std::stable_sort(readings.begin(), readings.end(),
                         [](const Reading* a, const Reading* b) { return a->at > b->at; });
    }
    std::vector<ReadingListModel::Item> items;
    items.reserve(readings.size());
    for (const Reading* reading : readings) {
        QString pill;
        if (!reading->tag.empty()) {
            // A tagged reading that no receipt names falls back to the word RECEIPT, and a tag
            // that is neither of the two below leaves the pill empty. The After reading of a
            // transfer gets "TRANSFER · AFTER".
            const auto found = receipts.find(reading->id);
            const Receipt* receipt = found == receipts.end() ? nullptr : found->second;
            const QString word = receipt && receipt->kind == ReceiptKind::transfer
                                     ? QStringLiteral("TRANSFER")
                                     : QStringLiteral("RECEIPT");
            if (reading->tag == kTagReceiptBefore)
                pill = word + QStringLiteral(" · BEFORE");
            else if (reading->tag == kTagReceiptAfter)
                pill = word + QStringLiteral(" · AFTER");
        }
        items.push_back({*reading, pill});
    }
    const QString help = !anyInUse
                             ? QStringLiteral("No readings yet. Take the first dip below.")
                             : QStringLiteral("Select a reading to correct or delete it. Values "
                                              "in MT @15 °C.");

    ReadingListModel* model = list_->readingModel();
    // The anchor, the current reading's id and the scroll position must be read before
    // setContent(), which can replace the rows they refer to. The id is remembered rather than the
    // row, since a new dip on top moves row 3 to row 4 or further.
    const std::optional<ReadingListView::Anchor> anchor = list_->anchor();
    const ReadingListModel::Item* current = model->item(list_->currentIndex().row());
    const std::string currentId = current ? current->reading.id : std::string();
    // A list read from its top stays at its top, where a new dip then shows.
    const bool atTop = list_->verticalScrollBar()->value() == 0;
    if (model->setContent(*tank, std::move(items), help)) {
        // The rows were made anew: the current reading and the scroll position come back to
        // the readings they were on.
        if (const int row = model->rowOf(currentId); row >= 0)
            list_->setCurrentIndex(model->index(row));
        if (atTop)
            list_->scrollToTop();
        else if (anchor)
            list_->restore(*anchor);
    }
}

// Does nothing when the bar is already as wanted, so the refreshes that call it keep the same
// button, along with its focus.
void HistoryScreen::showNewDip(bool show) {
    if (show == (newDip_ != nullptr))
        return;
    if (!show) {
        setActionBar(nullptr);
        // Cleared together with the bar, because null is how the rest of the class tells that
        // there is no button.
        newDip_ = nullptr;
        return;
    }
    newDip_ = new KvButton(KvButton::Kind::Primary, QStringLiteral("New dip for this tank"));
    newDip_->setObjectName(QStringLiteral("newDipButton"));
    newDip_->setLeadingIcon(QStringLiteral("add"));
    newDip_->setAutoDefault(false);
    connect(newDip_, &QPushButton::clicked, this, [this] { newDip(); });
    setActionBar(newDip_, true);
    // Set for each new button, since the tab order belongs to the widget and not to the bar.
    setTabOrder(list_, newDip_);
}

void HistoryScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Opened from the keyboard, the arrows go through the readings at once; back from a
    // reading's editor, they go on from that reading.
    const QWidget* focused = QApplication::focusWidget();
    // The first showing puts the focus on the list in any case; later ones do so only if the focus
    // is outside this page, so a control in use keeps it.
    if (!shownOnce_ || !focused || !isAncestorOf(focused))
        list_->setFocus(Qt::TabFocusReason);
    shownOnce_ = true;
}

void HistoryScreen::openReading(const std::string& readingId) {
    const AppStore& store = notifier_.store();
    const Tank* tank = store.tankById(tankId_);
    if (!tank)
        return;
    // Readings in use are searched first and open in the editor; a deleted one opens on its own
    // screen, which gets no notifier. An id found in neither place opens nothing.
    if (const Reading* reading = store.readingById(tankId_, readingId)) {
        openPage(this, new EditReadingScreen(notifier_, *tank, *reading));
        return;
    }
    for (const Reading& deleted : store.deletedReadingsOf(tankId_)) {
        if (deleted.id == readingId) {
            openPage(this, new DeletedReadingScreen(*tank, deleted));
            return;
        }
    }
}

void HistoryScreen::openTankDetails() {
    if (const Tank* tank = notifier_.store().tankById(tankId_))
        openPage(this, new AddTankScreen(notifier_, *tank, false));
}

void HistoryScreen::newDip() {
    const Tank* tank = notifier_.store().tankById(tankId_);
    // The button is disabled without a chart, but this method is public and can be called without
    // it, so the chart is checked again.
    if (tank && tank->chart)
        openPage(this, new DipRoundScreen(notifier_, {tankId_}));
}

} // namespace korvane
