/*
 * Lets a frameless window be resized from its border. EdgesAt finds the edges a window-relative
 * point lies on, EdgeCursor picks the matching pointer, and ResizedFrame computes a frame that
 * keeps at least the minimum size. TEdgeResizer filters mouse events of the window and of each
 * widget given to Watch. Hovering sets the cursor. A left press on an edge asks the window system
 * to resize, and only when that is refused does the resizer record the start frame and pointer and
 * follow moves until release.
 */
#include "window/edge_resize.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vc {

Qt::Edges EdgesAt(const QPoint& point, const QSize& size, int band) {
  Qt::Edges edges;
  // A point outside the rectangle gives no edges, however close it is to the border.
  if (point.x() < 0 || point.y() < 0 || point.x() >= size.width() || point.y() >= size.height())
    return edges;
  // With band 5 and width 842, x 840 is at least 837 and gives RightEdge; a y of 2 adds TopEdge,
  // which makes a corner.
  if (point.x() < band) edges |= Qt::LeftEdge;
  if (point.x() >= size.width() - band) edges |= Qt::RightEdge;
  if (point.y() < band) edges |= Qt::TopEdge;
  if (point.y() >= size.height() - band) edges |= Qt::BottomEdge;
  return edges;
}

Qt::CursorShape EdgeCursor(Qt::Edges edges) {
  const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
  const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
  if (horizontal && vertical) {
    // Top-left and bottom-right take the falling diagonal; the other two corners take the rising
    // one.
    const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) ||
                         edges == (Qt::RightEdge | Qt::BottomEdge);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
  }
  if (horizontal) return Qt::SizeHorCursor;
  if (vertical) return Qt::SizeVerCursor;
  return Qt::ArrowCursor;
}

QRect ResizedFrame(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum) {
  QRect frame = start;
  // With start left 100, right 941 and minimum width 842, a delta of -50 gives min(50, 100) = 50,
  // which widens the frame. A delta of +30 gives min(130, 100) = 100, so the edge stops at the
  // minimum width.
  if (edges & Qt::LeftEdge) frame.setLeft(qMin(start.left() + delta.x(), start.right() + 1 - minimum.width()));
  if (edges & Qt::RightEdge) frame.setRight(qMax(start.right() + delta.x(), start.left() + minimum.width() - 1));
  if (edges & Qt::TopEdge) frame.setTop(qMin(start.top() + delta.y(), start.bottom() + 1 - minimum.height()));
  if (edges & Qt::BottomEdge)
    frame.setBottom(qMax(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
  return frame;
}

TEdgeResizer::TEdgeResizer(QWidget* window) : QObject(window), FWindow(window) { Watch(window); }

void TEdgeResizer::Watch(QWidget* widget) {
  widget->setMouseTracking(true);  // the pointer changes over an edge without a button down
  widget->installEventFilter(this);
}

bool TEdgeResizer::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
      type != QEvent::MouseButtonRelease)
    return QObject::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  auto* mouse = static_cast<QMouseEvent*>(event);
  const QPoint global = mouse->globalPosition().toPoint();

  if (FManualEdges) {
    if (type == QEvent::MouseMove) {
      // Each move is computed from the start frame and the total pointer travel, not from the last
      // step.
      FWindow->setGeometry(ResizedFrame(FStartFrame, FManualEdges, global - FStartMouse,
                                        FWindow->minimumSize()));
    } else if (type == QEvent::MouseButtonRelease) {
      FManualEdges = {};
    }
    // While a manual resize runs, every mouse event of a watched widget is consumed.
    return true;
  }

  // A window whose minimum and maximum sizes are equal finds no edges and so shows no resize
  // pointer.
  const bool resizable = !FWindow->isMaximized() && !FWindow->isFullScreen() &&
                         FWindow->minimumSize() != FWindow->maximumSize();
  const Qt::Edges edges =
      resizable ? EdgesAt(widget->mapTo(FWindow, mouse->position().toPoint()), FWindow->size(), Band)
                : Qt::Edges();
  if (type == QEvent::MouseMove && !(mouse->buttons() & Qt::LeftButton)) {
    // Only a pointer this object set is taken back.
    const char* const mark = "vcEdgeCursor";
    if (edges) {
      widget->setCursor(EdgeCursor(edges));
      // The property marks widgets whose cursor this filter set, so a cursor a widget chose itself
      // is not unset when the pointer leaves the border.
      widget->setProperty(mark, true);
    } else if (widget->property(mark).toBool()) {
      widget->unsetCursor();
      widget->setProperty(mark, false);
    }
    // The move still reaches the widget.
    return false;
  }
  if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
    QWindow* handle = FWindow->windowHandle();
    // startSystemResize returns false where the platform offers no system resize; setting
    // FManualEdges then routes the following events to the manual path above. The press is
    // consumed in both cases.
    if (!(handle && handle->startSystemResize(edges))) {
      FManualEdges = edges;
      FStartFrame = FWindow->geometry();
      FStartMouse = global;
    }
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vc
