/*
 * Shows the stock of the active site on one chosen day and starts a dip round from a floating
 * button. A store change or a new day leads to refresh(), which empties the content layout and
 * fills it again from top to bottom: total, trend, tank count, cards or table, and a note on
 * carried readings. Parts worth keeping live on in member pointers and are only given new figures;
 * with no site or no tanks the drop functions delete them and null the pointers. The trend's
 * series is worked out apart from this, in short turns of the event loop steered by seriesStale_
 * and seriesQueued_.
 */
#include "ui/screens/stock_screen.h"

#include "data/format.h"
#include "data/store.h"
#include "data/trends.h"
#include "engine/rounding.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/history_screen.h"
#include "ui/screens/setup_screens.h"
#include "ui/screens/stock_table.h"
#include "ui/screens/tank_editor.h"
#include "ui/screens/tanks_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/shortcuts.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/tappable_row.h"
#include "ui/widgets/trend_plot.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

// The fill gauge of a tank card: 18 × 118, the fill rising from the bottom in the accent.
class FillGauge : public QWidget {
public:
    // The fill is a share of the capacity, not a per cent: 0.426 is read out as "43 per cent
    // full". An unknown fill is drawn like an empty tank, so the description is what tells the two
    // apart.
    explicit FillGauge(std::optional<double> fill) : fill_(fill) {
        setObjectName(QStringLiteral("fillGauge"));
        setFixedSize(18, 118);
        setAccessibleName(QStringLiteral("Fill"));
        setAccessibleDescription(fill_ ? QString::number(std::lround(*fill_ * 100)) +
                                             QStringLiteral(" per cent full")
                                       : QStringLiteral("Fill not known without a capacity"));
    }
    std::optional<double> fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1 px outline, centred on the path, is not cut
        // off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(box, 6, 6);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv().fieldFill);
        painter.drawPath(clip);
        if (fill_) {
            // The clip rounds the lower corners of the plain rectangle and cuts off a fill above
            // 1.
            painter.setClipPath(clip);
            // 116 is the height of 118 less 1 px of outline at top and bottom. A fill of 0.5 gives
            // h = 58, so the bar runs from y = 59 down to 117.
            const double h = *fill_ * 116;
            painter.fillRect(QRectF(0, height() - 1 - h, width(), h), kv().accent);
            // The clip runs along the middle of the outline, so leaving it on would cut away the
            // outer half of the stroke.
            painter.setClipping(false);
        }
        painter.setPen(QPen(kv().fieldLine, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }

private:
    std::optional<double> fill_;
};

// Made without a parent; the layout it is added to gives it one. The role points to a field of the
// palette instead of holding a colour. A null name leaves the label without an object name.
KvLabel* label(const QString& text, const QFont& font, KvRole role = &KvPalette::ink,
               const char* name = nullptr) {
    auto* l = new KvLabel(text, role);
    l->setFont(font);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each sRGB channel is
// made linear, then weighted by how bright the eye sees it. The weights add up to 1, so a grey of
// 0.5 in all channels comes out at about 0.21, just over the limit used by paletteIsDark().
double luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// "≈ 12 days left", as the cards say it.
QString daysLeftText(double daysLeft) {
    // The noun goes by the whole number of days, since the raw value is a fraction that would
    // hardly ever equal 1.
    return approxDays(daysLeft) + (wholeDaysLeft(daysLeft) == 1 ? QStringLiteral(" day left")
                                                                : QStringLiteral(" days left"));
}

} // namespace

// The site's total, usable and dead stock and its pace. Kept from one refresh to the next like
// the table: only its texts change.
class TotalCard : public HeroCard {
public:
    // Builds captions, units and empty value labels once. The values stay blank until setFigures()
    // is called, which totalCard() does right after making the card.
    TotalCard() {
        setObjectName(QStringLiteral("totalCard"));
        content()->setSpacing(8);
        addWidget(new SectionLabel(QStringLiteral("Total stock @15 °C"), &KvPalette::heroMuted));
        total_ = new BigValue({}, QStringLiteral("MT"), 38);
        total_->setObjectName(QStringLiteral("totalValue"));
        addWidget(total_);
        addWidget(new Rule(&KvPalette::heroLine));
        auto* figures = new QHBoxLayout;
        figures->setSpacing(16);
        // Adds "word value MT" to the row and returns only the value label, the one part that
        // changes later.
        const auto inlineFigure = [&](const QString& word, const char* name) {
            auto* part = new QHBoxLayout;
            part->setSpacing(4);
            part->addWidget(label(word, sansFont(13), &KvPalette::heroMuted));
            KvLabel* value = label({}, monoFont(13), &KvPalette::heroInk, name);
            part->addWidget(value);
            part->addWidget(label(QStringLiteral("MT"), sansFont(13), &KvPalette::heroMuted));
            figures->addLayout(part);
            return value;
        };
        usable_ = inlineFigure(QStringLiteral("Usable"), "usableValue");
        dead_ = inlineFigure(QStringLiteral("Dead"), "deadValue");
        figures->addStretch(1);
        content()->addLayout(figures);

        // The site's pace: what its tanks burn a day together, and how long the usable stock
        // lasts.
        auto* pace = new QHBoxLayout;
        pace->setSpacing(4);
        pace->addWidget(label(QStringLiteral("Consumption"), sansFont(13), &KvPalette::heroMuted));
        rate_ = label({}, monoFont(13), &KvPalette::heroInk, "siteRate");
        pace->addWidget(rate_);
        pace->addWidget(label(QStringLiteral("MT/day"), sansFont(13), &KvPalette::heroMuted));
        pace->addSpacing(12);
        // Holds its own words as well as the number, so the whole statement can be hidden when no
        // figure is known.
        daysLeft_ = label({}, sansFont(13, 600), &KvPalette::heroInk, "siteDaysLeft");
        pace->addWidget(daysLeft_);
        pace->addStretch(1);
        content()->addLayout(pace);
    }

