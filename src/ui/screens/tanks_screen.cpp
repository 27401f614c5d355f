/*
 * Lists the active plant's tanks as tappable rows and leads from there to the tank editor and the
 * chart template. The constructor builds the fixed parts once: header button, count, list card,
 * empty card and template card. refresh() fills in what depends on the store, first from the
 * constructor and then through Page::refreshWhenShown when StoreNotifier reports a change. Rows
 * are thrown away and made anew each time, so they keep a tank's id for the tap and not a pointer
 * to the tank.
 */
#include "ui/screens/tanks_screen.h"

#include "data/format.h"
#include "data/store.h"
#include "ui/screens/chart_template.h"
#include "ui/screens/tank_editor.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/tappable_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {

namespace {

// One tank in the list: name, figures and chart state over a chevron; a tap anywhere on it runs
// its action.
class TankRow : public TappableRow {
public:
    TankRow(const Tank& tank, std::function<void()> onTap) : TappableRow(std::move(onTap)) {
        setObjectName(QStringLiteral("tankRow"));

        auto* name = new KvLabel(qs(tank.name), &KvPalette::ink, this);
        name->setObjectName(QStringLiteral("tankName"));
        name->setFont(sansFont(16, 600));
        name->setElide(true);
        // Ignored keeps the name's own width out of the row's size, so a long name is elided to
        // the space left and does not push the chevron out.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

        auto* figures = new KvLabel(tankFigures(tank), &KvPalette::muted, this);
        figures->setObjectName(QStringLiteral("tankFigures"));
        figures->setFont(monoFont(12, 500));

        auto* chartLine = new QHBoxLayout;
        chartLine->setContentsMargins(0, 0, 0, 0);
        chartLine->setSpacing(4);
        // Starts in the no-chart colour; only the branch that finds points switches the role.
        auto* chart = new KvLabel({}, &KvPalette::bad, this);
        chart->setObjectName(QStringLiteral("tankChart"));
        chart->setFont(sansFont(12));
        // A chart without points counts as no chart, which also keeps front() and back() below
        // from being called on an empty list.
        if (tank.chart && !tank.chart->points.empty()) {
            const ChartData& c = *tank.chart;
            auto* check = new KvLabel(QStringLiteral("check"), &KvPalette::good, this);
            check->setFont(iconFont(14));
            check->setFixedSize(14, 14);
            chartLine->addWidget(check);
            chart->setRole(&KvPalette::good);
            // The range is the dips of the first and last point, not a computed minimum and
            // maximum, so it reads lowest to highest only if the points are stored in that order.
            // Ten points from dip 0 to dip 900 give "Chart · 10 rows · 0–900 mm".
            chart->setText(QStringLiteral("Chart \u00B7 ") + QString::number(c.points.size()) +
                           QStringLiteral(" rows \u00B7 ") + qs(fmtNum(c.points.front().dip, 0)) +
                           QStringLiteral("\u2013") + qs(fmtNum(c.points.back().dip, 0)) +
                           QStringLiteral(" mm"));
        } else {
            chart->setText(QStringLiteral("No chart \u2014 add one"));
        }
        chartLine->addWidget(chart, 1);

        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        column->addWidget(name);
        column->addWidget(figures);
        column->addLayout(chartLine);

        auto* chevron = new KvLabel(QStringLiteral("chevron_right"), &KvPalette::muted, this);
        chevron->setFont(iconFont(24));
        chevron->setFixedSize(24, 24);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(8);
        row->addLayout(column, 1);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }
};

} // namespace

