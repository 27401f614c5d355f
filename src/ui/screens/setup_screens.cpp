/*
 * Holds the first and last pages of the guided setup and the step bar drawn on them.
 * SetupPlantScreen gathers company, site, address, unit and offset, saves them on next(), and then
 * pushes the tank page, or the ready page if a tank already exists. SetupReadyScreen shows a
 * summary read from the store. Skipping and finishing both go through endSetup(), which stores the
 * setupDone flag and only after a successful save clears the pages above the first one in the
 * stack.
 */
#include "ui/screens/setup_screens.h"

#include "data/format.h"
#include "data/store.h"
#include "engine/number_text.h"
#include "engine/quantity.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/tank_editor.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/store_change.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane {
namespace {

// A filled hero-coloured shape with one gold glyph: the square of step 1, the round badge of
// step 3.
class GlyphBadge : public QWidget {
public:
    // `glyph` is text drawn with the icon font, such as "check", and `size` is the side of the
    // fixed square in which the shape and the glyph are centred.
    GlyphBadge(const QString& glyph, int glyphSize, int size, bool round)
        : glyph_(glyph), glyphSize_(glyphSize), round_(round) {
        setFixedSize(size, size);
    }

protected:
    // The colours are fetched during each paint and not stored, so a repaint after a theme change
    // picks up the new palette.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv().heroBg);
        if (round_)
            painter.drawEllipse(rect());
        else
            painter.drawRoundedRect(rect(), 14, 14);
        painter.setFont(iconFont(glyphSize_));
        // The pen was switched off so that the shape gets no outline. drawText() draws with the
        // pen, so without setting it again the glyph would not appear.
        painter.setPen(kvGold());
        painter.drawText(rect(), Qt::AlignCenter, glyph_);
    }

private:
    QString glyph_;
    int glyphSize_;
    bool round_;
};

// Makes a wrapping label without a parent. The layout or card it is added to takes it over, so a
// caller must not drop the result.
KvLabel* textLine(const QString& text, QFont font, KvRole role = &KvPalette::ink) {
    auto* label = new KvLabel(text, role);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

// The bar below a setup page: the main button over a text button.
QWidget* actionColumn(KvButton* main, KvButton* secondary) {
    auto* bar = new QWidget;
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(main);
    column->addWidget(secondary, 0, Qt::AlignHCenter);
    return bar;
}

// Destinations handed to endSetup(): skipping lands on the first of these, finishing the last step
// on the second.
constexpr int kCalculatorTab = 0;
constexpr int kStockTab = 1;

// Marks the setup done and lands on a home destination: the root then shows the home, and the
// setup pages pushed above the first page of `page`'s stack go. A refused save is told and
// leaves the setup where it is, to be ended again; false then.
bool endSetup(QWidget* page, StoreNotifier& notifier, int homeTab) {
    // Chosen before the save, so the destination is already in place when setupDone changes. It is
    // not put back if the save is refused.
    HomeTab::instance().setIndex(homeTab);
    const bool written = storeChanged(page, [&notifier] {
        notifier.store().updateSettings([](AppSettings& s) { s.setupDone = true; });
    });
    if (!written)
        return false;
    // A page that is in no stack has nothing to pop; the setup still counts as ended, because the
    // flag has been written.
    if (PageStack* stack = stackOf(page))
        stack->popToFirst();
    return true;
}

} // namespace

// `step` counts from 1 to 3, matching the "Step 1 of 3" captions; paintEvent() compares it with a
// loop that also starts at 1.
StepBar::StepBar(int step, QWidget* parent) : QWidget(parent), step_(step) {
    setObjectName(QStringLiteral("stepBar"));
    setFixedHeight(6);
}

void StepBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr int kGap = 6;
    // Two gaps separate three bars. At a width of 312 that leaves (312 - 12) / 3 = 100 for each,
    // with bars starting at 0, 106 and 212 and the last ending exactly at 312. The division is
    // done in double so that no pixels are lost to rounding.
    const double barWidth = (width() - 2.0 * kGap) / 3.0;
    for (int i = 1; i <= 3; ++i) {
        const KvPalette& p = kv();
        // Steps already done, the present step and those to come each have their own colour. For
        // step 2 the first bar is ink, the second accent and the third line.
        painter.setBrush(i < step_ ? p.ink : i == step_ ? p.accent : p.line);
        painter.drawRoundedRect(QRectF((i - 1) * (barWidth + kGap), 0, barWidth, 6), 3, 3);
    }
}

