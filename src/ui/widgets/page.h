#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class KvLabel;
class BackSquare;

// The top line of a page: an optional back square, then the eyebrow caption over the title, then
// an optional trailing control; the row aligns its children on their bottom edges.
class PageHeader : public QWidget {
public:
    explicit PageHeader(const QString& title, const QString& eyebrow = {},
                        QWidget* trailing = nullptr, BackSquare* back = nullptr,
                        QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setEyebrow(const QString& eyebrow);
    // Replaces the trailing control (nullptr removes it); the header takes ownership.
    void setTrailing(QWidget* trailing);
    // Replaces the back square (nullptr removes it); the header takes ownership.
    void setBack(BackSquare* back);

    QString title() const;
    QString eyebrow() const;
    KvLabel* titleLabel() const { return title_; }
    KvLabel* eyebrowLabel() const { return eyebrow_; }
    QWidget* trailing() const { return trailing_; }
    BackSquare* back() const { return back_; }

private:
    void orderControls();

    QHBoxLayout* row_;
    KvLabel* eyebrow_;
    KvLabel* title_;
    QWidget* trailing_ = nullptr;
    BackSquare* back_ = nullptr;
};

// The object name of the band that holds a page's action bar.
inline constexpr const char* kActionBarName = "pageActionBar";

// The shape of every page: a header over a scroll area that holds the content, and an optional
// bar fixed at the bottom for the page's main action. Subclasses add their controls to
// bodyLayout() and re-read the store in refresh().
class Page : public QWidget {
public:
    explicit Page(const QString& title, const QString& eyebrow = {}, QWidget* parent = nullptr);

    PageHeader* header() const { return header_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* body() const { return body_; }
    // The column inside the scroll area; a stretch at its end keeps the content at the top.
    QVBoxLayout* bodyLayout() const { return bodyLayout_; }
    // Adds a control to the body column (before the closing stretch).
    void addToBody(QWidget* widget);

    // Puts `bar` (a button, or a row of them) in the bar fixed at the bottom, replacing any
    // there was; nullptr hides the bar. With `ruled`, a line runs across the page's whole width
    // along the bar's top. The page takes ownership.
    void setActionBar(QWidget* bar, bool ruled = false);
    QWidget* actionBar() const { return actionBar_; }
    // The band at the bottom that holds the action bar, with its padding and rule, in this page's
    // coordinates; empty without a bar. What floats over the page keeps clear of it.
    QRect actionBarArea() const;

    // Gives the header a back square (or a close square) that asks this page to close.
    void setBackButton(bool close = false);

    // The button that Enter or Return presses from anywhere on the page while it is enabled and
    // shown, unless the focused control has a use of its own for the key (a focused button
    // presses itself). The page does not own it; nullptr: Enter presses nothing.
    void setMainAction(QAbstractButton* button);
    QAbstractButton* mainAction() const;
    // Lets Escape close a page that shows no back or close square (one that ends a flow).
    void setEscapeCloses(bool closes) { escapeCloses_ = closes; }
    // Whether Escape asks this page to close: it shows a back or close square, or was made to.
    // A page at the root of its stack shows none, and Escape leaves it as it is.
    bool escapeCloses() const;

    // Reads the store afresh and updates what the page shows. Never recreates the focused field.
    virtual void refresh() {}
    // What a page connects to the store's announcement: refresh() now, or, while the page lies
    // hidden in its stack (a destination not chosen, a page covered by another) or waits for its
    // window (see fillWhenShown), once it is shown. A dip saved in a round then costs no rebuild
    // of the pages below it.
    void refreshWhenShown();
    // Whether the page may be left now (a page with unsaved input may refuse).
    virtual bool canClose() { return true; }

    // What leaving this page does: set by whatever shows it (the page stack).
    void setCloseHandler(std::function<void(Page*)> handler) { closeHandler_ = std::move(handler); }
    // Closes the page through the handler if canClose() allows. Returns whether it was closed.
    bool requestClose();

protected:
    // What the constructor of a page that is costly to fill calls instead of refresh(): the page
    // reads nothing until it is on screen, also when it is built before its window shows (the
    // home makes every destination at start), and then refreshes once.
    void fillWhenShown();

    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    PageHeader* header_;
    QScrollArea* scroll_;
    QWidget* body_;
    QVBoxLayout* bodyLayout_;
    QWidget* barRule_;
    QWidget* barHolder_;
    QVBoxLayout* barLayout_;
    QWidget* actionBar_ = nullptr;
    std::function<void(Page*)> closeHandler_;
    QPointer<QAbstractButton> mainAction_;
    // Whether the page may refresh now: not hidden in its stack, and on screen if it waits for
    // its window.
    bool seen() const;
    // The refresh that is owed, if it may run now.
    void catchUp();

    bool escapeCloses_ = false;
    bool stale_ = false; // a refresh is owed
    bool waitsForWindow_ = false;
};

} // namespace korvane