TanksScreen::TanksScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Tanks & charts"), {}, parent), notifier_(notifier),
      addButton_(new KvButton(KvButton::Kind::Primary, QStringLiteral("Add"))),
      count_(new SectionLabel({})), list_(new KvCard(0)), empty_(new KvCard),
      templateCard_(new KvCard) {
    setObjectName(QStringLiteral("tanksScreen"));
    setBackButton(false);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addButton_->setLeadingIcon(QStringLiteral("add"));
    addButton_->setAutoDefault(false);
    // A header control: as tall as the back square, not as the page's main buttons.
    addButton_->setCompact();
    connect(addButton_, &QPushButton::clicked, this, [this] { addTank(this); });
    header()->setTrailing(addButton_);

    count_->setObjectName(QStringLiteral("tankCount"));
    addToBody(count_);
    // The list (or the empty card) and the template card sit closer together than the body's
    // sections.
    auto* cards = new QWidget;
    auto* cardColumn = new QVBoxLayout(cards);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(10);
    list_->setObjectName(QStringLiteral("tankList"));
    list_->content()->setSpacing(0);
    cardColumn->addWidget(list_);
    empty_->setObjectName(QStringLiteral("emptyCard"));
    auto* emptyText = new KvLabel(QStringLiteral("No tanks yet. Choose Add to enter a tank and "
                                                 "upload its calibration chart."),
                                  &KvPalette::muted);
    emptyText->setObjectName(QStringLiteral("emptyText"));
    emptyText->setFont(sansFont(14));
    emptyText->setWordWrap(true);
    empty_->addWidget(emptyText);
    cardColumn->addWidget(empty_);

    templateCard_->setObjectName(QStringLiteral("templateCard"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* icon = new KvLabel(QStringLiteral("description"), &KvPalette::accentInk);
    icon->setFont(iconFont(24));
    icon->setFixedSize(24, 24);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new KvLabel(QStringLiteral("Chart template"));
    title->setFont(sansFont(14, 600));
    auto* subtitle = new KvLabel(
        QStringLiteral("CSV layout to fill in Excel, then upload in Add tank"), &KvPalette::muted);
    subtitle->setFont(sansFont(12));
    subtitle->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    templateCard_->content()->addLayout(row);
    templateCard_->setOnTap([this] { openChartTemplate(this, false); });
    cardColumn->addWidget(templateCard_);
    addToBody(cards);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // The signal reports only later changes, so the first fill is done here, once every widget
    // that refresh() touches exists.
    refresh();
}

void TanksScreen::refresh() {
    const AppStore& store = notifier_.store();
    // Null when no plant is active: the header then falls back to the product name and Add is
    // disabled.
    const Plant* plant = store.activePlant();
    header()->setEyebrow(plant ? qs(plant->headerLabel()) : QStringLiteral("Korvane Pro"));
    addButton_->setEnabled(plant != nullptr);

    // The pointers are used only within this call; nothing made below holds on to them.
    const std::vector<const Tank*> tanks = store.activeTanks();
    // Section labels show in capitals; the control only upper-cases the text it was made with.
    count_->setText((QString::number(tanks.size()) +
                     (tanks.size() == 1 ? QStringLiteral(" tank") : QStringLiteral(" tanks")))
                        .toUpper());

    QVBoxLayout* rows = list_->content();
    // takeAt() hands over the layout item but leaves its widget alive as a child of the card, so
    // both are deleted, the widget first because it is reached through the item.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < tanks.size(); ++i) {
        // A rule goes before each row but the first: three tanks give five items, with two rules
        // between the rows.
        if (i > 0)
            rows->addWidget(new Rule);
        // The id is copied into the action and looked up again on tap. If the tank is gone from
        // the store by then, the tap does nothing; otherwise the editor gets the tank as it is at
        // that moment.
        rows->addWidget(new TankRow(*tanks[i], [this, id = tanks[i]->id] {
            if (const Tank* tank = notifier_.store().tankById(id))
                openPage(this, new AddTankScreen(notifier_, *tank, false));
        }));
    }
    // Shown now rather than from the event loop, so that the list is whole when it is painted
    // next.
    for (int i = 0; i < rows->count(); ++i) {
        if (QWidget* row = rows->itemAt(i)->widget())
            row->show();
    }
    list_->setVisible(!tanks.empty());
    empty_->setVisible(tanks.empty());
    // Rows made now come last on Tab; the template card below the list follows them.
    for (int i = rows->count() - 1; i >= 0; --i) {
        // Searching from the end finds the last row that takes focus, and the template card is
        // moved to follow it in the Tab chain. With no tanks the chain is left alone.
        if (QWidget* row = rows->itemAt(i)->widget(); row && row->focusPolicy() != Qt::NoFocus) {
            setTabOrder(row, templateCard_);
            break;
        }
    }
}

// An empty optional makes the editor start a new tank; the row action passes an existing one
// instead.
void TanksScreen::addTank(QWidget* context) {
    openPage(context, new AddTankScreen(notifier_, std::nullopt, false));
}

} // namespace korvane
