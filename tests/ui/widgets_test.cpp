/*
 * Exercises the shared Qt controls, pages, notices and dialogs through their public calls and
 * simulated keys and clicks, then reads back text, geometry, palette colours or painted pixels.
 * Top-level widgets live on the test's stack and own the children added to them. Colour checks
 * compare with kv(), the palette of the current brightness, which outlives a single test, so a
 * test that switches it has to put Light back. Number input is checked first as a plain filter and
 * then by typing into a field. Confirmation answers can be queued beforehand, so that a caller
 * gets its answer without a dialog opening.
 */
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/page.h"
#include "ui/widgets/store_change.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace korvane {
namespace {

// Restores the light palette after a test that switched brightness.
struct BrightnessGuard {
    // Sets Light outright instead of remembering the earlier value. As a destructor it also runs
    // when a failed ASSERT returns early, so a later test that reads kv() still starts from the
    // light colours.
    ~BrightnessGuard() { setCurrentBrightness(Brightness::Light); }
};

// One row for the filter: the settings of a field, the text proposed and the text that should come
// back. An empty optional means refusal, which differs from an accepted empty string: with no
// decimals "," gives "" while "1.5" gives nothing.
struct FilterCase {
    int decimals;
    bool allowNegative;
    // The whole text the field would hold after the edit, not the key that was pressed.
    const char* proposed;
    std::optional<const char*> taken; // nothing: the edit is refused
};

// The Unicode minus sign, a different character from the ASCII hyphen-minus that the filter
// returns.
const QString kMinus = QString(QChar(0x2212));

// Calls the static filter without a widget. With no decimals, commas are taken out and put back by
// position: "1,2345" is read as 12345 and returned as "12,345", and leading zeros survive, so
// "0012" gives "0,012". The limit of nine counts digits before the point, so sign, commas and
// decimals don't use it up: "-123,456,789" and "123456789.25" both fit.
TEST(NumberInputFormatter, TakesOrRefusesEachProposedText) {
    const FilterCase cases[] = {
        {2, false, "", ""},
        {2, false, "12.34", "12.34"},
        {2, false, "12.345", std::nullopt}, // a third decimal digit
        {2, false, "1.2.", std::nullopt},   // a second point
        {2, false, "12a", std::nullopt},
        {2, false, "1,234", std::nullopt}, // commas never in decimal fields
        {2, false, "-1", std::nullopt},    // unsigned
        {2, true, "-", "-"},               // a lone sign while typing
        {2, true, "-.5", "-.5"},
        {2, true, "--1", std::nullopt},
        {2, true, "1-", std::nullopt},
        {2, false, ".", "."},
        {2, false, " 1", std::nullopt},
        {3, false, "1234567.125", "1234567.125"}, // never grouped while typing
        {0, false, "1234567", "1,234,567"},
        {0, false, "1,2345", "12,345"}, // regrouped
        {0, false, "123", "123"},
        {0, false, "1.5", std::nullopt},
        {0, false, "-5", std::nullopt},
        {0, true, "-1234", "-1,234"},
        {0, true, "-", "-"},
        {0, false, ",", ""}, // only commas: nothing left, which is the empty text
        {0, false, "0012", "0,012"},
        // Nine digits before the point at most.
        {0, false, "123456789", "123,456,789"},
        {0, false, "1234567890", std::nullopt},
        {0, false, "1,234,567,890", std::nullopt},
        {0, true, "-123456789", "-123,456,789"},
        {0, true, "-1234567890", std::nullopt},
        {2, false, "123456789.25", "123456789.25"},
        {2, false, "1234567890", std::nullopt},
        {2, true, "-1234567890.5", std::nullopt},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.decimals << " " << c.allowNegative << " '" << c.proposed << "'");
        const std::optional<QString> taken = NumberInputFormatter::filter(
            QString::fromUtf8(c.proposed), c.decimals, c.allowNegative);
        // Has to be an ASSERT: it leaves the test when one side has a text and the other has not,
        // so the comparison below never reads an empty optional.
        ASSERT_EQ(taken.has_value(), c.taken.has_value());
        if (taken) {
            EXPECT_EQ(*taken, QString::fromUtf8(*c.taken));
        }
    }
    // U+2212 becomes the hyphen-minus in both kinds of field.
    EXPECT_EQ(NumberInputFormatter::filter(kMinus + "5", 0, true), QStringLiteral("-5"));
    EXPECT_EQ(NumberInputFormatter::filter(kMinus + "2.5", 1, true), QStringLiteral("-2.5"));
    // The converted sign gets no special treatment: an unsigned field refuses it just as it
    // refuses "-5".
    EXPECT_EQ(NumberInputFormatter::filter(kMinus + "5", 0, false), std::nullopt);
}

