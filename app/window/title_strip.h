#pragma once
#include <QLabel>
#include <QPoint>

namespace vc {

// The invisible strip along the top of a frameless window that moves the
// window when dragged and maximises or restores it on a double click. It
// asks the window system to move the window once the mouse has moved a
// little with the button down (so that a double click stays a click); where
// moving is not offered (no window manager), it moves the window itself.
class TTitleStrip final : public QLabel {
  Q_OBJECT
 public:
  explicit TTitleStrip(QWidget* parent);

 signals:
  // The drag ended (the window may have moved).
  void DragEnded();
  void DoubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool FManualDrag = false;
  bool FMarked = false;
  bool FMoving = false;  // the window system or this strip moves the window
  QPoint FPressAt;       // global position of the press
  QPoint FGrabOffset;
};

}  // namespace vc
