#pragma once

#include <QPointer>
#include <QWidget>

namespace korvane {

class GlyphButton;
enum class ShellCommand;
class StoreNotifier;
class ThemeMenu;

// The window's own chrome around a page: a 44-unit title bar (drag area, theme button, and the
// minimize, maximize/restore and close buttons) over the page. Without window control (see
// desktop_window.h) the bar keeps only the theme button and the platform frames the window.
// While the first-run setup is not done, the page is at most 720 units wide on a wide window.
class DesktopFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 44;
    // The widest a page gets on a wide window while the first-run setup is not done.
    static constexpr int kSetupMaxWidth = 720;

    DesktopFrame(StoreNotifier& notifier, QWidget* page, QWidget* parent = nullptr);

    QWidget* page() const { return page_; }
    ThemeMenu* themeMenu() const;
    void openThemeMenu();
    // What the close square does; the closing shortcuts take the same way.
    void closeWindow();
    // Carries out a keyboard shortcut of the window.
    void run(ShellCommand command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void applySetupWidth();
    void updateMaximizeGlyph();

    StoreNotifier& notifier_;
    QWidget* page_;
    GlyphButton* themeButton_ = nullptr;
    GlyphButton* maximizeButton_ = nullptr;
    QPointer<ThemeMenu> menu_;
    bool edgesInstalled_ = false;
};

} // namespace korvane
