/*
 * Checks the program's colours, fonts and stylesheet, from the raw palette values up to the pixels
 * that widgets paint. The first tests hold the light and dark palettes against a separate table
 * and a contrast limit, the next ones settle which brightness applies and what buildTheme() makes
 * of it, and the later ones apply a theme to the running application and grab widgets as images.
 * Applying a theme changes state shared by the whole process, which kv() and the application's
 * palette, font and stylesheet expose, so the tests that change it end with the light brightness
 * current.
 */
#include "ui/shell/theme_menu.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// Holds a pointer to member instead of a colour, so that one row can read the same field from both
// palettes. The values are 0xAARRGGBB with full alpha.
struct PaletteRow {
    const char* name;
    QColor KvPalette::*field;
    QRgb light;
    QRgb dark;
};

// The colours written out again on their own, so that a slip in either copy shows.
const PaletteRow kPaletteRows[] = {
    {"bg", &KvPalette::bg, 0xFFF4F2EC, 0xFF0D1422},
    {"surface", &KvPalette::surface, 0xFFFFFFFF, 0xFF152034},
    {"line", &KvPalette::line, 0xFFE4DFD3, 0xFF24324B},
    {"divider", &KvPalette::divider, 0xFFEFEBE1, 0xFF24324B},
    {"ink", &KvPalette::ink, 0xFF15233B, 0xFFE8ECF3},
    {"muted", &KvPalette::muted, 0xFF4F5B70, 0xFF9DA8BA},
    {"accentInk", &KvPalette::accentInk, 0xFF8A6416, 0xFFE0B04A},
    {"accent", &KvPalette::accent, 0xFFC9973A, 0xFFE0B04A},
    {"heroBg", &KvPalette::heroBg, 0xFF15233B, 0xFF1A2740},
    {"heroBorder", &KvPalette::heroBorder, 0xFF15233B, 0xFF4A3D1C},
    {"heroInk", &KvPalette::heroInk, 0xFFFFFFFF, 0xFFE8ECF3},
    {"heroMuted", &KvPalette::heroMuted, 0xFFC8D0DE, 0xFF9DA8BA},
    {"heroAccent", &KvPalette::heroAccent, 0xFFE0B04A, 0xFFE0B04A},
    {"heroLine", &KvPalette::heroLine, 0xFF34466A, 0xFF2F3F5C},
    {"heroBad", &KvPalette::heroBad, 0xFFFF8A80, 0xFFFF8A80},
    {"fieldFill", &KvPalette::fieldFill, 0xFFFBFAF6, 0xFF0D1422},
    {"fieldLine", &KvPalette::fieldLine, 0xFFD6D0C2, 0xFF2F3F5C},
    {"focusLine", &KvPalette::focusLine, 0xFF15233B, 0xFFE0B04A},
    {"focusRing", &KvPalette::focusRing, 0xFF2F6FDE, 0xFF7AA7FF},
    {"noticeBg", &KvPalette::noticeBg, 0xFFFBEFD6, 0xFF3A3018},
    {"noticeInk", &KvPalette::noticeInk, 0xFF5C3B00, 0xFFF0C870},
    {"good", &KvPalette::good, 0xFF1F6B3A, 0xFF6FCF97},
    {"bad", &KvPalette::bad, 0xFFB42318, 0xFFFF8A80},
    {"highlight", &KvPalette::highlight, 0xFFF3E7CC, 0xFF2B2614},
    {"tableHead", &KvPalette::tableHead, 0xFFEFEBE1, 0xFF1A2740},
    {"tableTotal", &KvPalette::tableTotal, 0xFFF3E7CC, 0xFF2B2614},
    {"primary", &KvPalette::primary, 0xFF15233B, 0xFFE0B04A},
    {"onPrimary", &KvPalette::onPrimary, 0xFFFFFFFF, 0xFF0D1422},
};

// Rows are matched by position, so the table has to keep the order of KvPalette::fields(). The
// size check is an ASSERT because the loop would index past the table if a field were added
// without a row.
TEST(Palette, HoldsEveryNamedColourInBothBrightnesses) {
    const auto& fields = KvPalette::fields();
    ASSERT_EQ(std::size(kPaletteRows), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const PaletteRow& row = kPaletteRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(fields[i].name, row.name);
        EXPECT_EQ(fields[i].colour, row.field);
        EXPECT_EQ((KvPalette::light().*row.field).rgba(), row.light);
        EXPECT_EQ((KvPalette::dark().*row.field).rgba(), row.dark);
    }
    EXPECT_EQ(kvGold().rgba(), 0xFFE0B04Au);
}