    // With no reading on the whole site the total shows the no-value sign, as a number there would
    // read as an empty site.
    void setFigures(const PlantStock& stock, const Consumption& site) {
        total_->setValue(stock.hasAnyReading() ? qs(fmtNum(stock.totalMt(), 3)) : noValue());
        usable_->setText(qs(fmtNum(stock.usableMt(), 3)));
        dead_->setText(qs(fmtNum(stock.deadMt(), 3)));
        rate_->setText(qs(fmtNum(site.mtPerDay, 3)));
        daysLeft_->setText(site.daysLeft ? daysLeftText(*site.daysLeft) : QString());
        // The label is hidden itself, so showing the card again in refresh() does not bring it
        // back.
        daysLeft_->setVisible(site.daysLeft.has_value());
    }

private:
    BigValue* total_;
    KvLabel* usable_;
    KvLabel* dead_;
    KvLabel* rate_;
    KvLabel* daysLeft_;
};

// Worked out anew at each call, so nothing here has to remember which theme is on.
bool paletteIsDark() {
    return luminance(kv().bg) < 0.2;
}

NewDipButton::NewDipButton(QWidget* parent) : QPushButton(QStringLiteral("New dip"), parent) {
    setObjectName(QStringLiteral("newDipButton"));
    setCursor(Qt::PointingHandCursor);
    FocusRing::markFloating(this);
    setToolTip(withShortcut(text(), ShellCommand::NewDip));
    setAutoDefault(false);
}

QColor NewDipButton::iconColor() const {
    return paletteIsDark() ? kv().onPrimary : kvGold();
}

// Padding, icon, gap, text and padding: a text 60 px wide gives 20 + 24 + 8 + 60 + 22 = 134. The
// font must be the one paintEvent() uses, and the offsets there are separate numbers, so change
// both together.
QSize NewDipButton::sizeHint() const {
    const QFontMetrics metrics(sansFont(15, 700));
    return {20 + 24 + 8 + metrics.horizontalAdvance(text()) + 22, 52};
}

// Draws the whole button without the base class, so nothing of the widget style shows. The pressed
// state is the only one that alters the look here.
void NewDipButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = kv().primary;
    if (isDown())
        fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    painter.setPen(iconColor());
    painter.setFont(iconFont(24));
    // The word is the icon's name, which the icon font draws as a single sign.
    painter.drawText(QRect(18, 0, 24, height()), Qt::AlignCenter, QStringLiteral("add"));
    painter.setPen(kv().onPrimary);
    painter.setFont(sansFont(15, 700));
    painter.drawText(QRect(18 + 24 + 8, 0, width() - 50, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

StockScreen::StockScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Stock"), {}, parent), notifier_(notifier), day_(Clock::now()) {
    setObjectName(QStringLiteral("stockScreen"));
    // The chip reports a picked day to setDay(), which also writes it back to the chip, so both
    // ways of changing the day end in the same state.
    chip_ = new DateChip(day_, [this](const DateTime& day) { setDay(day); });
    chip_->setObjectName(QStringLiteral("dayChip"));
    header()->setTrailing(chip_);

    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("stockContent"));
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(16);
    addToBody(content_);
    // Free room under the last item, so that the round button never hides it.
    bodyLayout()->addSpacing(96);

    // A child of the page and in no layout, so it stays in place while the body scrolls.
    // placeNewDip() has to position it by hand.
    newDip_ = new NewDipButton(this);
    connect(newDip_, &QPushButton::clicked, this, [this] { openRound(); });

    // Marked first, so that the refresh that follows (now or when shown) sees it.
    connect(&notifier_, &StoreNotifier::changed, this, [this] { seriesStale_ = true; });
    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // The pace and the trend read every reading of the site.
    fillWhenShown();
}

// Leaves seriesStale_ alone: another day changes the figures and the end of the plot, but not the
// series itself.
void StockScreen::setDay(const DateTime& day) {
    day_ = day;
    chip_->setDate(day);
    refresh();
}

void StockScreen::resizeEvent(QResizeEvent* event) {
    Page::resizeEvent(event);
    placeNewDip();
}

// Keeps the button 24 px from the right and bottom edges. On a page of 800 × 600 with a hint of
// 134 × 52 it lands at (642, 524). Raising it keeps it above the page's other children.
void StockScreen::placeNewDip() {
    const QSize size = newDip_->sizeHint();
    newDip_->setGeometry(width() - size.width() - 24, height() - size.height() - 24, size.width(),
                         size.height());
    newDip_->raise();
}

void StockScreen::refresh() {
    const AppStore& store = notifier_.store();
    // The total, the trend, the tank count, the table and the note are kept for the next
    // refresh (they update in place); everything else is made anew.
    for (QWidget* kept :
         {static_cast<QWidget*>(total_), static_cast<QWidget*>(trendCard_), countRow_,
          static_cast<QWidget*>(table_), static_cast<QWidget*>(carriedNote_)}) {
        if (kept)
            contentLayout_->removeWidget(kept);
    }
    // Out of the layout but still a child of the content, the note would stay in view at its old
    // place. It comes back below only if a reading is carried forward.
    if (carriedNote_)
        carriedNote_->hide();
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        // Deleted at once, so that no stale part can be found; nothing inside the content
        // changes the store, so this never runs from one of its own handlers.
        delete item->widget();
        // A layout item does not own its widget, so it needs a delete of its own.
        delete item;
    }
    const Plant* plant = store.activePlant();
    if (!plant) {
        // The kept parts have left the layout but are still children of the content. Unless they
        // are deleted here, they would stay in view next to the setup card.
        dropTotal();
        dropTable();
        dropTrend();
        dropCountAndNote();
        header()->setEyebrow({});
        chip_->hide();
        newDip_->hide();
        contentLayout_->addWidget(
            emptyCard(QStringLiteral("setupCard"), QStringLiteral("Set up your company and site"),
                      QStringLiteral("Enter your company name and add your first tank with its "
                                     "calibration chart to see stock here."),
                      QStringLiteral("Start setup"),
                      [this] { openPage(this, new SetupPlantScreen(notifier_)); }));
        return;
    }
    header()->setEyebrow(qs(plant->headerLabel()));
    chip_->show();
    const std::vector<const Tank*> tanks = store.activeTanks();
    // Without tanks there is nothing to dip, so the button goes while the day chip stays.
    newDip_->setVisible(!tanks.empty());
    if (tanks.empty()) {
        dropTotal();
        dropTable();
        dropTrend();
        dropCountAndNote();
        contentLayout_->addWidget(emptyCard(
            QStringLiteral("noTanksCard"), QStringLiteral("No tanks yet"),
            QStringLiteral("Add a tank and upload its calibration chart. Then take a dip to see "
                           "the stock."),
            QStringLiteral("Add tank"),
            [this] { openPage(this, new AddTankScreen(notifier_, std::nullopt, false)); }));
        return;
    }
    // Stock and consumption are taken for the same day, and cardGrid() pairs their entries by
    // index.
    const PlantStock stock = store.stockOn(day_);
    const SiteConsumption consumption = consumption_.on(store, day_);
    contentLayout_->addWidget(totalCard(stock, consumption.site));
    contentLayout_->addWidget(trendCard());