// Builds the form and fills it from the active site when there is one, so the page serves a first
// setup as well as a return to it. Nothing typed here reaches the store before next().
SetupPlantScreen::SetupPlantScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Welcome to Korvane Pro"), {}, parent), notifier_(notifier),
      unit_(notifier.store().settings().densityUnit) {
    setObjectName(QStringLiteral("setupPlantScreen"));
    header()->hide();

    auto* heading = new QWidget;
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 12, 0, 0);
    headingRow->setSpacing(12);
    headingRow->addWidget(new GlyphBadge(QStringLiteral("propane_tank"), 28, 52, false));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new SectionLabel(QStringLiteral("Step 1 of 3"), &KvPalette::accentInk));
    titles->addWidget(textLine(QStringLiteral("Welcome to Korvane Pro"), sansFont(22, 700)));
    headingRow->addLayout(titles, 1);
    // Opened from a home page, the step can also be left without a change.
    back_ = new BackSquare;
    // Hidden at first because the constructor can't know where the page will sit in a stack;
    // showEvent() decides.
    back_->hide();
    headingRow->addWidget(back_, 0, Qt::AlignTop);
    addToBody(heading);
    addToBody(new StepBar(1));
    auto* intro = textLine(QStringLiteral("Three quick steps: your company and site, your first "
                                          "tank with its chart, then you are ready to take dips."),
                           sansFont(14), &KvPalette::muted);
    addToBody(intro);

    auto* card = new KvCard;
    card->content()->setSpacing(14);
    company_ = new LabeledTextField(QStringLiteral("Company / organization"),
                                    QStringLiteral("e.g. ABC Energy Ltd"),
                                    QStringLiteral("Printed at the top of every report"));
    company_->setFieldName(QStringLiteral("companyField"));
    // Runs refresh() when the company text changes, which switches the Next button on or off as
    // the user types.
    company_->setOnChanged([this](const QString&) { refresh(); });
    site_ = new LabeledTextField(QStringLiteral("Site (optional)"),
                                 QStringLiteral("e.g. Main depot, Unit-2, MV Rupsha"),
                                 QStringLiteral("Where the tanks are. Blank = company name"));
    site_->setFieldName(QStringLiteral("siteField"));
    address_ = new LabeledTextField(QStringLiteral("Address (optional)"),
                                    QStringLiteral("e.g. Dhaka, Bangladesh"));
    address_->setFieldName(QStringLiteral("addressField"));
    card->addWidget(company_);
    card->addWidget(site_);
    card->addWidget(address_);

    auto* unitRow = new QHBoxLayout;
    unitRow->addWidget(textLine(QStringLiteral("Density unit"), sansFont(14, 500)), 1);
    unitChoice_ = new SegmentedChoice({QStringLiteral("kg/m³"), QStringLiteral("g/cm³")});
    unitChoice_->setObjectName(QStringLiteral("unitChoice"));
    unitChoice_->segment(0)->setObjectName(QStringLiteral("unitKgM3"));
    unitChoice_->segment(1)->setObjectName(QStringLiteral("unitGCm3"));
    unitChoice_->setCurrent(unit_ == DensityUnit::gCm3 ? 1 : 0);
    // The choice is only remembered in unit_. It becomes the app's setting when next() saves it,
    // so leaving by Skip keeps the old unit.
    unitChoice_->setOnChanged(
        [this](int index) { unit_ = index == 1 ? DensityUnit::gCm3 : DensityUnit::kgM3; });
    unitRow->addWidget(unitChoice_);
    card->content()->addLayout(unitRow);

    auto* offsetRow = new QHBoxLayout;
    offsetRow->setSpacing(10);
    auto* offsetText = new QVBoxLayout;
    offsetText->setSpacing(2);
    offsetText->addWidget(textLine(QStringLiteral("WCF offset"), sansFont(14, 500)));
    // The default is written as the method page and the report footers write it.
    const QString defaultOffset = qs(fixedDecimals(kDefaultWcfOffset, 4));
    offsetText->addWidget(textLine(QStringLiteral("Keep ") + defaultOffset +
                                       QStringLiteral(" unless your supplier uses another value"),
                                   sansFont(12), &KvPalette::muted));
    offsetRow->addLayout(offsetText, 1);
    wcfOffset_ = new QLineEdit(defaultOffset);
    wcfOffset_->setObjectName(QStringLiteral("wcfOffsetField"));
    wcfOffset_->setAccessibleName(QStringLiteral("WCF offset"));
    wcfOffset_->setFixedWidth(110);
    wcfOffset_->setAlignment(Qt::AlignCenter);
    wcfOffset_->setFont(monoFont(16));
    // This restricts the form of the input. Text that still can't be read as a number is dealt
    // with in next(), which falls back to the default offset.
    wcfOffset_->setValidator(new NumberInputFormatter(4, false, wcfOffset_));
    wcfOffset_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    offsetRow->addWidget(wcfOffset_, 0, Qt::AlignBottom);
    card->content()->addLayout(offsetRow);
    addToBody(card);

    // Replaces the blank fields and the default offset with the stored ones. The offset is written
    // with the same four decimals as the default.
    if (const Plant* plant = notifier_.store().activePlant()) {
        company_->setText(qs(plant->name));
        site_->setText(qs(plant->site));
        address_->setText(qs(plant->address));
        wcfOffset_->setText(qs(fixedDecimals(plant->wcfOffset, 4)));
    }

    // Created without a caption, because refresh() picks the wording from the number of tanks.
    next_ = new KvButton(KvButton::Kind::Primary, {});
    next_->setObjectName(QStringLiteral("nextButton"));
    next_->setTrailingIcon(QStringLiteral("arrow_forward"));
    connect(next_, &QPushButton::clicked, this, &SetupPlantScreen::next);
    auto* skip =
        new KvButton(KvButton::Kind::Text, QStringLiteral("Skip — use the calculator only"));
    skip->setObjectName(QStringLiteral("skipButton"));
    connect(skip, &QPushButton::clicked, this, &SetupPlantScreen::skip);
    setActionBar(actionColumn(next_, skip));
    setMainAction(next_);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // Has to come after next_ and company_ exist, since refresh() uses both; it gives the button
    // its first caption and enabled state.
    refresh();
}

