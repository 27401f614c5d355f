#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

class QApplication;
class QWidget;

namespace korvane {

enum class Brightness { Light, Dark };

// The named colours every screen paints with. Screens and shared controls take their colours
// from kv() and never write a colour value themselves (the one exception is kvGold() below). All
// colours are opaque; a role that needs a translucent shade applies its alpha where it is used.
struct KvPalette {
    QColor bg;         // page background, title bar, sidebar
    QColor surface;    // cards, square icon buttons, date chips, menus, dialogs, navigation bar
    QColor line;       // hairline borders of cards, chips and file rows; sidebar edge
    QColor divider;    // dividers and the rules between table rows
    QColor ink;        // primary text and icons
    QColor muted;      // secondary text, field and section labels, unselected navigation
    QColor accentInk;  // accent for text: text buttons, eyebrow captions, links
    QColor accent;     // accent for marks: active step, highlighted field border
    QColor heroBg;     // hero cards (dark result panels), inverted pills, selected segment
    QColor heroBorder; // border of hero cards
    QColor heroInk;    // text on hero cards
    QColor heroMuted;  // labels and units on hero cards
    QColor heroAccent; // accent on hero cards
    QColor heroLine;   // dividers on hero cards
    QColor heroBad;    // errors on hero cards, where `bad` is too dark to read
    QColor fieldFill;  // input fields and quiet panels
    QColor fieldLine;  // border of input fields and outlined secondary buttons
    QColor focusLine;  // border of the focused input field
    QColor focusRing;  // the ring around the control that has the keyboard focus
    QColor noticeBg;   // notice boxes, warning pills (alpha 110: highlighted field, warning row)
    QColor noticeInk;  // text and icon of notice boxes and warning pills
    QColor good;       // success
    QColor bad;        // errors and destructive actions
    QColor highlight;  // selection: navigation indicator, selected sidebar item, ordinary pills
    QColor tableHead;  // table header rows
    QColor tableTotal; // table total rows
    QColor primary;    // filled buttons, checked check boxes
    QColor onPrimary;  // text and icons on primary controls

    static const KvPalette& light();
    static const KvPalette& dark();
    static const KvPalette& of(Brightness brightness);

    // The fields in declaration order, by name, for code that has to walk all of them (the
    // stylesheet check, debugging views).
    struct Field {
        const char* name;
        QColor KvPalette::*colour;
    };
    static constexpr std::size_t kFieldCount = 28;
    static const std::array<Field, kFieldCount>& fields();
};

// The gold of the big numbers on hero cards, of the text of inverted pills and of the selected
// segment's text: the same in both brightnesses, so it is not part of the palette.
QColor kvGold();

// The palette of the brightness showing. Light until a theme is applied, so a control built
// before (or outside) the themed application still gets sensible colours.
const KvPalette& kv();
Brightness currentBrightness();
// Switches what kv() returns without touching the application (applyTheme does both).
void setCurrentBrightness(Brightness brightness);

// Font families of the screens: every text is IBM Plex Sans; numbers, dates, codes and small
// capital captions are IBM Plex Mono.
inline constexpr const char* kSansFamily = "IBM Plex Sans";
inline constexpr const char* kMonoFamily = "IBM Plex Mono";

// A font of the screens at a pixel size and weight (CSS numbers: 400, 500, 600, 700).
QFont sansFont(int pixelSize, int weight = 400);
QFont monoFont(int pixelSize, int weight = 500);

// The icon fonts: Material Icons, filled and outlined; a glyph is chosen by its ligature name
// ("settings", "calculate") or code point. Empty before loadUiFonts().
enum class IconStyle { Filled, Outlined };
QString iconFamily(IconStyle style);
QFont iconFont(int pixelSize, IconStyle style = IconStyle::Filled);

// Registers IBM Plex Sans and Mono and both icon fonts with the running QGuiApplication's font
// database (once per application object). Throws std::runtime_error naming a font that is
// missing.
void loadUiFonts();

// Everything that one brightness looks like: the Qt palette and the one stylesheet of the
// program, both generated from the KvPalette. Building it has no side effects.
struct KvTheme {
    Brightness brightness = Brightness::Light;
    const KvPalette* palette = nullptr;
    QPalette qtPalette;
    QString styleSheet;
};
KvTheme buildTheme(Brightness brightness);

// Makes `brightness` the showing theme: loads the fonts, sets the Fusion style (so that both
// platforms draw from the same palette), the Qt palette, the stylesheet and IBM Plex Sans as the
// application font, and what kv() returns.
void applyTheme(QApplication& app, Brightness brightness);

// applyTheme with a cross-fade: a picture of `window` as it was is laid over it and fades out
// over `durationMs`, so the change of brightness does not flash. With no visible window or a
// duration of 0 it is applyTheme alone. Returns the overlay (it deletes itself at the end) or
// nullptr.
QWidget* applyThemeFaded(QApplication& app, Brightness brightness, QWidget* window,
                         int durationMs = 200);

// The stored setting themeMode: exactly "light" or "dark" choose that brightness; anything else
// ("system", an empty or unknown value, "Light") follows the operating system.
Brightness resolveThemeMode(QStringView themeMode, Brightness systemBrightness);

// The Windows registry value AppsUseLightTheme: 0 means dark; any other value, or none, light.
Brightness brightnessFromAppsUseLightTheme(std::optional<int> value);

// A platform palette's window colour read as a brightness: dark when its lightness is below
// the middle.
Brightness brightnessOfWindowColour(const QColor& window);

// The operating system's brightness now: on Windows the registry value, elsewhere the colour
// scheme Qt reports (Qt 6.5 and later) or else the brightness of the platform palette as it was
// before the program's own palette replaced it. Needs a QGuiApplication.
Brightness systemBrightness();

} // namespace korvane
