#include "window/title_strip.h"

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
  QWidget* form = window();
  QWindow* handle = form->windowHandle();
  FManualDrag = !(handle && handle->startSystemMove());
  FGrabOffset = event->globalPosition().toPoint() - form->frameGeometry().topLeft();
  event->accept();
}

void TTitleStrip::mouseMoveEvent(QMouseEvent* event) {
  if (FManualDrag && (event->buttons() & Qt::LeftButton)) {
    window()->move(event->globalPosition().toPoint() - FGrabOffset);
    event->accept();
    return;
  }
  if (FMarked && !(event->buttons() & Qt::LeftButton)) {
    // A system move swallows the release; the first move after it ends the drag.
    FMarked = false;
    emit DragEnded();
  }
  QLabel::mouseMoveEvent(event);
}

void TTitleStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (FMarked) {
    FMarked = false;
    FManualDrag = false;
    emit DragEnded();
  }
  QLabel::mouseReleaseEvent(event);
}

}  // namespace vc
