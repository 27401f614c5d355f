/*
 * Filters the native window's mouse events before its widgets get them. Moves with no button held
 * choose the cursor, a left press on an edge starts the system resize, and leaving the window
 * restores the cursor. overrideCursor_ records whether this object has an entry on the
 * application's cursor stack, so it holds at most one.
 */
#include "ui/shell/window_edges.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

namespace korvane {

WindowEdges::WindowEdges(QWindow* window) : QObject(window), window_(window) {
    window_->installEventFilter(this);
}

WindowEdges::~WindowEdges() {
    // The override cursor belongs to the whole application and would otherwise outlast this
    // object.
    setCursorFor({});
}

Qt::Edges WindowEdges::edgesAt(QPointF pos, QSize size) {
    Qt::Edges edges;
    // For a width of 800, x below 6 is left and x from 794 is right; the point (3, 2) yields left
    // and top together, a corner.
    if (pos.x() < kGrip)
        edges |= Qt::LeftEdge;
    if (pos.x() >= size.width() - kGrip)
        edges |= Qt::RightEdge;
    if (pos.y() < kGrip)
        edges |= Qt::TopEdge;
    if (pos.y() >= size.height() - kGrip)
        edges |= Qt::BottomEdge;
    return edges;
}

void WindowEdges::setCursorFor(Qt::Edges edges) {
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        shape = Qt::SizeFDiagCursor;
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        shape = Qt::SizeBDiagCursor;
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        shape = Qt::SizeHorCursor;
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        shape = Qt::SizeVerCursor;

    // Setting pushes a cursor and changing replaces the top one, so moving from edge to corner
    // still needs just one restore.
    if (edges && !overrideCursor_) {
        QGuiApplication::setOverrideCursor(shape);
        overrideCursor_ = true;
    } else if (edges) {
        QGuiApplication::changeOverrideCursor(shape);
    } else if (overrideCursor_) {
        QGuiApplication::restoreOverrideCursor();
        overrideCursor_ = false;
    }
}

bool WindowEdges::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_)
        return false;
    // Maximized and full-screen windows get neither the resize cursor nor the resize.
    const bool resizable = window_->visibility() == QWindow::Windowed;
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->buttons() == Qt::NoButton)
            setCursorFor(resizable ? edgesAt(mouse->position(), window_->size()) : Qt::Edges());
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = edgesAt(mouse->position(), window_->size());
        // The press is swallowed only if the system resize started; otherwise it goes on to the
        // widgets.
        if (resizable && edges && mouse->button() == Qt::LeftButton &&
            window_->startSystemResize(edges))
            return true;
        break;
    }
    case QEvent::Leave:
        setCursorFor({});
        break;
    default:
        break;
    }
    return false;
}

} // namespace korvane