// Types `text` key by key; QTest::keyClicks takes only ASCII, so other characters (the U+2212
// sign) are sent as key events carrying their text.
void typeText(QWidget* widget, const QString& text) {
    // One event per character, so the field judges each key against the text it has accepted so
    // far, as it would for a user.
    for (QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(widget, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// One row of typing: the settings of a field, the keys sent and the text left in it afterwards.
struct TypingCase {
    int decimals;
    bool allowNegative;
    QString typed;
    QString shown;
};

// A refused key is dropped and typing goes on with the next one. For "12.345" with two decimals
// the 5 is refused and "12.34" stays; for "12.5" without decimals only the point is lost, which
// leaves "125". With one decimal, "12345678901.5" loses its tenth and eleventh digits, yet the
// point and the 5 are still taken, giving "123456789.5".
TEST(NumberField, TypingShowsWhatTheFilterTakes) {
    const TypingCase cases[] = {
        {2, false, "12.345", "12.34"},
        {2, false, "1.2.3", "1.23"},
        {2, false, "7a,b8", "78"},
        {2, false, "-4", "4"},
        {2, true, "-", "-"},
        {2, true, "-4.25", "-4.25"},
        {0, false, "1234567", "1,234,567"},
        {0, true, kMinus + "5", "-5"},
        {0, false, "12.5", "125"},
        {0, false, "12345678901", "123,456,789"}, // the tenth digit is refused
        {1, false, "12345678901.5", "123456789.5"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // A new field for each row, so text from one case can't change what the next one accepts.
        NumberField field(QStringLiteral("Dip"), c.decimals, c.allowNegative);
        typeText(field.input(), c.typed);
        EXPECT_EQ(field.text(), c.shown);
    }
}

TEST(NumberField, IntegerFieldKeepsTheCaretAtTheEnd) {
    NumberField field(QStringLiteral("Volume"));
    std::vector<QString> changes;
    // Collects each reported text, so that the refused key below can be shown to add no entry.
    field.setOnChanged([&](const QString& text) { changes.push_back(text); });
    field.input()->insert(QStringLiteral("1234567")); // as a paste does
    EXPECT_EQ(field.text(), QStringLiteral("1,234,567"));
    // Seven digits and two commas make nine characters, so position 9 is the end.
    EXPECT_EQ(field.input()->cursorPosition(), 9);
    // Typing in the middle regroups and sends the caret to the end.
    field.input()->setCursorPosition(1);
    // The 9 goes in after the leading 1 and makes 19,234,567. An ordinary line edit would leave
    // the caret at 2; here it moves to 10, the new end.
    QTest::keyClicks(field.input(), QStringLiteral("9"));
    EXPECT_EQ(field.text(), QStringLiteral("19,234,567"));
    EXPECT_EQ(field.input()->cursorPosition(), 10);
    // A refused key leaves text and caret as they were and reports nothing.
    field.input()->setCursorPosition(2);
    const std::size_t before = changes.size();
    QTest::keyClicks(field.input(), QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("19,234,567"));
    EXPECT_EQ(field.input()->cursorPosition(), 2);
    EXPECT_EQ(changes.size(), before);
    // The value is the number without its grouping commas, as a double.
    EXPECT_EQ(field.value(), 19234567.0);
}

// Follows one field through its states: helper only, error shown, error cleared, coloured helper,
// helper cleared and highlight. The steps share the same field, so each starts from what the one
// before left behind.
TEST(NumberField, ShowsErrorAndHelperAndMarksTheInput) {
    NumberField field(QStringLiteral("Dip"), 1, false, QStringLiteral("mm"));
    field.setHelper(QStringLiteral("Measured at the hatch"));
    // The given name goes to the inner line edit, and the surrounding widget gets it with "Box"
    // appended. Looking up "dipField" therefore finds the input and not the box.
    field.setFieldName(QStringLiteral("dipField"));
    EXPECT_EQ(field.objectName(), QStringLiteral("dipFieldBox"));
    EXPECT_EQ(field.findChild<QLineEdit*>(QStringLiteral("dipField")), field.input());

    // The field is not shown in this test, so isVisible() would be false for its labels whatever
    // their state. isVisibleTo(&field) asks whether a label would appear if the field were shown.
    EXPECT_FALSE(field.errorLabel()->isVisibleTo(&field));
    EXPECT_TRUE(field.helperLabel()->isVisibleTo(&field));
    EXPECT_EQ(field.helperLabel()->color(), kv().muted);
    EXPECT_EQ(field.helperLabel()->font().weight(), QFont::Normal);
    EXPECT_TRUE(field.suffixLabel()->isVisibleTo(&field));

    field.setError(QStringLiteral("Above the tank's height"));
    EXPECT_TRUE(field.errorLabel()->isVisibleTo(&field));
    EXPECT_EQ(field.error(), QStringLiteral("Above the tank's height"));
    EXPECT_EQ(field.errorLabel()->color(), kv().bad);
    // The error state is also kept as a property on the input itself, and an empty error text has
    // to reset it as well as hide the label.
    EXPECT_TRUE(field.input()->property("kvError").toBool());

    field.setError({});
    EXPECT_FALSE(field.errorLabel()->isVisibleTo(&field));
    EXPECT_FALSE(field.input()->property("kvError").toBool());

    // The colour is passed as a pointer to a palette member, not as a fixed colour, so it can be
    // looked up in whichever palette applies. Naming one also turns the helper from normal to
    // demi-bold weight.
    field.setHelper(QStringLiteral("Filled in from the last reading"), &KvPalette::good);
    EXPECT_EQ(field.helperLabel()->color(), kv().good);
    EXPECT_EQ(field.helperLabel()->font().weight(), QFont::DemiBold);
    field.setHelper({});
    EXPECT_FALSE(field.helperLabel()->isVisibleTo(&field));

    field.setHighlight(true);
    EXPECT_TRUE(field.input()->styleSheet().contains(kv().accent.name()));
    {
        // A new theme repaints the highlight in the colours now showing.
        BrightnessGuard guard;
        setCurrentBrightness(Brightness::Dark);
        // The style change is sent by hand, because setting the brightness here applies no new
        // style sheet to the field. The field has to answer the event by building its highlight
        // again from kv().
        QEvent restyled(QEvent::StyleChange);
        QApplication::sendEvent(&field, &restyled);
        EXPECT_TRUE(field.input()->styleSheet().contains(kv().accent.name()));
    }
    field.setHighlight(false);
    EXPECT_FALSE(field.input()->styleSheet().contains(kv().accent.name()));
}

TEST(LabeledTextField, ReportsEveryEdit) {
    LabeledTextField field(QStringLiteral("Tank name"), QStringLiteral("e.g. T-1"));
    QString last;
    // Overwritten on each report, so it ends as the full text "North" and not as the last key
    // typed.
    field.setOnChanged([&](const QString& text) { last = text; });
    QTest::keyClicks(field.input(), QStringLiteral("North"));
    EXPECT_EQ(last, QStringLiteral("North"));
    EXPECT_FALSE(field.helperLabel()->isVisibleTo(&field));
}

// The colour at the middle of a control as it paints itself.
QColor paintedCentre(QWidget& widget, QPoint at = {}) {
    // Small controls are enlarged to at least 80 by 40, so the fixed points the tests sample, such
    // as {3, 22}, fall inside the picture.
    widget.resize(widget.sizeHint().expandedTo(QSize(80, 40)));
    const QImage image = widget.grab().toImage();
    // QPoint(0, 0) counts as null in Qt and so stands for the centre; the top-left pixel itself
    // can't be asked for.
    return image.pixelColor(at.isNull() ? image.rect().center() : at);
}

TEST(Controls, PaintFromThePaletteShowing) {
    BrightnessGuard guard;
    // The controls are built anew inside the loop, after the brightness is set, so this checks
    // painting under each palette and not the repainting of a control that already exists.
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        setCurrentBrightness(b);
        SCOPED_TRACE(b == Brightness::Light ? "light" : "dark");
        KvCard card;
        EXPECT_EQ(paintedCentre(card), kv().surface);
        KvCard quiet(16, &KvPalette::fieldFill);
        EXPECT_EQ(paintedCentre(quiet), kv().fieldFill);
        HeroCard hero;
        EXPECT_EQ(paintedCentre(hero), kv().heroBg);
        EXPECT_EQ(hero.borderColor(), kv().heroBorder);
        NoticeBox notice(QStringLiteral("Check the seal"));
        // Sampled two pixels in from the left edge, because at the centre the text could cover the
        // background being checked.
        EXPECT_EQ(paintedCentre(notice, {2, 20}), kv().noticeBg);
        EXPECT_EQ(notice.textLabel()->color(), kv().noticeInk);
        ErrorBox error(QStringLiteral("Broken"));
        EXPECT_EQ(error.textLabel()->color(), kv().bad);
        // The fill is the error colour with an alpha of 24 out of 255, about 9 percent.
        // QColor::rgb() leaves the alpha out, so colour and alpha are compared separately.
        EXPECT_EQ(error.fillColor().rgb(), kv().bad.rgb());
        EXPECT_EQ(error.fillColor().alpha(), 24);
        SquareIconButton square(
            QStringLiteral("add"), [] {}, QStringLiteral("Add"));
        EXPECT_EQ(paintedCentre(square, {3, 22}), kv().surface);
    }
}

// A long card painted in part, as a scrolled page paints it, shows the same pixels there as the
// whole card painted at once: at its top corners, in its middle and at its bottom corners.
TEST(Controls, ALongCardPaintedInPartShowsTheSamePixels) {
    KvCard card;
    card.resize(300, 2000);
    QImage whole(card.size(), QImage::Format_ARGB32_Premultiplied);
    // Both images start transparent, so the pixels outside the rounded corners are defined and can
    // be compared too.
    whole.fill(Qt::transparent);
    card.render(&whole);
    // The strips cover the top edge, the middle, a single row at 13 and the last 50 of the 2000
    // rows. The one-row strip checks a clip that is much smaller than a corner or an edge.
    for (const QRect part : {QRect(0, 0, 300, 40), QRect(0, 900, 300, 150), QRect(0, 13, 300, 1),
                             QRect(0, 1950, 300, 50)}) {
        SCOPED_TRACE(part.y());
        QImage painted(card.size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // The offset equals the strip's own top-left corner, so the part lands at the same
        // coordinates as in the whole image and the same rectangle can be cut from both.
        card.render(&painted, part.topLeft(), QRegion(part));
        EXPECT_EQ(painted.copy(part), whole.copy(part));
    }
}

// Covers the four combinations of the two flags. The expected colours are read from kv() when the
// test runs, so it relies on the light or dark palette staying the same until the pills are built.
TEST(Controls, PillColoursByKind) {
    struct Case {
        bool warn, inverse;
        QColor fill, text;
    };
    const Case cases[] = {
        {false, false, kv().highlight, kv().ink},
        {true, false, kv().noticeBg, kv().noticeInk},
        {false, true, kv().heroBg, kvGold()},
        {true, true, kv().heroBg, kvGold()}, // inverse wins over warn
    };
    for (const Case& c : cases) {
        Pill pill(QStringLiteral("Draft"), c.warn, c.inverse);
        EXPECT_EQ(pill.fillColor(), c.fill);
        EXPECT_EQ(pill.textColor(), c.text);
        // One pixel from the left edge at half the pill's natural height, to stay away from its
        // text. Comparing rgb() ignores alpha.
        EXPECT_EQ(paintedCentre(pill, {1, pill.sizeHint().height() / 2}).rgb(), c.fill.rgb());
    }
}

TEST(Controls, LabelsUseTheirRoles) {
    SectionLabel section(QStringLiteral("1 · Tank details"));
    // The label stores its text in capitals, so text() gives the changed string and not the one
    // passed in.
    EXPECT_EQ(section.text(), QStringLiteral("1 · TANK DETAILS"));
    EXPECT_EQ(section.color(), kv().muted);
    LabeledValue plain(QStringLiteral("Net"), QStringLiteral("12.500"));
    EXPECT_EQ(plain.labelLabel()->color(), kv().muted);
    EXPECT_EQ(plain.valueLabel()->color(), kv().ink);
    // The third argument selects the hero colours for both label and value; without it they use
    // muted and ink.
    LabeledValue onHero(QStringLiteral("Net"), QStringLiteral("12.500"), true);
    EXPECT_EQ(onHero.labelLabel()->color(), kv().heroMuted);
    EXPECT_EQ(onHero.valueLabel()->color(), kv().heroInk);
}

TEST(Controls, LongFiguresAreCutWithTheWholeTextAsTooltip) {
    const QString huge = QStringLiteral("Cap 12,345,678,901,234,567,890,123,456,789,012 MT");
    const struct {
        QString text;
        bool cut;
    } cases[] = {{huge, true}, {QStringLiteral("Cap 1,700 MT"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QWidget row;
        auto* line = new QHBoxLayout(&row);
        auto* figures = new KvLabel(c.text);
        figures->setFont(monoFont(12, 500));
        line->addWidget(figures);
        row.resize(200, 30);
        row.show();
        // The row fits its window instead of spilling past it.
        EXPECT_LE(row.minimumSizeHint().width(), 200);
        // Painting is forced before the cut text and the tooltip are read, since the tooltip has
        // to match what was last drawn. It stays empty while the text fits.
        figures->grab();
        EXPECT_EQ(figures->shownText().endsWith(QChar(0x2026)), c.cut);
        EXPECT_EQ(figures->toolTip(), c.cut ? c.text : QString());
    }

    // Text of several lines and icon glyphs are never cut.
    KvLabel lines(QStringLiteral("Dip (mm),Volume (L)\n0,0\n10,1890"));
    lines.resize(20, 60);
    EXPECT_EQ(lines.shownText(), lines.text());
    KvLabel glyph(QStringLiteral("expand_more"));
    glyph.setFont(iconFont(24));
    // An icon is drawn from its name through the icon font, so a shortened name would no longer
    // give the icon. With the minimum width equal to the wanted width, a layout can't squeeze it.
    EXPECT_EQ(glyph.minimumSizeHint().width(), glyph.sizeHint().width());

    // A figure cut for a narrower width shows whole again when there is room, without the tip.
    KvLabel value(huge);
    value.resize(100, 20);
    value.grab();
    EXPECT_EQ(value.toolTip(), huge);
    // The width of the whole text in the label's own font plus 10 spare pixels, so rounding can't
    // cause a cut.
    value.resize(QFontMetrics(value.font()).horizontalAdvance(huge) + 10, 20);
    value.grab();
    EXPECT_EQ(value.shownText(), huge);
    EXPECT_EQ(value.toolTip(), QString());
}

TEST(Controls, AHugeFigureKeepsItsColumnAndTheBigNumberIsCut) {
    const QString huge = QStringLiteral("1,000,000,000,000,000,000,000,000,000,000 L");
    QWidget card;
    auto* row = new QHBoxLayout(&card);
    auto* net = new LabeledValue(QStringLiteral("Net volume"), huge, true, 16);
    auto* wcf = new LabeledValue(QStringLiteral("WCF"), QStringLiteral("0.9989"), true, 16);
    // Equal stretch should give equal columns, which fails if the long figure asks for a minimum
    // width of its own. The check below allows one pixel for dividing an odd width.
    row->addWidget(net, 1);
    row->addWidget(wcf, 1);
    card.resize(400, 80);
    card.show();
    // Lets the pending layout work finish, so the widths read next are the final ones.
    QCoreApplication::processEvents();
    EXPECT_LE(std::abs(net->width() - wcf->width()), 1);
    EXPECT_LE(wcf->geometry().right(), card.width());
    net->valueLabel()->grab();
    EXPECT_NE(net->valueLabel()->shownText(), huge);
    EXPECT_EQ(net->valueLabel()->toolTip(), huge);

    // Shrunk down to kMinScale of its size before it is cut.
    const QString mass = QStringLiteral("1,000,000,000,000,000,000,000,000.000");
    // The width the number wants at full size, taken from a temporary widget; the shares below are
    // fractions of it.
    const int natural = BigValue(mass).sizeHint().width();
    const struct {
        double share; // of the natural width
        // At full width nothing changes, and just above kMinScale the number is smaller but still
        // whole, with 0.05 to spare for rounding. The share of 0.4 has to lie below kMinScale, so
        // lowering that constant to 0.4 or less would call for a smaller share here.
        bool cut;
    } widths[] = {{1.0, false}, {BigValue::kMinScale + 0.05, false}, {0.4, true}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.share);
        BigValue big(mass);
        big.resize(static_cast<int>(natural * w.share), big.sizeHint().height());
        big.grab();
        EXPECT_EQ(big.shownValue() != mass, w.cut);
        EXPECT_EQ(big.toolTip(), w.cut ? mass : QString());
    }
}

TEST(Controls, SquareButtonWithoutActionIsDisabled) {
    int pressed = 0;
    SquareIconButton live(
        QStringLiteral("add"), [&] { ++pressed; }, QStringLiteral("Add"));
    // An empty action is accepted by the constructor and turns into a disabled button, so callers
    // need no separate call to disable it.
    SquareIconButton dead(QStringLiteral("add"), {}, QStringLiteral("Add"));
    EXPECT_FALSE(dead.isEnabled());
    QTest::mouseClick(&live, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(live.toolTip(), QStringLiteral("Add"));
}

// Each kind takes the theme's label style for its kind, and every kind the same icon size, so
// that buttons of different kinds side by side still match.
TEST(Controls, EveryButtonKindHasItsThemeLabelAndOneIconSize) {
    QWidget host;
    host.setStyleSheet(buildTheme(Brightness::Light).styleSheet);
    struct Case {
        KvButton::Kind kind;
        int pixelSize;
        int weight;
    };
    const Case cases[] = {
        {KvButton::Kind::Primary, 16, QFont::Bold},  {KvButton::Kind::Tonal, 16, QFont::Bold},
        {KvButton::Kind::Outlined, 15, QFont::Bold}, {KvButton::Kind::Secondary, 15, QFont::Bold},
        {KvButton::Kind::Text, 14, QFont::DemiBold},
    };
    // Set by the first combination, a primary button that is not compact, and then required of the
    // other nine. No fixed number of pixels is written into the test.
    std::optional<int> iconRoom; // what a leading icon adds to the width
    for (const Case& c : cases) {
        for (const bool compact : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(c.kind) << (compact ? " compact" : ""));
            auto* plain = new KvButton(c.kind, QStringLiteral("Paste"), &host);
            auto* withIcon = new KvButton(c.kind, QStringLiteral("Paste"), &host);
            withIcon->setLeadingIcon(QStringLiteral("content_paste"));
            for (KvButton* button : {plain, withIcon}) {
                if (compact)
                    button->setCompact();
                // Qt applies the style sheet when a widget is polished, normally on first show.
                // These buttons stay unshown, so without this call font() and sizeHint() could
                // still give unstyled values. It comes after setCompact() so that both settings
                // count.
                button->ensurePolished();
            }
            EXPECT_EQ(plain->font().pixelSize(), c.pixelSize);
            EXPECT_EQ(plain->font().weight(), c.weight);
            // The two buttons differ in nothing but the icon, so the difference in width is the
            // room taken by the icon and its spacing.
            const int room = withIcon->sizeHint().width() - plain->sizeHint().width();
            if (!iconRoom)
                iconRoom = room;
            EXPECT_EQ(room, *iconRoom);
        }
    }
}

TEST(Controls, TappableCardRunsItsAction) {
    KvCard card;
    card.resize(100, 60);
    int taps = 0;
    // Without an action the click has to pass without effect; the same click counts once an action
    // is set.
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(taps, 0);
    card.setOnTap([&] { ++taps; });
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// Tab stops once on a segmented choice, on the segment chosen (set by code or by a click), and
// from there goes on to the next control.
TEST(Controls, TabStopsOnTheChosenSegment) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"));
    auto* choice = new SegmentedChoice(
        {QStringLiteral("30 days"), QStringLiteral("90 days"), QStringLiteral("1 year")});
    auto* after = new QPushButton(QStringLiteral("After"));
    row->addWidget(before);
    row->addWidget(choice);
    row->addWidget(after);
    window.show();
    // Qt reports a focus widget only while the application has an active window, so showing the
    // window is not enough for the checks below.
    QApplication::setActiveWindow(&window);
    // Puts the focus on one widget, presses Tab there and returns the widget that has the focus
    // afterwards.
    const auto tabFrom = [&](QWidget* from) {
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Tab);
        return QApplication::focusWidget();
    };

    EXPECT_EQ(tabFrom(before), choice->segment(0));
    choice->setCurrent(2);
    EXPECT_EQ(tabFrom(before), choice->segment(2));
    // Tab leaves the group instead of stepping through its segments.
    EXPECT_EQ(tabFrom(choice->segment(2)), after);
    QTest::mouseClick(choice->segment(1), Qt::LeftButton);
    EXPECT_EQ(tabFrom(before), choice->segment(1));

    // Inside the group the arrow keys do the moving: Right goes from segment 1 to segment 2.
    QTest::keyClick(choice->segment(1), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), choice->segment(2));
}

// A page that may refuse to be left, as one with unsaved input does.
class RefusingPage : public Page {
public:
    using Page::Page;
    // Read when the page is asked to close, so a test can change the answer between two clicks.
    bool refuse = false;
    bool canClose() override { return !refuse; }
};

TEST(Page, HeaderScrollAreaAndActionBar) {
    Page page(QStringLiteral("New tank"), QStringLiteral("Stock"));
    EXPECT_EQ(page.header()->title(), QStringLiteral("New tank"));
    EXPECT_EQ(page.header()->eyebrow(), QStringLiteral("STOCK"));
    EXPECT_EQ(page.header()->eyebrowLabel()->color(), kv().accentInk);
    // A page fits the narrowest window: long titles are cut, never widen it.
    page.header()->setTitle(QString(200, QLatin1Char('W')));
    EXPECT_LT(page.minimumSizeHint().width(), 320) << page.minimumSizeHint().width();
    auto* content = new QWidget;
    page.addToBody(content);
    EXPECT_TRUE(page.scrollArea()->widget()->isAncestorOf(content));
    EXPECT_EQ(page.actionBar(), nullptr);

    auto* save = new QPushButton(QStringLiteral("Save"));
    page.setActionBar(save);
    page.resize(400, 300);
    // isVisible() is true only when the ancestors are shown too, so the page has to be on screen
    // before the bar is checked.
    page.show();
    EXPECT_TRUE(save->isVisible());
    EXPECT_FALSE(page.scrollArea()->isAncestorOf(save)); // fixed, not scrolled
    page.setActionBar(nullptr);
    EXPECT_EQ(page.actionBar(), nullptr);

    auto* first = new QPushButton(QStringLiteral("A"));
    page.header()->setTrailing(first);
    QPointer<QPushButton> gone(first);
    page.header()->setTrailing(new QPushButton(QStringLiteral("B")));
    // The header owns its trailing widget and deletes the old one at once when it is replaced.
    // Callers must not keep using a pointer to it.
    EXPECT_TRUE(gone.isNull());
}

TEST(Page, ContentKeepsItsEdgesWhenTheScrollBarShows) {
    QWidget host;
    host.setStyleSheet(buildTheme(Brightness::Light).styleSheet);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(QStringLiteral("Tanks"));
    column->addWidget(page);
    auto* card = new KvCard;
    card->setFixedHeight(100);
    page->addToBody(card);
    host.resize(400, 300);
    host.show();
    QCoreApplication::processEvents();
    // Measured in page coordinates while the content is still short, because the viewport itself
    // may change size once the bar appears.
    const QRect before(card->mapTo(page, QPoint()), card->size());
    EXPECT_FALSE(page->scrollArea()->verticalScrollBar()->isVisible());

    // A card 1000 pixels high in a window of 300 forces the scroll bar to show.
    card->setFixedHeight(1000);
    // The bar appears after later layout events, so the test polls for it instead of checking
    // once.
    QTRY_VERIFY(page->scrollArea()->verticalScrollBar()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(QRect(card->mapTo(page, QPoint()), card->size()).left(), before.left());
    EXPECT_EQ(card->width(), before.width());
    // The bar stays clear of the card.
    const QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    EXPECT_GT(bar->mapTo(page, QPoint()).x(), before.right());
}

// Counts calls to refresh() and notes whether the page was visible during the latest one. With
// waitForWindow it asks in its constructor to be filled when first shown.
struct CountingPage : Page {
    explicit CountingPage(bool waitForWindow = false) : Page(QStringLiteral("Counting")) {
        if (waitForWindow)
            fillWhenShown();
    }
    void refresh() override {
        ++refreshes;
        shownWhenRefreshed = isVisible();
    }
    int refreshes = 0;
    bool shownWhenRefreshed = false;
};

// A page hidden in its stack catches up once, when it is shown, instead of on every change; the
// page showing, and a page not yet in any window, follow each change at once.
TEST(Page, AHiddenPageRefreshesWhenShown) {
    CountingPage alone;
    alone.refreshWhenShown();
    EXPECT_EQ(alone.refreshes, 1);

    // Since the stack is not shown, isVisible() is false for both pages, yet one refreshes and the
    // other waits. The choice therefore can't rest on isVisible() alone.
    QStackedWidget stack; // never put on screen, as in some screen tests
    auto* shown = new CountingPage;
    auto* hidden = new CountingPage;
    stack.addWidget(shown);
    stack.addWidget(hidden);
    for (int change = 0; change < 3; ++change) {
        shown->refreshWhenShown();
        hidden->refreshWhenShown();
    }
    EXPECT_EQ(shown->refreshes, 3);
    EXPECT_EQ(hidden->refreshes, 0);
    stack.setCurrentWidget(hidden);
    // Three changes while hidden are remembered as one pending refresh, and showing the page uses
    // it up.
    EXPECT_EQ(hidden->refreshes, 1);
    stack.setCurrentWidget(shown);
    stack.setCurrentWidget(hidden); // nothing changed meanwhile
    EXPECT_EQ(hidden->refreshes, 1);
}

// A page built to be filled when shown, before its window is on screen, reads nothing until the
// window shows, whatever changes meanwhile and wherever its stack puts it, and then refreshes
// once; after that it follows the store as any page does.

TEST(Page, APageBuiltBeforeItsWindowShowsRefreshesOnceWhenShown) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // Both the wish to be filled when shown and the change reported below are met by a single
    // refresh.
    auto* page = new CountingPage(true);
    column->addWidget(page);
    page->refreshWhenShown(); // a change before the window is on screen
    EXPECT_EQ(page->refreshes, 0);

    // Chosen in its stack before the window shows is not on screen either.
    auto* stack = new QStackedWidget;
    auto* later = new CountingPage(true);
    stack->addWidget(new QWidget);
    stack->addWidget(later);
    stack->setCurrentWidget(later);
    column->addWidget(stack);
    later->refreshWhenShown();
    EXPECT_EQ(later->refreshes, 0);

    window.show();
    EXPECT_EQ(page->refreshes, 1);
    // The refresh runs when the page already counts as visible, not just before.
    EXPECT_TRUE(page->shownWhenRefreshed);
    EXPECT_EQ(later->refreshes, 1);
    EXPECT_TRUE(later->shownWhenRefreshed);
    window.hide();
    window.show(); // nothing changed meanwhile
    EXPECT_EQ(page->refreshes, 1);
    // On screen and with nothing pending, a reported change refreshes the page immediately, which
    // brings the count from 1 to 2.
    page->refreshWhenShown();
    EXPECT_EQ(page->refreshes, 2);
}

TEST(Page, BackSquareAsksThePageToClose) {
    RefusingPage page(QStringLiteral("Tank"));
    std::vector<Page*> closed;
    // The handler only records the page. Closing is left to whoever installs it, so the page on
    // the stack survives the click.
    page.setCloseHandler([&](Page* p) { closed.push_back(p); });
    page.setBackButton();
    BackSquare* back = page.header()->back();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back"));
    page.refuse = true;
    // canClose() is asked first, and a refusal has to keep the click from reaching the handler.
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(closed.empty());
    page.refuse = false;
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0], &page);

    page.setBackButton(true);
    EXPECT_EQ(page.header()->back()->toolTip(), QStringLiteral("Close"));
    // Calling setBackButton() again replaces the square; a second one left in the header would
    // make this count 2.
    EXPECT_EQ(page.header()->findChildren<BackSquare*>().size(), 1);
}

TEST(ShowMessage, ReplacesTheShownNoticeAndFollowsTheWindow) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto* child = new QWidget(&window);
    FloatingNotice* first = showMessage(child, QStringLiteral("Saved"));
    QPointer<FloatingNotice> firstAlive(first);
    EXPECT_EQ(currentNotice(&window), first);
    FloatingNotice* second = showMessage(&window, QStringLiteral("Deleted"));
    // A notice belongs to the window, so asking through a child widget finds the same one.
    EXPECT_EQ(currentNotice(child), second);
    EXPECT_EQ(second->text(), QStringLiteral("Deleted"));
    // Replacing may delete the old notice or merely hide it, so either is accepted.
    EXPECT_TRUE(firstAlive.isNull() || !firstAlive->isVisible());
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. A gap
    // of 16 in a window 400 high therefore gives 383, and 483 once the height is 500.
    EXPECT_EQ(second->geometry().bottom(), 400 - 16 - 1);
    window.resize(800, 500);
    EXPECT_EQ(second->geometry().bottom(), 500 - 16 - 1);
    EXPECT_EQ(second->geometry().center().x(), window.rect().center().x());
}

