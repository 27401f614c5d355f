/*
 * Turns one of two fixed colour tables into a Qt palette, a stylesheet, fonts and the colours that
 * painted controls read through kv(). applyTheme drives the path: it loads the fonts, has
 * buildTheme generate palette and sheet from the same KvPalette, switches the brightness that kv()
 * follows and then hands the results to QApplication. The current brightness, the platform's first
 * window colour and the registered icon fonts live in function-local statics shared by these
 * functions. The functions at the end work out a brightness from a stored setting, the registry,
 * Qt's colour scheme or a window colour.
 */
#include "ui/theme.h"

#include "reports/report_fonts.h"
#include "ui/widgets/focus_ring.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStyleFactory>
#include <QStyleHints>
#include <algorithm>
#include <stdexcept>
#include <string>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

// The icon fonts are compiled into an object library that is archived into this static library;
// referring to its initialiser keeps the linker from dropping it.
static void initIconFontResources() {
    // The macro declares the initialiser it calls at the scope where it stands, so this function
    // has to stay outside namespace korvane; inside it the linker would look for a korvane::
    // symbol.
    Q_INIT_RESOURCE(korvane_icon_fonts);
}

namespace korvane {

namespace {

// fromRgba keeps the top byte as alpha, while the QColor(QRgb) constructor would ignore it. The
// values are therefore written as 0xAARRGGBB, and a colour without its leading FF would come out
// transparent.
QColor argb(QRgb value) {
    return QColor::fromRgba(value);
}

// Designated initialisers: the compiler holds them to the order of the fields, so a colour cannot
// slip onto its neighbour's name.
const KvPalette kLight{
    .bg = argb(0xFFF4F2EC),
    .surface = argb(0xFFFFFFFF),
    .line = argb(0xFFE4DFD3),
    .divider = argb(0xFFEFEBE1),
    .ink = argb(0xFF15233B),
    .muted = argb(0xFF4F5B70),
    .accentInk = argb(0xFF8A6416),
    .accent = argb(0xFFC9973A),
    .heroBg = argb(0xFF15233B),
    .heroBorder = argb(0xFF15233B),
    .heroInk = argb(0xFFFFFFFF),
    .heroMuted = argb(0xFFC8D0DE),
    .heroAccent = argb(0xFFE0B04A),
    .heroLine = argb(0xFF34466A),
    .heroBad = argb(0xFFFF8A80),
    .fieldFill = argb(0xFFFBFAF6),
    .fieldLine = argb(0xFFD6D0C2),
    .focusLine = argb(0xFF15233B),
    .focusRing = argb(0xFF2F6FDE),
    .noticeBg = argb(0xFFFBEFD6),
    .noticeInk = argb(0xFF5C3B00),
    .good = argb(0xFF1F6B3A),
    .bad = argb(0xFFB42318),
    .highlight = argb(0xFFF3E7CC),
    .tableHead = argb(0xFFEFEBE1),
    .tableTotal = argb(0xFFF3E7CC),
    .primary = argb(0xFF15233B),
    .onPrimary = argb(0xFFFFFFFF),
};

// Has the same fields in the same order as kLight. A designated initialiser that is left out still
// compiles and leaves an invalid QColor, so a new field needs a line in both tables.
const KvPalette kDark{
    .bg = argb(0xFF0D1422),
    .surface = argb(0xFF152034),
    .line = argb(0xFF24324B),
    .divider = argb(0xFF24324B),
    .ink = argb(0xFFE8ECF3),
    .muted = argb(0xFF9DA8BA),
    .accentInk = argb(0xFFE0B04A),
    .accent = argb(0xFFE0B04A),
    .heroBg = argb(0xFF1A2740),
    .heroBorder = argb(0xFF4A3D1C),
    .heroInk = argb(0xFFE8ECF3),
    .heroMuted = argb(0xFF9DA8BA),
    .heroAccent = argb(0xFFE0B04A),
    .heroLine = argb(0xFF2F3F5C),
    .heroBad = argb(0xFFFF8A80),
    .fieldFill = argb(0xFF0D1422),
    .fieldLine = argb(0xFF2F3F5C),
    .focusLine = argb(0xFFE0B04A),
    .focusRing = argb(0xFF7AA7FF),
    .noticeBg = argb(0xFF3A3018),
    .noticeInk = argb(0xFFF0C870),
    .good = argb(0xFF6FCF97),
    .bad = argb(0xFFFF8A80),
    .highlight = argb(0xFF2B2614),
    .tableHead = argb(0xFF1A2740),
    .tableTotal = argb(0xFF2B2614),
    .primary = argb(0xFFE0B04A),
    .onPrimary = argb(0xFF0D1422),
};

// Equal to heroAccent in both tables but kept apart from them: changing heroAccent does not move
// this gold, nor the other way round.
constexpr QRgb kGold = 0xFFE0B04A;

// The one place that holds the showing brightness. It is created on first use with Light, which is
// what kv() answers until something is set, and it has no lock, so it belongs to the GUI thread.
Brightness& current() {
    static Brightness brightness = Brightness::Light;
    return brightness;
}

// The application palette before applyTheme first replaced it: what the platform chose, and so
// the only public trace of the desktop's brightness once our palette is in force.
std::optional<QColor>& platformWindowColour() {
    // Empty until the first applyTheme fills it; systemBrightness takes an empty value to mean
    // that the live palette is still the platform's.
    static std::optional<QColor> colour;
    return colour;
}

// The ids and families of the last complete load. An id of -1 is also what Qt returns for a font
// it could not register, so a fresh struct counts as not loaded.
struct IconFonts {
    int filled = -1;
    int outlined = -1;
    QString filledFamily;
    QString outlinedFamily;
};

IconFonts& iconFonts() {
    static IconFonts fonts;
    return fonts;
}

// The statics outlive an application object, but the font database may not keep its fonts that
// long. Asking for the family as well as the id catches an id that now belongs to a different
// font. The test for a negative id comes first, so nothing is looked up before the first load.
bool stillRegistered(int id, const QString& family) {
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family);
}

// Registers one icon font from the resources; its family, or an exception naming the file.
int addIconFont(const char* path, QString& family) {
    // The caller gets the id as the result and the family through the reference; the family is
    // written only after both checks pass, so a failure leaves it as it was.
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty())
        throw std::runtime_error(std::string("could not load the font ") + path);
    family = families.front();
    return id;
}