    contentLayout_->addWidget(countRow(tanks.size()));

    QWidget* tankList = nullptr;
    if (tanks.size() > 6) {
        tankList = stockTable(stock, consumption);
    } else {
        // Going from 7 tanks to 6 leaves a table that is in no layout, which would otherwise stay
        // visible behind the cards.
        dropTable();
        tankList = cardGrid(stock, consumption);
    }
    contentLayout_->addWidget(tankList);

    bool carried = false;
    for (const TankStock& s : stock.stocks)
        carried = carried || s.carriedForward;
    if (carried) {
        if (!carriedNote_) {
            carriedNote_ = label({}, sansFont(12), &KvPalette::muted, "carriedNote");
            carriedNote_->setWordWrap(true);
        }
        // Set at each refresh, because the text names the day shown.
        carriedNote_->setText(QStringLiteral("* Carried forward — no dip on ") + qs(fmtDate(day_)) +
                              QStringLiteral("; last reading shown."));
        contentLayout_->addWidget(carriedNote_);
    }
    // Shows new parts in this same turn and brings back the note hidden above. Only widgets may be
    // added to this layout: a spacer or a nested layout has no widget() and would be a null
    // pointer here.
    for (int i = 0; i < contentLayout_->count(); ++i)
        contentLayout_->itemAt(i)->widget()->show();
    // Tab goes in reading order: the parts made now, and the table's rows that were kept from an
    // earlier refresh, between the scroll area and the floating button.
    QWidget* previous = scrollArea();
    // setTabOrder() places one widget right after another, so the chain holds only if each call
    // starts from the widget placed last. trendCard() and countRow() must have run before, as they
    // create the members used below.
    const auto follow = [&previous](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    for (int i = 0; i < 4; ++i)
        follow(trend_->rangeChoice()->segment(i));
    follow(trend_->canvas());
    follow(manageTanks_);
    // Searches at any depth, so it serves the cards and the table alike, and passes over labels
    // and other widgets that Tab does not stop at.
    for (QWidget* w : tankList->findChildren<QWidget*>()) {
        if (w->focusPolicy() & Qt::TabFocus)
            follow(w);
    }
    follow(newDip_);
    placeNewDip();
}

// The action runs inside the click of a button that refresh() deletes, so it must not cause a
// refresh before it returns. Both callers only open a page.
QWidget* StockScreen::emptyCard(const QString& name, const QString& title, const QString& text,
                                const QString& button, std::function<void()> action) {
    auto* card = new KvCard(20);
    card->setObjectName(name);
    card->content()->setSpacing(10);
    auto* icon = label(QStringLiteral("propane_tank"), iconFont(36), &KvPalette::accent);
    icon->setFixedSize(36, 36);
    card->addWidget(icon);
    card->addWidget(label(title, sansFont(18, 700), &KvPalette::ink, "emptyTitle"));
    auto* body = label(text, sansFont(14), &KvPalette::muted, "emptyText");
    body->setWordWrap(true);
    card->addWidget(body);
    auto* go = new KvButton(KvButton::Kind::Primary, button);
    go->setObjectName(QStringLiteral("emptyButton"));
    go->setAutoDefault(false);
    connect(go, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    card->addWidget(go);
    return card;
}

// Makes the card at the first call or after a drop, and otherwise only gives it new figures. The
// caller must put it back into the layout, since refresh() takes it out every time.
QWidget* StockScreen::totalCard(const PlantStock& stock, const Consumption& site) {
    if (!total_)
        total_ = new TotalCard;
    total_->setFigures(stock, site);
    return total_;
}

// The row, its label and its button are made once; later calls change only the count, "1 TANK" or
// "2 TANKS".
QWidget* StockScreen::countRow(std::size_t tanks) {
    if (!countRow_) {
        countRow_ = new QWidget;
        auto* row = new QHBoxLayout(countRow_);
        row->setContentsMargins(0, 0, 0, 0);
        tankCount_ = new SectionLabel({});
        tankCount_->setObjectName(QStringLiteral("tankCount"));
        row->addWidget(tankCount_, 1, Qt::AlignVCenter);
        manageTanks_ = new KvButton(KvButton::Kind::Text, QStringLiteral("Manage tanks"));
        manageTanks_->setObjectName(QStringLiteral("manageTanksButton"));
        manageTanks_->setTrailingIcon(QStringLiteral("chevron_right"));
        manageTanks_->setAutoDefault(false);
        connect(manageTanks_, &QPushButton::clicked, this,
                [this] { openPage(this, new TanksScreen(notifier_)); });
        row->addWidget(manageTanks_);
    }
    tankCount_->setText(
        (QString::number(tanks) + (tanks == 1 ? QStringLiteral(" tank") : QStringLiteral(" tanks")))
            .toUpper());
    return countRow_;
}

// The count label and the manage button are children of the row and die with it, so their pointers
// must be nulled along with it.
void StockScreen::dropCountAndNote() {
    delete countRow_;
    countRow_ = nullptr;
    tankCount_ = nullptr;
    manageTanks_ = nullptr;
    delete carriedNote_;
    carriedNote_ = nullptr;
}

// Deleting null does nothing, so this may be called when no card was made. The null pointer is
// what makes totalCard() build a new one.
void StockScreen::dropTotal() {
    delete total_;
    total_ = nullptr;
}

// Keeps the plot across refreshes and never waits for its series: it shows what it has, or the
// placeholder, and queues the work if the data changed.
QWidget* StockScreen::trendCard() {
    if (!trendCard_) {
        trendCard_ = new KvCard(14);
        trendCard_->setObjectName(QStringLiteral("trendCard"));
        trend_ = new TrendPlot;
        trend_->setObjectName(QStringLiteral("siteTrend"));
        trend_->setPending();
        trendCard_->addWidget(trend_);
        // A new plot belongs to no site yet, and marking the series stale makes sure that work is
        // queued for it below.
        trendPlantId_.clear();
        seriesStale_ = true;
    }
    const Plant* plant = notifier_.store().activePlant();
    if (plant && plant->id != trendPlantId_ && !trend_->pending())
        trend_->setPending(); // another site's series is no figure of this one
    // Worked out after this refresh has been painted: on a large site the series takes several
    // frames' work, and the figures should not wait for it.
    if (seriesStale_)
        queueTrendWork();
    // The end of the chosen day, so that dips taken later on that day still fall within the plot.
    // This is all that a change of day alters in the trend.
    trend_->setEnd(day_.endOfLocalDay().micros());
    return trendCard_;
}

// At most one step waits at a time, however many refreshes ask for it. The timer is bound to this
// screen, so a waiting step is dropped if the screen is destroyed.
void StockScreen::queueTrendWork() {
    if (seriesQueued_)
        return;
    seriesQueued_ = true;
    QTimer::singleShot(0, this, [this] { workOnTrend(); });
}

void StockScreen::workOnTrend() {
    // Long enough to finish a small site at once, short enough to leave room in a frame for the
    // window's own work.
    constexpr std::chrono::milliseconds kStep{4};
    // Cleared first, or queueTrendWork() below would take this step for one still waiting and the
    // work would stop.
    seriesQueued_ = false;
    // Nothing to do, no plot to show it on, or the page is hidden. In the last two cases
    // seriesStale_ stays true, which is how the next trendCard() knows to queue the work again.
    if (!seriesStale_ || !trend_ || !isVisible())
        return; // a later refresh asks again
    const AppStore& store = notifier_.store();
    // No result means that the time for this step ran out. The cache is a member, so the next step
    // goes on from it.
    std::optional<TrendSeries> series = series_.advance(store, Clock::now(), kStep);
    if (!series) {
        queueTrendWork();
        return;
    }
    trend_->setSeries(std::move(*series), true);
    const Plant* plant = store.activePlant();
    // Noted only once the series is on the plot. trendCard() compares it with the active site to
    // tell whether the plot still shows another site's figures.
    trendPlantId_ = plant ? plant->id : std::string();
    seriesStale_ = false;
}

// The plot is a child of the card and goes with it. A step that is already queued may still run
// afterwards; it finds trend_ null and returns.
void StockScreen::dropTrend() {
    delete trendCard_;
    trendCard_ = nullptr;
    trend_ = nullptr;
}

// Needs one consumption entry for each stock, in the same order, as they are matched by index
// alone.
QWidget* StockScreen::cardGrid(const PlantStock& stock, const SiteConsumption& consumption) {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("cardGrid"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Equal stretch keeps the columns equally wide, also when a single tank leaves the second one
    // empty.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    // Fills row by row, two to a row: the fourth tank, i = 3, goes to row 1, column 1.
    for (std::size_t i = 0; i < stock.stocks.size(); ++i)
        layout->addWidget(tankCard(stock.stocks[i], consumption.tanks[i]), static_cast<int>(i / 2),
                          static_cast<int>(i % 2));
    return grid;
}

// A tank without a reading gets only its gauge, name and a short text. With one, the figures
// follow, and the last line depends on whether the dip was made on the day shown or carried
// forward.
QWidget* StockScreen::tankCard(const TankStock& s, const Consumption& consumption) {
    auto* card = new KvCard(14);
    card->setObjectName(QStringLiteral("tankCard"));
    // The id is copied, because the tap comes long after the stock passed in here is gone.
    card->setOnTap([this, id = s.tank.id] { openHistory(id); });
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(new FillGauge(s.fill()), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* name = label(qs(s.tank.name), sansFont(14, 600), &KvPalette::ink, "tankName");
    name->setWordWrap(true);
    name->setMaxLines(2);
    column->addWidget(name);
    if (!s.reading) {
        column->addWidget(
            label(QStringLiteral("No reading yet"), sansFont(12), &KvPalette::muted, "noReading"));
    } else {
        // Either the result or its quantity may be missing although there is a reading; the mass
        // is then left without a value for fmtNum().
        const std::optional<double> mass = s.result && s.result->quantity
                                               ? std::optional(s.result->quantity->metricTons)
                                               : std::nullopt;
        auto* value = label(qs(fmtNum(mass, 3)), monoFont(19), &KvPalette::ink, "tankMass");
        // Eliding together with a minimum width of 0 lets a long figure shrink with the column
        // instead of widening the card.
        value->setElide(true);
        value->setMinimumWidth(0);
        column->addWidget(value);
        QString unit = QStringLiteral("MT");
        // A fill of 0.426 gives "MT · 43%"; without a known fill the unit stands alone.
        if (const std::optional<double> fill = s.fill())
            unit += QStringLiteral(" · ") + QString::number(roundHalfUp(*fill * 100, 0)) +
                    QStringLiteral("%");
        column->addWidget(label(unit, sansFont(11), &KvPalette::muted, "tankUnit"));
        auto* usable = new QHBoxLayout;
        usable->setSpacing(4);
        usable->addWidget(label(QStringLiteral("Usable"), sansFont(12), &KvPalette::muted));
        usable->addWidget(label(qs(fmtNum(s.result ? s.result->usableMt() : std::nullopt, 3)),
                                monoFont(12, 500), &KvPalette::ink, "tankUsable"));
        usable->addStretch(1);
        column->addLayout(usable);
        // Without a pace the line is left out altogether, and the days left are added only when
        // they are known.
        if (consumption.mtPerDay) {
            QString pace = qs(fmtNum(consumption.mtPerDay, 3)) + QStringLiteral(" MT/day");
            if (consumption.daysLeft)
                pace += QStringLiteral(" · ") + daysLeftText(*consumption.daysLeft);
            auto* rate = label(pace, sansFont(11), &KvPalette::muted, "tankRate");
            rate->setElide(true);
            rate->setMinimumWidth(0);
            rate->setToolTip(daysLeftTip(consumption));
            column->addWidget(rate);
        }
        if (s.result && s.result->belowDeadStock())
            column->addWidget(label(QStringLiteral("Below dead stock"), sansFont(11, 600),
                                    &KvPalette::bad, "belowDeadStock"));
    }
    // Pushes the last line to the foot of the card, so that it stays there when the neighbour in
    // the row is taller.
    column->addStretch(1);
    // A carried reading shows the date of its dip, since a time alone would seem to belong to the
    // day shown. A dip of that day shows its depth and time.
    if (s.reading && s.carriedForward) {
        auto* pill = new Pill(QStringLiteral("Last dip ") + qs(fmtDate(s.reading->at)), true);
        pill->setObjectName(QStringLiteral("carriedPill"));
        column->addWidget(pill, 0, Qt::AlignLeft);
    } else if (s.reading) {
        column->addWidget(label(qs(fmtInt(static_cast<double>(s.reading->dip))) +
                                    QStringLiteral(" mm · ") + qs(fmtTime(s.reading->at)),
                                monoFont(11, 500), &KvPalette::muted, "tankDip"));
    }
    row->addLayout(column, 1);
    card->content()->addLayout(row);
    return card;
}

// Keeps the table as long as fits() accepts the new stock, and otherwise replaces it. Either way
// it is filled with the current figures before it is returned.
QWidget* StockScreen::stockTable(const PlantStock& stock, const SiteConsumption& consumption) {
    if (!table_ || !table_->fits(stock)) {
        delete table_;
        table_ = new StockTable([this](const std::string& id) { openHistory(id); });
    }
    table_->setStock(stock, consumption);
    return table_;
}

void StockScreen::dropTable() {
    delete table_;
    table_ = nullptr;
}

// Takes the active tanks that have a chart, in the store's order. It is public and does not rely
// on the button being hidden: with no tank or no chart it shows a message and opens nothing. The
// day chosen on this page is not passed on to the round.
void StockScreen::openRound() {
    std::vector<std::string> ids;
    for (const Tank* tank : notifier_.store().activeTanks()) {
        if (tank->chart)
            ids.push_back(tank->id);
    }
    if (ids.empty()) {
        showMessage(this, QStringLiteral("Add a tank with a calibration chart first."));
        return;
    }
    openPage(this, new DipRoundScreen(notifier_, std::move(ids)));
}

// Both the cards and the table's rows come through here.
void StockScreen::openHistory(const std::string& tankId) {
    openPage(this, new HistoryScreen(notifier_, tankId));
}

} // namespace korvane