// Offers the back button only when another page lies below this one. At index 0 the page is the
// first of its stack and there is nothing to go back to. This is worked out again on each show, as
// the page may have been placed in a stack since it was built.
void SetupPlantScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    const PageStack* stack = stackOf(this);
    back_->setVisible(stack && stack->indexOf(this) > 0);
}

// Updates only the Next button and leaves the fields alone, so a store change from elsewhere does
// not overwrite what the user has typed. A company name made of spaces trims to nothing and keeps
// the button disabled.
void SetupPlantScreen::refresh() {
    next_->setText(notifier_.store().activeTanks().empty()
                       ? QStringLiteral("Next: add your first tank")
                       : QStringLiteral("Next"));
    next_->setEnabled(!company_->text().trimmed().isEmpty());
}

// Saves the form and moves on to the next step. The company name is tested again here, so the
// function does not depend on the button having been disabled.
void SetupPlantScreen::next() {
    const QString company = company_->text().trimmed();
    if (company.isEmpty())
        return;
    AppStore& store = notifier_.store();
    Plant plant;
    // An existing site is copied first, which keeps its id, receipt title and other fields that
    // this form doesn't show. Only a new site gets a fresh id and the default title.
    if (const Plant* active = store.activePlant()) {
        plant = *active;
    } else {
        plant.id = newId();
        plant.wcfOffset = kDefaultWcfOffset;
        plant.receiptTitle = std::string(kDefaultReceiptTitle);
    }
    plant.name = company.toStdString();
    plant.site = site_->text().trimmed().toStdString();
    plant.address = address_->text().trimmed().toStdString();
    // Text that parseNum() can't read becomes the default offset, not the one stored before. With
    // a stored 0.0012 and an unreadable field, the site goes back to kDefaultWcfOffset.
    plant.wcfOffset = parseNum(wcfOffset_->text().toStdString()).value_or(kDefaultWcfOffset);
    const DensityUnit unit = unit_;
    // Site and unit are written inside one storeChanged() call, so a single result covers both. If
    // it is false the page stays open with the user's input.
    if (!storeChanged(this, [&] {
            store.savePlant(plant);
            store.updateSettings([unit](AppSettings& s) { s.densityUnit = unit; });
        }))
        return;
    PageStack* stack = stackOf(this);
    if (!stack)
        return;
    // Read after the save, so the list belongs to the site just stored. The pointers refer to the
    // store's own tanks; the ready page takes its tank by value and so keeps no pointer into the
    // store.
    const std::vector<const Tank*> tanks = store.activeTanks();
    // Someone who already has a tank goes straight to step 3 and sees the first active one there;
    // otherwise step 2 comes next.
    if (!tanks.empty())
        stack->push(new SetupReadyScreen(notifier_, *tanks.front()));
    else
        stack->push(new AddTankScreen(notifier_, std::nullopt, true));
}

// Discards whatever is in the form: endSetup() writes the setupDone flag and nothing else.
void SetupPlantScreen::skip() {
    endSetup(this, notifier_, kCalculatorTab);
}

