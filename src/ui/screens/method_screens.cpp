/*
 * Provides the fixed texts on the calculation method, the terms and the privacy policy, and lays
 * them out as columns of cards. The text functions return plain data; the two pages pass it to
 * cardColumn(), which makes a card per section through textCard(), with a Paragraph for the body.
 * Everything is built once in the page's constructor, with no store and no refresh. Paragraph
 * measures and paints through the same layOut(), and the two must keep sharing it: if they broke
 * lines differently, text would be cut off or leave a gap.
 */
#include "ui/screens/method_screens.h"

#include "data/evaluation.h"
#include "data/trends.h"
#include "engine/number_text.h"
#include "engine/quantity.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Body text of these pages is set looser than the default line spacing, so long explanations stay
// easy to read.
constexpr double kLineHeight = 1.45;
// cardColumn() inserts kCardGap and kIntroGap by hand, as its layout's own spacing is 0;
// kHeadingGap is the spacing inside a card.
constexpr int kCardGap = 10;
constexpr int kIntroGap = 12;
constexpr int kHeadingGap = 6;

// A wrapping paragraph painted with the pages' line height. KvLabel keeps the font's own spacing,
// so this one lays out its lines itself and reports the height that layout needs.
class Paragraph : public KvLabel {
public:
    // The policy set here carries no height-for-width flag. Layouts learn that the height depends
    // on the width from hasHeightForWidth() below, which answers true regardless of the policy.
    Paragraph(const QString& text, KvRole role) : KvLabel(text, role) {
        setWordWrap(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return true; }
    // A narrower paragraph needs more lines and so more height: with a 14 px font and no margins,
    // three lines need 61 px and four need 82.
    int heightForWidth(int width) const override { return laidOutHeight(width); }
    QSize sizeHint() const override { return {kPreferredWidth, laidOutHeight(kPreferredWidth)}; }
    // Width 0 lets a layout make the paragraph narrower than the preferred 480. The height given
    // here is still the one for 480; the height for the real width comes from heightForWidth().
    QSize minimumSizeHint() const override { return {0, laidOutHeight(kPreferredWidth)}; }

protected:
    // Lays the text out again at the width inside the margins, the same width laidOutHeight()
    // measures with, so the number of lines painted matches the height asked for. The base class
    // is not called, as it would paint the text a second time in its own spacing.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color());
        const QRect r = contentsRect();
        QTextLayout layout;
        const int count = layOut(layout, r.width());
        const QFontMetricsF fm(font());
        for (int i = 0; i < count; ++i) {
            // Centre the glyphs in each taller line box, as a CSS-style line height does.
            const double top = i * lineStep() + (lineStep() - fm.height()) / 2.0;
            // draw() adds the line's own y to the point it is given, so that is taken off and
            // `top` alone decides the place. With a step of 20.3 and a font height of 16.3, the
            // first line starts at 2.0 and the second at 22.3.
            layout.lineAt(i).draw(&painter,
                                  QPointF(r.left(), r.top() + top - layout.lineAt(i).y()));
        }
    }

private:
    // Used for the size hints, where no real width is known yet.
    static constexpr int kPreferredWidth = 480;

    // Relies on a font sized in pixels: QFont::pixelSize() answers -1 for one sized in points, and
    // the step would turn negative. For 14 px the step is 14 × 1.45 = 20.3.
    double lineStep() const { return font().pixelSize() * kLineHeight; }

    // Breaks the text into lines for the given width and returns how many there are. The lines get
    // no position here: laidOutHeight() needs just the count, and paintEvent() places each line
    // itself.
    int layOut(QTextLayout& layout, int width) const {
        QString shown = text();
        // QTextLayout treats its text as one paragraph and does not start a new line at '\n'; the
        // line separator character forces the break. The date line of the legal introduction
        // depends on this.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(shown);
        layout.setFont(font());
        QTextOption option;
        // Breaks inside a word if it is wider than the line, so that a long one does not run out
        // of the card.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        while (true) {
            QTextLine line = layout.createLine();
            // createLine() returns an invalid line once the text is used up, which is the way out
            // of the loop.
            if (!line.isValid())
                break;
            // The width decides where this line ends and so where the next createLine() starts; it
            // must be set before the next round. The margins can bring the width down to zero or
            // below, hence the minimum of 1.
            line.setLineWidth(std::max(1, width));
            ++count;
        }
        layout.endLayout();
        return count;
    }

    // Takes the whole width of the widget, margins included: the side margins come off before the
    // lines are broken, and the top and bottom ones are added to the height.
    int laidOutHeight(int width) const {
        QTextLayout layout;
        const int count =
            layOut(layout, width - contentsMargins().left() - contentsMargins().right());
        // Rounded up, since a height cut to whole pixels would clip the last line: 3 × 20.3 = 60.9
        // becomes 61.
        return static_cast<int>(std::ceil(count * lineStep())) + contentsMargins().top() +
               contentsMargins().bottom();
    }
};

