#pragma once
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vc {

// The window edges a point (window coordinates) lies on when it is within
// band pixels of the border of a window of the given size.
Qt::Edges EdgesAt(const QPoint& point, const QSize& size, int band);
// The mouse pointer that says "drag to resize" over those edges.
Qt::CursorShape EdgeCursor(Qt::Edges edges);
// The window's frame after dragging its edges by delta, never under the
// minimum size (the opposite edges stay where they were).
QRect ResizedFrame(const QRect& start, Qt::Edges edges, const QPoint& delta, const QSize& minimum);

// Lets a frameless window be resized by dragging its edges and corners. It
// watches the window and the widgets that cover its border (the title
// strip): over an edge the pointer changes, and a press there hands the
// resize to the window system; where none is offered (no window manager) it
// follows the mouse itself. A maximised window is not resized.
class TEdgeResizer final : public QObject {
  Q_OBJECT
 public:
  static constexpr int Band = 5;

  explicit TEdgeResizer(QWidget* window);
  // A widget along the window's border whose mouse events are looked at too.
  void Watch(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* FWindow;
  Qt::Edges FManualEdges;  // a resize this object runs; none while idle
  QRect FStartFrame;
  QPoint FStartMouse;
};

}  // namespace vc