// Takes its own copy of the tank. refresh() renews that copy by id, so the page can go on showing
// it whatever happens to the caller's object.
SetupReadyScreen::SetupReadyScreen(StoreNotifier& notifier, Tank tank, QWidget* parent)
    : Page(QStringLiteral("You're ready"), {}, parent), notifier_(notifier), tank_(std::move(tank)),
      summary_(new KvCard) {
    setObjectName(QStringLiteral("setupReadyScreen"));
    header()->hide();
    auto* step = new QWidget;
    auto* stepColumn = new QVBoxLayout(step);
    stepColumn->setContentsMargins(0, 12, 0, 0);
    stepColumn->setSpacing(8);
    stepColumn->addWidget(new SectionLabel(QStringLiteral("Step 3 of 3"), &KvPalette::accentInk));
    stepColumn->addWidget(new StepBar(3));
    addToBody(step);
    addToBody(new GlyphBadge(QStringLiteral("check"), 30, 56, true));
    auto* title = textLine(QStringLiteral("You're ready"), sansFont(26, 700));
    title->setObjectName(QStringLiteral("readyTitle"));
    addToBody(title);
    addToBody(textLine(QStringLiteral("Your company, site and first tank are saved. Take the first "
                                      "dip to see your stock."),
                       sansFont(14), &KvPalette::muted));
    summary_->setObjectName(QStringLiteral("setupSummary"));
    summary_->content()->setSpacing(10);
    addToBody(summary_);

    auto* firstDip = new KvButton(KvButton::Kind::Primary, QStringLiteral("Take the first dip"));
    firstDip->setObjectName(QStringLiteral("firstDipButton"));
    firstDip->setLeadingIcon(QStringLiteral("add"));
    connect(firstDip, &QPushButton::clicked, this, [this] { finish(true); });
    auto* later = new KvButton(KvButton::Kind::Text, QStringLiteral("Later — go to the app"));
    later->setObjectName(QStringLiteral("laterButton"));
    connect(later, &QPushButton::clicked, this, [this] { finish(false); });
    setActionBar(actionColumn(firstDip, later));
    setMainAction(firstDip);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    refresh();
}

// Empties the summary card and fills it again from the store. It runs once from the constructor
// and again after store changes.
void SetupReadyScreen::refresh() {
    const AppStore& store = notifier_.store();
    // If the id is no longer found, the last known copy is kept, so the page still has a tank to
    // describe.
    if (const Tank* stored = store.tankById(tank_.id))
        tank_ = *stored;
    QLayout* rows = summary_->content();
    // takeAt() hands the layout item over to the caller, and deleting an item does not delete its
    // widget, so both are deleted here. The loop ends when takeAt(0) returns null on the empty
    // layout.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Adds one caption and value to the card, with a rule before all but the first entry. It
    // returns the entry's layout so that more lines can be put under the value, as is done for the
    // tank.
    const auto entry = [&](const QString& caption, const QString& value, const char* name) {
        if (rows->count() > 0)
            summary_->addWidget(new Rule);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        layout->addWidget(textLine(caption, sansFont(12), &KvPalette::muted));
        auto* valueLabel = textLine(value, sansFont(16, 600));
        valueLabel->setObjectName(QString::fromLatin1(name));
        layout->addWidget(valueLabel);
        summary_->addWidget(column);
        return layout;
    };
    const Plant* plant = store.activePlant();
    entry(QStringLiteral("Company / organization"), plant ? qs(plant->name) : noValue(),
          "summaryCompany");
    // The site is optional, so a blank one gets no entry at all, whereas a missing company is
    // shown with the noValue() text.
    if (plant && !plant->site.empty())
        entry(QStringLiteral("Site"), qs(plant->site), "summarySite");
    QVBoxLayout* tankEntry = entry(QStringLiteral("Tank"), qs(tank_.name), "summaryTank");
    auto* figures = textLine(tankFigures(tank_), monoFont(12, 500), &KvPalette::muted);
    figures->setObjectName(QStringLiteral("summaryTankFigures"));
    tankEntry->addWidget(figures);
    // This line appears only for a tank with a chart, and the number is its count of points: 120
    // points read "Chart checked · 120 rows".
    if (tank_.chart) {
        auto* chart =
            textLine(QStringLiteral("Chart checked · %1 rows").arg(tank_.chart->points.size()),
                     sansFont(12), &KvPalette::good);
        chart->setObjectName(QStringLiteral("summaryChart"));
        tankEntry->addWidget(chart);
    }
}

// Ends the setup and, if asked, arranges for the first dip round. endSetup() stands first in the
// condition so that it runs for both buttons; if its save is refused, no round is left pending.
void SetupReadyScreen::finish(bool openRound) {
    if (!endSetup(this, notifier_, kStockTab) || !openRound || !tank_.chart)
        return;
    // The round for the tank just made opens over the Stock destination as soon as the wide
    // home shows (the narrow home does not open it). Without a chart there is nothing to dip.
    StoreNotifier* notifier = &notifier_;
    // The callback runs later, when this setup page may be gone. It therefore captures the
    // notifier's address and a copy of the tank id, and not `this`. The notifier must outlive the
    // pending page.
    DesktopPendingPage::instance().set([notifier, id = tank_.id]() -> QWidget* {
        return new DipRoundScreen(*notifier, std::vector<std::string>{id});
    });
}

} // namespace korvane