// Returns a card without a parent; it gets one when the caller adds it to a layout. The object
// names are the same on each card, so a search by name has to start from one card to find its own
// heading or body.
QWidget* textCard(const TextSection& section) {
    auto* card = new KvCard();
    card->content()->setSpacing(kHeadingGap);
    auto* heading = new KvLabel(section.heading, &KvPalette::ink);
    heading->setObjectName(QStringLiteral("sectionHeading"));
    heading->setFont(sansFont(15, 700));
    heading->setWordWrap(true);
    auto* body = new Paragraph(section.body, &KvPalette::muted);
    body->setObjectName(QStringLiteral("sectionBody"));
    body->setFont(sansFont(14));
    card->addWidget(heading);
    card->addWidget(body);
    return card;
}

// The column of cards both screens share, 10 units apart.
QWidget* cardColumn(const QList<TextSection>& sections, QWidget* lead = nullptr) {
    // The column takes over `lead` and the cards, as adding them to its layout makes it their
    // parent. Without a lead it starts directly with the first card.
    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    // No margins of its own, so the cards line up with whatever else the page's body holds.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (lead) {
        layout->addWidget(lead);
        layout->addSpacing(kIntroGap);
    }
    for (qsizetype i = 0; i < sections.size(); ++i) {
        // Gaps go between cards only: three cards get two gaps, 20 units in all, and none trails
        // the last card.
        if (i > 0)
            layout->addSpacing(kCardGap);
        layout->addWidget(textCard(sections[i]));
    }
    return column;
}

} // namespace