// WCAG's contrast ratio of two opaque colours (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance, from 0 for black to 1 for white: each channel is turned from its sRGB
    // value into linear light and then weighted, green the most and blue the least.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the ratio finite for black: white on black gives 1.05 / 0.05 = 21, and two
    // equal colours give 1. Taking max and min makes the order of the arguments irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The focus ring lies on the page, on cards and fields, on the selected sidebar item's wash, on
// warning rows and on the dark hero card; it has to stand out at 3:1 from each of them.
TEST(Palette, FocusRingStandsOutFromEverythingItSurrounds) {
    const std::pair<const char*, QColor KvPalette::*> grounds[] = {
        {"bg", &KvPalette::bg},
        {"surface", &KvPalette::surface},
        {"fieldFill", &KvPalette::fieldFill},
        {"heroBg", &KvPalette::heroBg},
        {"highlight", &KvPalette::highlight},
        {"noticeBg", &KvPalette::noticeBg},
        {"tableHead", &KvPalette::tableHead},
        {"tableTotal", &KvPalette::tableTotal},
    };
    for (const KvPalette* p : {&KvPalette::light(), &KvPalette::dark()}) {
        for (const auto& [name, ground] : grounds) {
            SCOPED_TRACE(name);
            // A failure prints 1 for the dark palette and 0 for the light one, since the trace
            // gives only the name of the ground.
            EXPECT_GE(contrast(p->focusRing, p->*ground), 3.0) << (p == &KvPalette::dark());
        }
    }
}

TEST(Palette, KvFollowsTheCurrentBrightnessAndStartsLight) {
    // Addresses are compared, so kv() has to return the palette object itself and not a copy. This
    // first check also needs every test run before it in the process to have left the light
    // brightness current.
    EXPECT_EQ(&kv(), &KvPalette::light());
    setCurrentBrightness(Brightness::Dark);
    EXPECT_EQ(&kv(), &KvPalette::dark());
    setCurrentBrightness(Brightness::Light);
    EXPECT_EQ(&kv(), &KvPalette::light());
}

TEST(ThemeMode, OnlyExactLightOrDarkOverrideTheSystem) {
    struct Case {
        const char* mode;
        Brightness system;
        Brightness expected;
    };
    // The near misses are paired with the opposite system brightness, so that a looser match would
    // change the result: "DARK" on a light system has to stay Light, where ignoring case would
    // give Dark.
    const Case cases[] = {
        {"light", Brightness::Dark, Brightness::Light},
        {"dark", Brightness::Light, Brightness::Dark},
        {"system", Brightness::Dark, Brightness::Dark},
        {"system", Brightness::Light, Brightness::Light},
        {"", Brightness::Dark, Brightness::Dark},
        {"Light", Brightness::Dark, Brightness::Dark},
        {"DARK", Brightness::Light, Brightness::Light},
        {" dark", Brightness::Light, Brightness::Light},
        {"sepia", Brightness::Dark, Brightness::Dark},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(resolveThemeMode(QString::fromLatin1(c.mode), c.system), c.expected);
    }
}

