#pragma once

#include <QObject>

class QWindow;

namespace korvane {

// Lets a frameless window be resized from its edges and corners: a press within a few units of
// the border hands the drag to the window manager, and the cursor shows the resize shape there.
// It watches the native window, so the widgets under the border need not cooperate.
class WindowEdges : public QObject {
    Q_OBJECT
public:
    static constexpr int kGrip = 6;

    explicit WindowEdges(QWindow* window);
    ~WindowEdges() override;

    // The edges that a point (in window coordinates) is on, for a window of the given size.
    static Qt::Edges edgesAt(QPointF pos, QSize size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCursorFor(Qt::Edges edges);

    QWindow* window_;
    bool overrideCursor_ = false;
};

} // namespace korvane