// Most of this is fixed text that does not follow the code by itself: a change to a rounding rule,
// a limit or a formula elsewhere has to be made here too. The default offset, the days of
// consumption and the three measurement errors are the exceptions, filled in from their constants.
QList<TextSection> methodSections() {
    // The default offset is written the way the report footers write it, so both always agree.
    const QString offset = QString::fromStdString(fixedDecimals(kDefaultWcfOffset, 4));
    // Each arg() fills the lowest-numbered place left. In the receipt tolerance text the first
    // call takes %1 and the call with two strings then fills %2 and %3 together, so the arguments
    // must stay in the order of the text. As an example of the quantity rule, 100,000 net litres
    // at 0.9500 g/cm³ with an offset of 0.0010 give 100,000 × 0.9490 ÷ 1000 = 94.900 MT. For days
    // left, 90 MT usable at 30 MT a day, last dipped two days before the day shown, give 3 − 2 =
    // 1.
    return {
        {QStringLiteral("Standard"),
         QStringLiteral("ASTM D1250-80 / API 2540 \u2014 Table 53B (density at 15 \u00B0C) and "
                        "Table 54B (volume correction factor), generalized products, fuel-oil "
                        "range. Values follow the printed ASTM D1250-80 tables.")},
        {QStringLiteral("Temperature"),
         QStringLiteral(
             "The nearest 0.25 \u00B0C table row is used. Readings not on a 0.25 \u00B0C "
             "step get a warning: the Standard does not intend interpolation on "
             "temperature, so read the thermometer to 0.25 \u00B0C.")},
        {QStringLiteral("Density @15 \u00B0C (Table 53B)"),
         QStringLiteral("Linear interpolation on density between the two table columns, on the "
                        "temperature row used, rounded half-up to 0.1 kg/m\u00B3. Shown in "
                        "g/cm\u00B3 to 4 decimals.")},
        {QStringLiteral("VCF (Table 54B)"),
         QStringLiteral("Nearest even density column (an exact half goes to the lower column), no "
                        "interpolation. VCF to 4 decimals.")},
        {QStringLiteral("Quantity"),
         QStringLiteral("Net volume @15 \u00B0C = observed volume \u00D7 VCF, rounded to whole "
                        "litres. WCF = density @15 (g/cm\u00B3) \u2212 WCF offset (default %1, set "
                        "per site). Quantity (MT) = net volume \u00D7 WCF \u00F7 1000, to 3 "
                        "decimals.")
             .arg(offset)},
        {QStringLiteral("Tank volume"),
         QStringLiteral("Observed volume comes from your calibration chart: exact chart rows, the "
                        "fractional (1\u20139 mm) table where supplied, otherwise linear "
                        "interpolation between rows. Dips outside the chart are refused.")},
        {QStringLiteral("Stock"),
         QStringLiteral("Usable stock = total stock \u2212 dead stock (never below zero). A tank "
                        "without a dip on a day keeps its last reading (carried forward).")},
        {QStringLiteral("Limits"),
         QStringLiteral("Observed density 800\u20131075 kg/m\u00B3, temperature \u221218 to 150 "
                        "\u00B0C. Density @15 \u00B0C below 839 kg/m\u00B3 is outside the fuel-oil "
                        "range; above 120 \u00B0C is the extrapolated region of the tables.")},
        {QStringLiteral("Consumption"),
         QStringLiteral("The average fall in mass per day over the last %1 days with readings, "
                        "counting only the falls between consecutive readings that no receipt or "
                        "transfer lies between. A tank's days left are counted as of the day "
                        "shown: the last dip's day + usable stock \u00F7 that rate, less the day "
                        "shown, never below zero; shown when the rate is above zero. The site "
                        "counts only the tanks whose usable stock is known: its rate is the sum "
                        "of their rates, and its days left are their usable stock, each less its "
                        "rate \u00D7 the days since its last dip (never below zero), \u00F7 the "
                        "site's rate; none when no tank's usable stock is known.")
             .arg(kConsumptionDays)},
        {QStringLiteral("Receipt tolerance"),
         QStringLiteral("The quantity is worked out again with the dip \u00B1%1 mm (through the "
                        "chart's litres at that dip), the temperature \u00B1%2 \u00B0C and the "
                        "observed density \u00B1%3 kg/m\u00B3, at the before and the after "
                        "reading alike, and the six changes are combined as the square root of "
                        "the sum of their squares; a difference no larger than that is within "
                        "measurement tolerance.")
             .arg(kDipErrorMm)
             .arg(qs(fmtNum(kTempErrorC, 2)), qs(fmtNum(kDensityErrorKgM3, 1)))},
    };
}

// Plain data in the order title, introduction, sections. The numbers are typed into the headings,
// so a section put in between means renumbering those after it. Section 3 names the "Calculation
// method" screen, which has to match the title MethodScreen gives itself. The effective date is
// not in this text: LegalScreen puts it ahead of the introduction.
LegalDocument termsOfUse() {
    return {
        QStringLiteral("Terms of use"),
        QStringLiteral(
            "These terms apply to your use of Korvane Pro, a desktop program from Tolvey "
            "Labs for keeping fuel-oil stock. By using the program you accept them."),
        {
            {QStringLiteral("1. The service"),
             QStringLiteral("Korvane Pro records tank dips, receipts and transfers, converts "
                            "observed volumes and densities to quantities at 15 \u00B0C and "
                            "prepares reports. It runs entirely on your computer and needs no "
                            "account and no connection to the internet.")},
            {QStringLiteral("2. Your responsibility"),
             QStringLiteral("You are responsible for the readings you enter, for the calibration "
                            "charts and settings you use, and for checking every figure before "
                            "you sign, share or rely on it. The program is an aid to your own "
                            "work; it does not replace an approved measurement, a surveyor or "
                            "your company's procedures.")},
            {QStringLiteral("3. Method"),
             QStringLiteral("Figures follow ASTM D1250-80 / API 2540, Tables 53B and 54B, for "
                            "generalized products in the fuel-oil range, as described on the "
                            "Calculation method screen. Readings outside the range of those "
                            "tables are refused, and figures in their edge regions carry a "
                            "warning; check those with particular care.")},
            {QStringLiteral("4. No warranty"),
             QStringLiteral("The program is provided as it is, without any warranty that it is "
                            "free of errors or fit for a particular purpose. To the extent the "
                            "law allows, Tolvey Labs is not liable for any loss arising from its "
                            "use, including losses from figures that were not checked.")},
            {QStringLiteral("5. Your data"),
             QStringLiteral("Everything you enter stays on your computer and belongs to you. "
                            "Keeping backups of it is your responsibility; the program reminds you "
                            "when a backup is due. See the privacy policy for details.")},
            {QStringLiteral("6. Changes to these terms"),
             QStringLiteral("A later version of the program may come with revised terms, shown "
                            "here with a new effective date. Using that version means you accept "
                            "the revised terms.")},
            {QStringLiteral("7. Contact"),
             QStringLiteral("Questions about these terms can be sent to Tolvey Labs, the maker of "
                            "Korvane Pro.")},
        },
    };
}