TEST(ThemeMode, SystemBrightnessFromItsSources) {
    // A setting that is absent (nullopt) counts as light, the same as 1.
    EXPECT_EQ(brightnessFromAppsUseLightTheme(0), Brightness::Dark);
    EXPECT_EQ(brightnessFromAppsUseLightTheme(1), Brightness::Light);
    EXPECT_EQ(brightnessFromAppsUseLightTheme(std::nullopt), Brightness::Light);

    struct Case {
        QRgb window;
        Brightness expected;
    };
    // The greys 0x80 and 0x7F are one step apart, which pins the limit exactly between them. The
    // last colour is the dark palette's own page colour.
    const Case cases[] = {
        {0xFFEFEFEF, Brightness::Light}, // Fusion's and most desktops' light window
        {0xFF353535, Brightness::Dark},  // a typical dark desktop
        {0xFF808080, Brightness::Light}, // the middle counts as light
        {0xFF7F7F7F, Brightness::Dark},  {0xFF0D1422, Brightness::Dark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brightnessOfWindowColour(QColor::fromRgba(c.window)), c.expected)
            << std::hex << c.window;
}

// Every colour in the stylesheet must be a colour of its own palette or the fixed gold: a
// literal anywhere else would not change with the theme.
TEST(Theme, StyleSheetUsesOnlyItsPaletteColours) {
    // Captures what stands between a pair of braces, across line breaks too. It relies on
    // stylesheet blocks not being nested.
    const QRegularExpression declarations(QStringLiteral("\\{([^}]*)\\}"));
    // Takes in letters beyond F on purpose: a mistyped colour is then caught whole and fails the
    // checks below, instead of being cut short or passed over.
    const QRegularExpression hexToken(QStringLiteral("#[0-9A-Za-z]+"));
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        const KvTheme theme = buildTheme(brightness);
        ASSERT_EQ(theme.palette, &KvPalette::of(brightness));
        QSet<QRgb> allowed{kvGold().rgba()};
        for (const auto& field : KvPalette::fields())
            allowed.insert((theme.palette->*field.colour).rgba());

        const QString& css = theme.styleSheet;
        EXPECT_FALSE(css.contains(QLatin1Char('@'))) << "a palette token was left unreplaced";
        // Colours written as functions or by name carry no hash, so the token scan below would
        // miss them. They are ruled out by plain text search here.
        EXPECT_FALSE(css.contains(QLatin1String("rgb"), Qt::CaseInsensitive));
        EXPECT_FALSE(css.contains(QLatin1String("hsl"), Qt::CaseInsensitive));
        for (const char* named : {": white", ": black", ": red", ": gray", ": grey"})
            EXPECT_FALSE(css.contains(QLatin1String(named), Qt::CaseInsensitive)) << named;

        // Colours appear only in the declarations; selectors may name objects ("#saveButton").
        int seen = 0;
        for (auto block = declarations.globalMatch(css); block.hasNext();) {
            const QString body = block.next().captured(1);
            for (auto it = hexToken.globalMatch(body); it.hasNext(); ++seen) {
                const QString token = it.next().captured();
                SCOPED_TRACE(token.toStdString());
                // Only #RRGGBB and #AARRGGBB pass; the short #RGB form is refused.
                ASSERT_TRUE(token.size() == 7 || token.size() == 9);
                const QColor colour = QColor::fromString(token);
                ASSERT_TRUE(colour.isValid());
                // Alpha is set to full before the lookup, so a translucent tint of a palette
                // colour is accepted: in the light theme #80C9973A becomes 0xFFC9973A, which is
                // accent.
                EXPECT_TRUE(allowed.contains(colour.rgba() | 0xFF000000u));
            }
        }
        // Guards the scan itself: if the expressions matched nothing, the checks inside the loop
        // would never run and the test would pass empty.
        EXPECT_GT(seen, 20);
        // The sheet is made from this brightness's palette, not the other one's.
        EXPECT_TRUE(css.contains(theme.palette->fieldFill.name()));
    }
}

TEST(Theme, QtPaletteComesFromTheKvPalette) {
    const KvTheme dark = buildTheme(Brightness::Dark);
    const KvPalette& p = KvPalette::dark();
    EXPECT_EQ(dark.qtPalette.color(QPalette::Window), p.bg);
    EXPECT_EQ(dark.qtPalette.color(QPalette::WindowText), p.ink);
    EXPECT_EQ(dark.qtPalette.color(QPalette::Base), p.fieldFill);
    EXPECT_EQ(dark.qtPalette.color(QPalette::Highlight), p.highlight);
    EXPECT_EQ(dark.qtPalette.color(QPalette::Disabled, QPalette::Text), p.muted);
    // Placeholder text is the muted colour at alpha 170 of 255, about two thirds opaque, which
    // sets it apart from disabled text in plain muted.
    QColor hint = p.muted;
    hint.setAlpha(170);
    EXPECT_EQ(dark.qtPalette.color(QPalette::PlaceholderText), hint);
}

TEST(Theme, ApplyingSetsFontsPaletteSheetAndKv) {
    // Dark goes first, so the light pass has to replace everything the dark one set.
    for (const Brightness brightness : {Brightness::Dark, Brightness::Light}) {
        applyTheme(*qApp, brightness);
        const KvPalette& p = KvPalette::of(brightness);
        EXPECT_EQ(&kv(), &p);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), p.bg);
        EXPECT_EQ(qApp->styleSheet(), buildTheme(brightness).styleSheet);
        // QFontInfo reports the family actually matched, so a font that failed to register
        // would show as the fallback here.
        EXPECT_EQ(QFontInfo(QApplication::font()).family(), QLatin1String(kSansFamily));
    }
    EXPECT_EQ(QFontInfo(monoFont(13)).family(), QLatin1String(kMonoFamily));
    for (const IconStyle style : {IconStyle::Filled, IconStyle::Outlined}) {
        ASSERT_FALSE(iconFamily(style).isEmpty());
        EXPECT_EQ(QFontInfo(iconFont(24, style)).family(), iconFamily(style));
    }
    // The checks in the loop would still pass if both styles resolved to one family, so the
    // difference is tested on its own.
    EXPECT_NE(iconFamily(IconStyle::Filled), iconFamily(IconStyle::Outlined));
#ifndef Q_OS_WIN
    // The offscreen platform is light; our own dark palette in force must not be taken for the
    // desktop's choice.
    applyTheme(*qApp, Brightness::Dark);
    EXPECT_EQ(systemBrightness(), Brightness::Light);