// HexRgb gives "#rrggbb" and drops the alpha: 0xFFC9973A becomes "#c9973a". A translucent colour
// would reach the stylesheet as opaque.
QString hex(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// The one stylesheet of the program. Only the standard controls are styled here; the shared
// controls paint themselves from kv(). Each kind of button has the theme's label style for its
// kind: filled buttons (primary and tonal) 16 px bold, outlined ones 15 px bold, text buttons
// 14 px semibold. Widgets opt into a variant through the dynamic property kvRole ("page",
// "primary", "tonal", "secondary", "text", "segment"), a destructive outlined button
// into the error colour through kvTone "bad", and fields into the error border through kvError. Qt
// draws borders in whole pixels: the 1.5-unit lines of the design are 2 pixels for outlined buttons
// (they must read as outlined) and 1 pixel for fields, whose focused border of 2 pixels gives back
// the difference in padding so that the text does not move.
QString styleSheetFor(const KvPalette& p) {
    // Each @name stands for a palette field and is replaced below. Among rules of equal weight the
    // later one wins, which is how kvTone "bad" recolours the border of a "secondary" button.
    // Heights are those of the content, without the border: an outlined button is 48 + 2 * 2 = 52
    // high, the same as a borderless primary one. Compact filled buttons get a transparent border
    // for that reason, so that all compact ones named there come to 40 + 2 * 2 = 44. In fields 1 +
    // 9 and 2 + 8 both make 10.
    QString css = QStringLiteral(R"(
QMainWindow, QWidget[kvRole="page"] {
    background-color: @bg; color: @ink;
}
QDialog { background-color: @surface; color: @ink; }
QLabel { color: @ink; }
QToolTip { background-color: @surface; color: @ink; border: 1px solid @line; padding: 4px 8px; }
QMenu {
    background-color: @surface; color: @ink; border: 1px solid @line; border-radius: 8px;
    padding: 6px;
}
QMenu::item { padding: 6px 16px; border-radius: 6px; background-color: transparent; }
QMenu::item:selected { background-color: @highlight; }
QMenu::item:disabled { color: @muted; }
QMenu::separator { height: 1px; background-color: @divider; margin: 4px 8px; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
    background-color: @fieldFill; color: @ink; border: 1px solid @fieldLine; border-radius: 10px;
    padding: 9px 12px; selection-background-color: @highlight; selection-color: @ink;
    font-size: 15px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus {
    border: 2px solid @focusLine; padding: 8px 11px;
}
QLineEdit[kvError="true"], QPlainTextEdit[kvError="true"], QTextEdit[kvError="true"] {
    border: 1px solid @bad;
}
QLineEdit[kvError="true"]:focus, QPlainTextEdit[kvError="true"]:focus,
QTextEdit[kvError="true"]:focus {
    border: 2px solid @bad; padding: 8px 11px;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled {
    color: @muted;
}
QComboBox QAbstractItemView {
    background-color: @surface; color: @ink; border: 1px solid @line;
    selection-background-color: @highlight; selection-color: @ink;
}
QPushButton {
    background-color: transparent; color: @ink; border: 2px solid @ink; border-radius: 12px;
    min-width: 60px; min-height: 48px; padding: 0 20px; font-size: 15px; font-weight: 700;
    outline: none;
}
QPushButton:hover { background-color: @highlight; }
QPushButton:disabled { color: @muted; border-color: @fieldLine; }
QPushButton[kvRole="primary"] {
    background-color: @primary; color: @onPrimary; border: none; min-height: 52px;
    min-width: 64px; font-size: 16px;
}
QPushButton[kvRole="primary"]:disabled { background-color: @fieldLine; color: @muted; }
QPushButton[kvRole="text"] {
    background-color: transparent; color: @accentInk; border: none; min-height: 0; min-width: 0;
    padding: 6px 8px; font-size: 14px; font-weight: 600;
}
QPushButton[kvRole="text"]:hover { background-color: @highlight; }
QPushButton[kvRole="secondary"] { border: 2px solid @fieldLine; }
QPushButton[kvRole="secondary"]:disabled { border-color: @divider; }
QPushButton[kvTone="bad"] { color: @bad; border-color: @bad; }
QPushButton[kvTone="bad"]:disabled { color: @muted; border-color: @fieldLine; }
QPushButton[kvRole="tonal"] {
    background-color: @highlight; color: @ink; border: none; min-height: 44px; padding: 0 16px;
    font-size: 16px;
}
QPushButton[kvRole="tonal"]:hover { background-color: @noticeBg; }
QPushButton[kvRole="tonal"]:disabled { background-color: @divider; color: @muted; }
QPushButton[kvSize="compact"] { min-height: 40px; max-height: 40px; padding: 0 16px; }
QPushButton[kvRole="tonal"][kvSize="bar"] { min-height: 52px; }
QPushButton[kvRole="primary"][kvSize="compact"], QPushButton[kvRole="tonal"][kvSize="compact"],
QPushButton[kvRole="text"][kvSize="compact"] { border: 2px solid transparent; }
QPushButton[kvRole="segment"] {
    background-color: @surface; color: @ink; border: 1px solid @fieldLine; border-radius: 0;
    min-height: 36px; min-width: 0; padding: 0 14px; font-size: 13px; font-weight: 600;
}
QPushButton[kvRole="segment"]:checked { background-color: @heroBg; color: @gold; }
QCheckBox, QRadioButton { color: @ink; spacing: 8px; outline: none; }
QCheckBox::indicator { width: 18px; height: 18px; }
QScrollArea { background-color: transparent; border: none; }
QScrollBar:vertical { background-color: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background-color: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background-color: @fieldLine; border-radius: 3px; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QTableView, QTreeView, QListView {
    background-color: @surface; color: @ink; border: none; gridline-color: @divider;
    selection-background-color: @highlight; selection-color: @ink;
}
QListView[kvRole="tiles"] { background-color: transparent; }
QHeaderView::section {
    background-color: @tableHead; color: @ink; border: none; border-bottom: 1px solid @divider;
    padding: 6px 8px; font-weight: 600;
}
)");
    // Longest names first: "@accent" would otherwise eat the start of "@accentInk".
    std::array<std::pair<QString, QString>, KvPalette::kFieldCount + 1> tokens{};
    // Counts the filled slots: the 28 palette fields take 0 to 27, which leaves n at 28, the last
    // slot of the array, for the gold.
    std::size_t n = 0;
    for (const auto& field : KvPalette::fields())
        tokens[n++] = {QLatin1Char('@') + QLatin1String(field.name), hex(p.*field.colour)};
    // The gold is not a palette field, so fields() does not supply it and it is added by hand.
    tokens[n] = {QStringLiteral("@gold"), hex(kvGold())};
    // Only names of different length can be a prefix of one another, so the order among equally
    // long names does not matter and an unstable sort is enough.
    std::sort(tokens.begin(), tokens.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // A replacement such as "#e0b04a" contains no @, so one pass cannot create a token for a later
    // one. A misspelt name in the sheet matches nothing and stays in the text as it is.
    for (const auto& [token, colour] : tokens)
        css.replace(token, colour);
    // The finished sheet holds plain colour values and no link to the palette, so a change of
    // brightness needs a newly generated sheet.
    return css;
}

// Serves whatever reads its colours from QPalette instead of the stylesheet. Each role is first
// set for all colour groups, then the disabled texts are overridden.
QPalette qtPaletteFor(const KvPalette& p) {
    QPalette pal;
    const auto all = [&pal](QPalette::ColorRole role, const QColor& colour) {
        pal.setColor(QPalette::All, role, colour);
    };
    // Window takes the page background, so after applyTheme the live palette tells our own
    // brightness and no longer the desktop's. That is why applyTheme saves the earlier colour.
    all(QPalette::Window, p.bg);
    all(QPalette::WindowText, p.ink);
    all(QPalette::Base, p.fieldFill);
    all(QPalette::AlternateBase, p.bg);
    all(QPalette::Text, p.ink);
    all(QPalette::Button, p.surface);
    all(QPalette::ButtonText, p.ink);
    all(QPalette::BrightText, p.onPrimary);
    all(QPalette::Highlight, p.highlight);
    all(QPalette::HighlightedText, p.ink);
    all(QPalette::ToolTipBase, p.surface);
    all(QPalette::ToolTipText, p.ink);
    all(QPalette::Link, p.accentInk);
    all(QPalette::LinkVisited, p.accentInk);
    // The shading roles from Light to Shadow take surface and border colours of the palette, so a
    // style that draws frames from them stays within the theme's own shades.
    all(QPalette::Light, p.surface);
    all(QPalette::Midlight, p.line);
    all(QPalette::Mid, p.fieldLine);
    all(QPalette::Dark, p.fieldLine);
    all(QPalette::Shadow, p.line);
    // Hints in fields are the muted colour at alpha 170.
    QColor hint = p.muted;
    // 170 of 255 is about two thirds opaque. The alpha is set on a copy, so the shared palette's
    // muted colour stays opaque.
    hint.setAlpha(170);
    all(QPalette::PlaceholderText, hint);
    // Has to follow the calls above: QPalette::All includes the Disabled group, so setting these
    // first would have them overwritten with ink.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, p.muted);
    return pal;
}

} // namespace

// The reference is to a constant that lives as long as the program, so callers such as buildTheme
// may keep its address.
const KvPalette& KvPalette::light() {
    return kLight;
}

const KvPalette& KvPalette::dark() {
    return kDark;
}

// Everything that is not Dark gets the light table, so there is no failing case.
const KvPalette& KvPalette::of(Brightness brightness) {
    return brightness == Brightness::Dark ? kDark : kLight;
}

const std::array<KvPalette::Field, KvPalette::kFieldCount>& KvPalette::fields() {
    // The array has exactly kFieldCount entries. One entry too many does not compile, but a
    // missing one is filled with a null name and a null member pointer, which styleSheetFor would
    // then follow. A new field therefore needs its entry here and a higher kFieldCount.
    static const std::array<Field, kFieldCount> kFields{{{"bg", &KvPalette::bg},
                                                         {"surface", &KvPalette::surface},
                                                         {"line", &KvPalette::line},
                                                         {"divider", &KvPalette::divider},
                                                         {"ink", &KvPalette::ink},
                                                         {"muted", &KvPalette::muted},
                                                         {"accentInk", &KvPalette::accentInk},
                                                         {"accent", &KvPalette::accent},
                                                         {"heroBg", &KvPalette::heroBg},
                                                         {"heroBorder", &KvPalette::heroBorder},
                                                         {"heroInk", &KvPalette::heroInk},
                                                         {"heroMuted", &KvPalette::heroMuted},
                                                         {"heroAccent", &KvPalette::heroAccent},
                                                         {"heroLine", &KvPalette::heroLine},
                                                         {"heroBad", &KvPalette::heroBad},
                                                         {"fieldFill", &KvPalette::fieldFill},
                                                         {"fieldLine", &KvPalette::fieldLine},
                                                         {"focusLine", &KvPalette::focusLine},
                                                         {"focusRing", &KvPalette::focusRing},
                                                         {"noticeBg", &KvPalette::noticeBg},
                                                         {"noticeInk", &KvPalette::noticeInk},
                                                         {"good", &KvPalette::good},
                                                         {"bad", &KvPalette::bad},
                                                         {"highlight", &KvPalette::highlight},
                                                         {"tableHead", &KvPalette::tableHead},
                                                         {"tableTotal", &KvPalette::tableTotal},
                                                         {"primary", &KvPalette::primary},
                                                         {"onPrimary", &KvPalette::onPrimary}}};
    return kFields;
}

QColor kvGold() {
    return argb(kGold);
}

// Looks the table up anew at each call. A reference kept across a change of theme goes on pointing
// at the old table, so painting code should ask again each time it paints.
const KvPalette& kv() {
    return KvPalette::of(current());
}

Brightness currentBrightness() {
    return current();
}

// Sends no event and repaints nothing; a caller that uses this alone has to update its widgets
// itself.
void setCurrentBrightness(Brightness brightness) {
    current() = brightness;
}

// Sizes are in pixels and not points, so they do not depend on the screen's DPI setting. The cast
// works because Qt 6 counts weights on the CSS scale, where 400 is Normal and 700 is Bold.
QFont sansFont(int pixelSize, int weight) {
    QFont font(QString::fromLatin1(kSansFamily));
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont monoFont(int pixelSize, int weight) {
    QFont font(QString::fromLatin1(kMonoFamily));
    // Only matters when the family cannot be found: Qt then picks another fixed-width font, and
    // columns of figures still line up.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Returns the family name that the font file itself reports, as stored by loadUiFonts, and not a
// name written down in the code.
QString iconFamily(IconStyle style) {
    const IconFonts& fonts = iconFonts();
    return style == IconStyle::Outlined ? fonts.outlinedFamily : fonts.filledFamily;
}

// The text drawn with this font is a ligature name: "close" is shaped into a single glyph. Without
// the icon font the same call would draw the word in letters.
QFont iconFont(int pixelSize, IconStyle style) {
    QFont font(iconFamily(style));
    font.setPixelSize(pixelSize);
    // A missing glyph must show as missing, not as a letter of some other font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

void loadUiFonts() {
    // IBM Plex Sans and Mono in the cuts that the screens use are the same six files that the
    // reports embed; sharing the loader registers each file once.
    loadReportFonts();

    // The initialiser of a static local runs once per process, which the compiled-in resources
    // need, while the fonts below may have to be registered again for a new application object. It
    // must come before the first ":/assets" path is opened.
    static const bool resources = (initIconFontResources(), true);
    (void)resources;
    IconFonts& fonts = iconFonts();
    // Both fonts have to be present to leave early; if either is gone, both are loaded again.
    if (stillRegistered(fonts.filled, fonts.filledFamily) &&
        stillRegistered(fonts.outlined, fonts.outlinedFamily))
        return;
    // Collected in a local first, so the shared struct changes only when both fonts are in. If the
    // second one throws, it keeps its earlier contents.
    IconFonts loaded;
    loaded.filled = addIconFont(":/assets/fonts/MaterialIcons-Regular.ttf", loaded.filledFamily);
    try {
        loaded.outlined =
            addIconFont(":/assets/fonts/MaterialIconsOutlined-Regular.ttf", loaded.outlinedFamily);
    } catch (...) {
        // Takes the first font out again, so a failed attempt does not leave half a pair in the
        // database and a later call can start afresh.
        QFontDatabase::removeApplicationFont(loaded.filled);
        throw;
    }
    fonts = loaded;
}

// Palette and stylesheet come from the same table and so cannot disagree. The struct points at
// that table without owning it.
KvTheme buildTheme(Brightness brightness) {
    const KvPalette& palette = KvPalette::of(brightness);
    return KvTheme{brightness, &palette, qtPaletteFor(palette), styleSheetFor(palette)};
}

void applyTheme(QApplication& app, Brightness brightness) {
    // Must happen before setPalette below and only once: at a second call the live palette is
    // already ours.
    if (!platformWindowColour())
        platformWindowColour() = QGuiApplication::palette().color(QPalette::Window);
    // Can throw, so it runs before the brightness, style, palette or sheet is touched; on a
    // missing font the previous theme stays in force.
    loadUiFonts();
    const KvTheme theme = buildTheme(brightness);
    // Comes before the calls that follow because they send style and palette change events, and
    // handlers such as SegmentedChoice::changeEvent read kv() at once. Set later, they would
    // redraw their icons in the old colours.
    setCurrentBrightness(brightness);
    // create returns null for an unknown style, and then the present one stays. The application
    // takes ownership of the new style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    // The default for text to which the sheet gives no size of its own. Font and palette follow
    // the style because changing the style can reset the palette.
    app.setFont(sansFont(14));
    app.setPalette(theme.qtPalette);
    app.setStyleSheet(theme.styleSheet);
    FocusRing::install();
}

QWidget* applyThemeFaded(QApplication& app, Brightness brightness, QWidget* window,
                         int durationMs) {
    // An invisible window has nothing to fade from; the theme is still applied in full.
    if (!window || !window->isVisible() || durationMs <= 0) {
        applyTheme(app, brightness);
        return nullptr;
    }
    // The picture has to be taken before applyTheme, since afterwards the window would already
    // draw itself in the new colours.
    const QPixmap before = window->grab();
    applyTheme(app, brightness);
    // The window owns the overlay, so closing and deleting the window in the middle of a fade
    // takes the overlay with it.
    auto* overlay = new QLabel(window);
    overlay->setObjectName(QStringLiteral("kvThemeFade"));
    // Clicks pass through to the real controls, which stay usable during the fade.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setPixmap(before);
    overlay->setGeometry(window->rect());
    overlay->raise();
    overlay->show();
    auto* effect = new QGraphicsOpacityEffect(overlay);
    overlay->setGraphicsEffect(effect);
    // The animation is a child of the overlay and the effect belongs to it too, so deleting the
    // overlay cleans up all three. The fade is linear: with 200 ms the old picture is at opacity
    // 0.5 after 100 ms.
    auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(durationMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // deleteLater waits for the event loop, so the animation is not destroyed while it is still
    // emitting finished.
    QObject::connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    fade->start();
    // Valid only until the fade ends; a caller that wants to keep it needs a QPointer.
    return overlay;
}

// The comparison is exact and case-sensitive, and the fallback is the brightness passed in, so
// this function asks the system nothing itself.
Brightness resolveThemeMode(QStringView themeMode, Brightness systemBrightness) {
    if (themeMode == QLatin1String("light"))
        return Brightness::Light;
    if (themeMode == QLatin1String("dark"))
        return Brightness::Dark;
    return systemBrightness;
}

Brightness brightnessFromAppsUseLightTheme(std::optional<int> value) {
    return value && *value == 0 ? Brightness::Dark : Brightness::Light;
}

// lightness() is the HSL value from 0 to 255, halfway between the largest and smallest channel.
// The light background F4F2EC gives (244 + 236) / 2 = 240, so Light; the dark 0D1422 gives about
// 23, so Dark. Exactly 128 counts as Light.
Brightness brightnessOfWindowColour(const QColor& window) {
    return window.lightness() < 128 ? Brightness::Dark : Brightness::Light;
}

Brightness systemBrightness() {
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant value = personalize.value(QStringLiteral("AppsUseLightTheme"));
    bool ok = false;
    // A missing entry yields an invalid QVariant, for which toInt reports failure through ok.
    // Without that check its 0 would be taken for the dark setting.
    const int number = value.toInt(&ok);
    return brightnessFromAppsUseLightTheme(ok ? std::optional<int>(number) : std::nullopt);
#else
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    switch (QGuiApplication::styleHints()->colorScheme()) {
    case Qt::ColorScheme::Dark:
        return Brightness::Dark;
    case Qt::ColorScheme::Light:
        return Brightness::Light;
    // An unknown scheme is no answer, so it falls through to the window colour below.
    default:
        break;
    }
#endif
    // The remembered colour wins once a theme has been applied; before that the live palette is
    // still the platform's and can be read directly.
    return brightnessOfWindowColour(
        platformWindowColour().value_or(QGuiApplication::palette().color(QPalette::Window)));
#endif
}

} // namespace korvane
