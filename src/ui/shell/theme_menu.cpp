/*
 * Builds the appearance menu as a child layer covering the widget it opens over, and provides the
 * function that stores a mode. The constructor builds the panel, places it, shows it and takes the
 * focus; an event filter then keeps the layer as large as its parent. A chosen row, a press
 * elsewhere or Escape hides the layer and schedules its deletion, but only a row emits chosen().
 * The menu itself never writes to the store.
 */
#include "ui/shell/theme_menu.h"

#include "data/store.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/store_change.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {
namespace {

constexpr int kPanelWidth = 210;
constexpr int kPanelTop = 42;

struct ModeRow {
    const char* mode;
    const char* label;
    const char* objectName;
};
constexpr ModeRow kRows[] = {
    {"light", "Light", "themeLight"},
    {"dark", "Dark", "themeDark"},
    {"system", "Same as Windows", "themeSystem"},
};

// A glyph painted in its palette role: the program's sheet colours every plain label ink, which
// would win over a colour set on the label's palette.
KvLabel* glyphLabel(const QString& glyph, KvRole role) {
    auto* label = new KvLabel(glyph, role);
    label->setFont(iconFont(18, IconStyle::Outlined));
    return label;
}

} // namespace

void chooseThemeMode(QWidget* context, AppStore& store, const std::string& mode) {
    if (store.settings().themeMode == mode)
        return;
    // Both lambdas capture by reference, so they are valid only while this call runs.
    storeChanged(context,
                 [&] { store.updateSettings([&](AppSettings& s) { s.themeMode = mode; }); });
}

QString themeModeGlyph(const QString& mode) {
    if (mode == QLatin1String("light"))
        return QStringLiteral("light_mode");
    if (mode == QLatin1String("dark"))
        return QStringLiteral("dark_mode");
    return QStringLiteral("contrast");
}

ThemeMenu::ThemeMenu(const QString& currentMode, int rightInset, QWidget* over)
    : QWidget(over), rightInset_(rightInset) {
    setObjectName(QStringLiteral("themeMenuLayer"));
    // Without a background of its own the layer lets the widgets beneath it show through.
    setAttribute(Qt::WA_NoSystemBackground);

    const KvPalette& p = kv();
    auto* panel = new QFrame(this);
    panel_ = panel;
    panel->setObjectName(QStringLiteral("themeMenu"));
    panel->setFixedWidth(kPanelWidth);
    panel->setAutoFillBackground(true);
    // The id selector keeps this background and radius on the panel; a bare rule would also reach
    // the widgets inside it.
    panel->setStyleSheet(QStringLiteral("#themeMenu { background: %1; border-radius: 12px; }")
                             .arg(p.surface.name()));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    QColor shade = p.ink;
    shade.setAlpha(60);
    shadow->setColor(shade);
    panel->setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 10, 6, 6);
    column->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("APPEARANCE"));
    QFont captionFont = monoFont(11);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    caption->setFont(captionFont);
    caption->setContentsMargins(10, 0, 0, 6);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(p.muted.name()));
    column->addWidget(caption);

    for (const ModeRow& row : kRows) {
        const QString mode = QString::fromLatin1(row.mode);
        // A current mode that matches no row leaves all of them without a tick or heavier label.
        const bool current = mode == currentMode;
        auto* button = new QPushButton(panel);
        button->setObjectName(QString::fromLatin1(row.objectName));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        // The button has no text of its own, only labels laid over it, so the row's height is set
        // here.
        button->setMinimumHeight(40);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; "
                                             "background: transparent; } "
                                             "QPushButton:hover { background: %1; }")
                                  .arg(p.highlight.name()));
        auto* line = new QHBoxLayout(button);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(12);
        line->addWidget(glyphLabel(themeModeGlyph(mode), &KvPalette::ink));
        auto* label = new QLabel(QString::fromLatin1(row.label));
        label->setFont(sansFont(14, current ? 600 : 400));
        line->addWidget(label, 1);
        if (current)
            line->addWidget(glyphLabel(QStringLiteral("check"), &KvPalette::accentInk));
        // The layout has made the labels children of the button, which is how they are found here.
        // Letting the mouse through them keeps hover and clicks on the button across the whole
        // row.
        for (QLabel* child : button->findChildren<QLabel*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(button, &QPushButton::clicked, this, [this, mode] {
            // Closed before the store hears of it, so the rebuild never sees an open menu.
            hide();
            // Deletion waits for the event loop because this runs inside a signal of the menu's
            // own child; the object is still alive for the emit below.
            deleteLater();
            emit chosen(mode);
        });
        column->addWidget(button);
    }

    over->installEventFilter(this);
    place();
    show();
    raise();
    // Escape reaches keyPressEvent only while the layer has the keyboard focus.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}

void ThemeMenu::place() {
    setGeometry(parentWidget()->rect());
    panel_->adjustSize();
    // With a layer 1000 wide and an inset of 20, the panel starts at 770 and ends 20 short of the
    // right edge.
    panel_->move(width() - rightInset_ - kPanelWidth, kPanelTop);
}

bool ThemeMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ThemeMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape)
        return QWidget::keyPressEvent(event);
    hide();
    deleteLater();
}

// Presses on the caption or the panel's padding arrive here too, since those widgets leave them
// unhandled, so they also close the menu.
void ThemeMenu::mousePressEvent(QMouseEvent* event) {
    event->accept();
    hide();
    deleteLater();
}

} // namespace korvane
