#pragma once
#include <QLabel>
#include <QPoint>

namespace vc {

// The invisible strip along the top of a frameless window that moves the
// window when dragged. It asks the window system to move the window; where
// that is not offered (no window manager), it moves the window itself.
class TTitleStrip final : public QLabel {
  Q_OBJECT
 public:
  explicit TTitleStrip(QWidget* parent);

 signals:
  // The drag ended (the window may have moved).
  void DragEnded();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool FManualDrag = false;
  bool FMarked = false;
  QPoint FGrabOffset;
};

}  // namespace vc
