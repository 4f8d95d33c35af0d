/*
 * Paints a held QImage scaled into the contents rectangle, keeping its proportions and centred,
 * and falls back to QLabel's own painting when no image is held. PictureRect is the one placement
 * used for painting.
 */
#include "widgets/image_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace vc {

TImageView::TImageView(QWidget* parent) : QLabel(parent) {}

void TImageView::SetPicture(const QImage& picture) {
  FPicture = picture;
  update();
}

void TImageView::ClearPicture() {
  FPicture = QImage();
  // Clears any text or pixmap the label itself holds as well.
  QLabel::clear();
  update();
}

QRect TImageView::PictureRect() const {
  if (FPicture.isNull()) return {};
  QSize size = FPicture.size();
  // Example: 1920x1080 in a 356x212 content area scales to 356x200, leaving 12 rows split above
  // and below.
  size.scale(contentsRect().size(), Qt::KeepAspectRatio);
  QRect target(QPoint(0, 0), size);
  target.moveCenter(contentsRect().center());
  return target;
}

void TImageView::paintEvent(QPaintEvent* event) {
  if (FPicture.isNull()) {
    QLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // Smooth scaling costs well under a millisecond at this view's size.
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(PictureRect(), FPicture);
}

void TImageView::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // Only the left button announces a click, after the base handler has run.
  if (event->button() == Qt::LeftButton) emit Clicked();
}

}  // namespace vc
