#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace korvane {

// The one mark of keyboard focus in every window: a rounded ring in the palette's focusRing,
// kFocusRingWidth wide, kFocusRingOffset clear of the focused control's edge, so that it reads
// against whatever surrounds the control (a filled button keeps its own face inside the ring).
// It shows while the user moves with the keyboard (Tab, Shift+Tab, a shortcut) and goes with the
// first mouse press, as a browser's focus-visible does. Where the ring would leave the visible
// part of a scroll area or the window, it is drawn inside that edge instead.
inline constexpr int kFocusRingWidth = 2;
inline constexpr int kFocusRingOffset = 2;
inline constexpr int kFocusRingRadius = 12;

class FocusRing : public QWidget {
public:
    // Starts the ring for the whole application; once is enough, more calls do nothing.
    static void install();
    // The ring of `window`'s top-level window, or nullptr before it first showed there.
    static FocusRing* of(const QWidget* window);

    // The control the ring surrounds while it shows; nullptr when it is hidden.
    QWidget* target() const { return isVisible() ? target_.data() : nullptr; }

    // Floating widgets lie over a page's scrolling content (the notice, a floating button): the
    // ring scrolls a focused control out from under them. Marks `widget` as one.
    static void markFloating(QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class FocusRingWatch;
    explicit FocusRing(QWidget* window);
    void follow(QWidget* target);
    void place();

    QPointer<QWidget> target_;
};

} // namespace korvane
