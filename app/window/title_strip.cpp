/*
 * Makes a label a draggable title bar. A left press marks a possible drag. Moving past the
 * platform's drag distance starts a system move or, when that is refused, a manual move. A
 * release, or the first move without the button held, ends it with DragEnded. A left double click
 * clears the drag state and emits DoubleClicked.
 */
#include "window/title_strip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace vc {

TTitleStrip::TTitleStrip(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("LabelFormTop"));
  setAttribute(Qt::WA_TranslucentBackground);
}

void TTitleStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
  FMarked = true;
  FMoving = false;
  FManualDrag = false;
  FPressAt = event->globalPosition().toPoint();
  // The offset keeps the grabbed point under the cursor. Pressed at (500,300) with the frame at
  // (400,280), it is (100,20), and a move to (600,350) puts the frame at (500,330).
  FGrabOffset = FPressAt - window()->frameGeometry().topLeft();
  event->accept();
}

void TTitleStrip::mouseMoveEvent(QMouseEvent* event) {
  const bool held = event->buttons() & Qt::LeftButton;
  if (FMarked && held && !FMoving) {
    const QPoint travelled = event->globalPosition().toPoint() - FPressAt;
    if (travelled.manhattanLength() < QApplication::startDragDistance()) return;
    QWidget* form = window();
    // A maximised window stays where it is.
    if (form->isMaximized()) return;
    FMoving = true;
    QWindow* handle = form->windowHandle();
    FManualDrag = !(handle && handle->startSystemMove());
  }
  if (FManualDrag && held) {
    window()->move(event->globalPosition().toPoint() - FGrabOffset);
    event->accept();
    return;
  }
  if (FMarked && !held) {
    // A system move swallows the release; the first move after it ends the drag.
    FMarked = false;
    FMoving = false;
    emit DragEnded();
  }
  QLabel::mouseMoveEvent(event);
}

void TTitleStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (FMarked) {
    FMarked = false;
    FMoving = false;
    FManualDrag = false;
    emit DragEnded();
  }
  QLabel::mouseReleaseEvent(event);
}

void TTitleStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLabel::mouseDoubleClickEvent(event);
  FMarked = false;
  FMoving = false;
  FManualDrag = false;
  event->accept();
  emit DoubleClicked();
}

}  // namespace vc
