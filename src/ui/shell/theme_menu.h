#pragma once

#include <QWidget>
#include <functional>
#include <string>

namespace korvane {

class AppStore;

// Stores the theme mode the user chose ("light", "dark" or "system") unless it is the one in
// force; the root follows the store. A refused save is told over `context`.
void chooseThemeMode(QWidget* context, AppStore& store, const std::string& mode);

// The icon-font glyph of a theme mode: a sun, a moon, or the half-filled circle of "follow the
// system" for anything else.
QString themeModeGlyph(const QString& mode);

// The appearance menu over the whole frame: a transparent layer that swallows every click and
// closes the menu, and on it the panel with "APPEARANCE" and the modes Light, Dark and "Same as
// Windows". Choosing a row closes the menu first, then reports the mode; Escape only closes it.
class ThemeMenu : public QWidget {
    Q_OBJECT
public:
    ThemeMenu(const QString& currentMode, int rightInset, QWidget* over);

    QWidget* panel() const { return panel_; }

signals:
    void chosen(const QString& mode);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* panel_ = nullptr;
    int rightInset_;
};

} // namespace korvane