TEST(ShowMessage, KeepsClearOfThePageActionBar) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* page = new Page(QStringLiteral("Tank"));
    column->addWidget(page);
    window.resize(600, 400);
    window.show();
    page->setActionBar(new QPushButton(QStringLiteral("Save")), true);
    const FloatingNotice* notice = showMessage(&window, QStringLiteral("Template copied."));
    const QRect area = page->actionBarArea();
    ASSERT_FALSE(area.isEmpty());
    // The area is given in the page's coordinates and the notice's geometry in the window's, so
    // the area is mapped before the two are compared.
    const QRect bar(page->mapTo(&window, area.topLeft()), area.size());
    EXPECT_EQ(bar.bottom(), 400 - 1);
    EXPECT_LT(notice->geometry().bottom(), bar.top());
    // The bar's geometry is relative to its own parent, so it is shifted by that parent's position
    // in the window.
    EXPECT_TRUE(bar.contains(page->actionBar()->geometry().translated(
        page->actionBar()->parentWidget()->mapTo(&window, QPoint()))));

    // Without the bar the notice goes back to the bottom of the window.
    page->setActionBar(nullptr);
    QTRY_COMPARE(notice->geometry().bottom(), 400 - 16 - 1);
}

TEST(ShowMessage, ActionRunsAndClosesTheNotice) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    int undone = 0;
    FloatingNotice* notice = showMessage(&window, QStringLiteral("Saved: T-1"),
                                         QStringLiteral("Undo"), [&] { ++undone; });
    ASSERT_NE(notice->actionButton(), nullptr);
    QTest::mouseClick(notice->actionButton(), Qt::LeftButton);
    EXPECT_EQ(undone, 1);
    // The notice has stopped being current by the time the click returns, without a wait for its
    // timer.
    EXPECT_EQ(currentNotice(&window), nullptr);
}