// These sentences describe how the program behaves, so a change to what it stores, where it stores
// it or whether it connects to anything must be reflected here. The last section promises a new
// date with such a change; that date is kLegalEffectiveDate, which the terms of use share, so
// moving it moves both.
LegalDocument privacyPolicy() {
    return {
        QStringLiteral("Privacy policy"),
        QStringLiteral("Korvane Pro works offline. This policy explains what the program keeps, "
                       "where it keeps it, and what never leaves your computer."),
        {
            {QStringLiteral("Information the app stores"),
             QStringLiteral("The program stores what you enter: company and site names, plants "
                            "and tanks, calibration charts, dips, receipts, transfers and your "
                            "settings. Every record stays on your computer, in the program's "
                            "per-user store for your account; nothing is sent anywhere.")},
            {QStringLiteral("No account, no tracking, no ads"),
             QStringLiteral("There is no sign-in and no account. The program collects no usage "
                            "statistics, sends no crash reports or telemetry, shows no "
                            "advertising, and makes no network connections.")},
            {QStringLiteral("Backups and sharing"),
             QStringLiteral("Backup files and report files are written only where you choose to "
                            "save them. What happens to them afterwards, whether you copy, email "
                            "or print them, is up to you; the program does not share them.")},
            {QStringLiteral("Deleting your data"),
             QStringLiteral("You can delete records inside the program. To remove everything, "
                            "uninstall the program and delete its per-user data folder, together "
                            "with any backup and report files you saved.")},
            {QStringLiteral("Changes to this policy"),
             QStringLiteral("If a later version of the program changes what it stores, this "
                            "policy is updated with a new effective date.")},
        },
    };
}

MethodScreen::MethodScreen(QWidget* parent)
    : Page(QStringLiteral("Calculation method"), QStringLiteral("About"), parent) {
    setObjectName(QStringLiteral("methodScreen"));
    setBackButton();
    // No lead paragraph here, so the column begins with the first section's card.
    addToBody(cardColumn(methodSections()));
}

// Both legal documents use this page and its object name; the title in the header is what tells
// them apart.
LegalScreen::LegalScreen(const QString& title, const QString& intro,
                         const QList<TextSection>& sections, QWidget* parent)
    : Page(title, QStringLiteral("About"), parent) {
    setObjectName(QStringLiteral("legalScreen"));
    setBackButton();
    // The date and the introduction are one paragraph; the '\n' between them puts the date on a
    // line of its own.
    auto* lead = new Paragraph(QStringLiteral("Effective date: ") +
                                   QLatin1String(kLegalEffectiveDate) + QLatin1Char('\n') + intro,
                               &KvPalette::muted);
    lead->setObjectName(QStringLiteral("legalIntro"));
    lead->setFont(sansFont(14));
    addToBody(cardColumn(sections, lead));
}

// Only unpacks the document. It is needed just for the length of the call, as nothing here keeps a
// reference to it.
LegalScreen::LegalScreen(const LegalDocument& document, QWidget* parent)
    : LegalScreen(document.title, document.intro, document.sections, parent) {}

} // namespace korvane