#endif
    // The block above leaves dark in force where it is compiled in, and later tests read the same
    // shared state.
    applyTheme(*qApp, Brightness::Light);
}

// The sheet parses and its variants reach the widgets: a primary button is filled with
// `primary`, an ordinary one is outlined over the page, in each brightness.
TEST(Theme, ButtonsPaintInTheirRoleColours) {
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        applyTheme(*qApp, brightness);
        const KvPalette& p = KvPalette::of(brightness);
        QWidget page;
        // Set before the widget is shown, because Qt evaluates property selectors when it styles a
        // widget; a later change would need the style applied again.
        page.setProperty("kvRole", QStringLiteral("page"));
        page.setAttribute(Qt::WA_StyledBackground);
        page.resize(300, 200);
        QPushButton primary(QStringLiteral("Save"), &page);
        primary.setProperty("kvRole", QStringLiteral("primary"));
        primary.setGeometry(10, 10, 200, 52);
        QPushButton outlined(QStringLiteral("Cancel"), &page);
        outlined.setGeometry(10, 100, 200, 52);
        page.show();
        // The image is in device pixels, so the coordinates below agree with the geometry set
        // above only at a scale factor of 1.
        const QImage image = page.grab().toImage();
        // The primary button covers x 10 to 209 and y 10 to 61, so this point is 4 pixels inside
        // its left edge at mid height, clear of the corners and the centred text. The point after
        // it lies on the bare page, outside both buttons.
        EXPECT_EQ(image.pixelColor(14, 36), p.primary);
        EXPECT_EQ(image.pixelColor(280, 180), p.bg);
        EXPECT_EQ(image.pixelColor(11, 126), p.ink); // the outline
        EXPECT_EQ(image.pixelColor(14, 108), p.bg);  // inside the outline
    }
    setCurrentBrightness(Brightness::Light);
}

// The appearance menu marks the current mode with a check in the accent; the program's sheet
// colours every plain label ink, so the mark has to be painted in its role to keep it.
TEST(Theme, MenuChecksTheCurrentModeInTheAccent) {
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        applyTheme(*qApp, brightness);
        const KvPalette& p = KvPalette::of(brightness);
        QWidget window;
        window.resize(600, 400);
        window.show();
        // The mode stays "dark" in both passes, so the check has to sit on that row even while the
        // light theme is in force: it marks the chosen setting, not the brightness on screen.
        auto* menu = new ThemeMenu(QStringLiteral("dark"), 8, &window);
        QLabel* check = nullptr;
        // The mark is recognised by its text alone; the object name of its parent then tells which
        // row it belongs to.
        for (QLabel* label : menu->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("check"))
                check = label;
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->parentWidget()->objectName(), QStringLiteral("themeDark"));
        const QImage image = check->grab().toImage();
        int accent = 0;
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Smoothed glyph edges are blends of two colours, so only exact matches are
                // counted. Alpha is set to full to make the pixel comparable with the opaque
                // palette values.
                const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
                accent += pixel == p.accentInk.rgba();
                ink += pixel == p.ink.rgba();
            }
        }
        EXPECT_GT(accent, 0);
        EXPECT_EQ(ink, 0);
    }
    applyTheme(*qApp, Brightness::Light);
}

TEST(Theme, FadedChangeCoversTheWindowWithItsOldLook) {
    applyTheme(*qApp, Brightness::Light);
    QWidget window;
    window.setProperty("kvRole", QStringLiteral("page"));
    window.setAttribute(Qt::WA_StyledBackground);
    window.resize(120, 80);
    window.show();

    // With a duration of 0 no overlay is made, yet the new theme is already in force when the call
    // returns.
    EXPECT_EQ(applyThemeFaded(*qApp, Brightness::Dark, &window, 0), nullptr);
    EXPECT_EQ(&kv(), &KvPalette::dark());

    // A QPointer turns null by itself when the overlay is deleted, which is what ends the wait
    // below.
    QPointer<QWidget> overlay = applyThemeFaded(*qApp, Brightness::Light, &window, 200);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(&kv(), &KvPalette::light());
    EXPECT_EQ(overlay->geometry(), window.rect());
    const QImage old = overlay->grab().toImage();
    // The theme is light by now, but the overlay still shows the dark page: it holds the look from
    // before the change.
    EXPECT_EQ(old.pixelColor(60, 40), KvPalette::dark().bg);
    QElapsedTimer waited;
    waited.start();
    // The limit of 2000 ms is ten times the fade, so a slow machine does not fail the test and a
    // stuck overlay does not hang it.
    while (overlay && waited.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() on its own may leave a deleteLater() pending when no outer event loop is
        // running, so deferred deletions are delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(overlay.isNull()) << "the overlay stays after the fade";
}

} // namespace
} // namespace korvane