TEST(ShowMessage, ClosesItselfAfterItsDuration) {
    QWidget window;
    window.resize(300, 200);
    window.show();
    // The QPointer becomes null when the notice is destroyed, so this waits for deletion and not
    // just for hiding. The short duration of 10 keeps the test quick, while 2000 ms leaves room
    // for a slow machine.
    QPointer<FloatingNotice> notice(showMessage(&window, QStringLiteral("Hi"), {}, {}, 10));
    QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), 2000);
    // A storage failure names the error.
    const std::runtime_error failure("disk full");
    EXPECT_EQ(showStorageFailure(&window, failure)->text(),
              QStringLiteral("Could not save: disk full"));
}

TEST(ConfirmDialog, SeamAnswersWithoutADialog) {
    // Queues two answers, used in order: the first call gets true and the second false. The scope
    // stays in a local so that it lasts through both calls.
    const SeamScope answers = ConfirmDialog::answers().answer(true, false);
    EXPECT_TRUE(
        confirmDialog(nullptr, QStringLiteral("Delete tank T-1?"), QStringLiteral("Delete tank")));
    // confirmDialog() takes the message before the title. Both are strings, so swapping them would
    // compile, and these two checks are what notices it.
    EXPECT_EQ(ConfirmDialog::answers().lastRequest()->title, QStringLiteral("Delete tank"));
    EXPECT_EQ(ConfirmDialog::answers().lastRequest()->message, QStringLiteral("Delete tank T-1?"));
    EXPECT_FALSE(confirmDialog(nullptr, QStringLiteral("m"), QStringLiteral("t")));
    // Each answer is used once.
    EXPECT_EQ(ConfirmDialog::answers().pending(), 0u);
}

TEST(ConfirmDialog, ButtonsCloseWithTheirAnswer) {
    struct Case {
        const char* button;
        QDialog::DialogCode result;
    };
    for (const Case c :
         {Case{"confirmButton", QDialog::Accepted}, Case{"cancelButton", QDialog::Rejected}}) {
        ConfirmDialog dialog(nullptr, QStringLiteral("m"), QStringLiteral("t"),
                             QStringLiteral("Delete"), true);
        // open() returns at once, while exec() would wait in its own event loop and the click
        // below would never be sent.
        dialog.open();
        QTest::mouseClick(dialog.findChild<QPushButton*>(QLatin1String(c.button)), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), c.result) << c.button;
        EXPECT_FALSE(dialog.isVisible());
    }
    ConfirmDialog escape(nullptr, QStringLiteral("m"), QStringLiteral("t"), QStringLiteral("Go"),
                         false);
    escape.open();
    QTest::keyClick(&escape, Qt::Key_Escape);
    EXPECT_EQ(escape.result(), QDialog::Rejected);
    EXPECT_TRUE(escape.confirmButton()->styleSheet().contains(kv().accentInk.name()));
    ConfirmDialog destructive(nullptr, QStringLiteral("m"), QStringLiteral("t"),
                              QStringLiteral("Delete"), true);
    // The last argument chooses the colour of the confirm button: the error colour when true, the
    // accent ink when false.
    EXPECT_TRUE(destructive.confirmButton()->styleSheet().contains(kv().bad.name()));
}

} // namespace
} // namespace korvane
