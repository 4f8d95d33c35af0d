#include "window/skin.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

namespace vc {

void PaintSkin(QPainter& canvas, const QImage& skin, int height, int width) {
  if (skin.isNull() || width <= 0 || height <= 0) return;
  // Slices are measured in the skin's logical pixels; a skin drawn for a
  // finer screen (device pixel ratio 2) has twice as many in each.
  const qreal scale = skin.devicePixelRatio();
  const int sw = qRound(skin.width() / scale);
  const int sh = qRound(skin.height() / scale);
  const auto draw = [&](QRect target, QRect source) {
    if (target.width() > 0 && target.height() > 0 && source.width() > 0 && source.height() > 0)
      canvas.drawImage(target, skin,
                       QRectF(source.x() * scale, source.y() * scale, source.width() * scale,
                              source.height() * scale));
  };
  canvas.save();
  // Pixels map one to one unless the skin's ratio differs from the canvas's.
  const qreal canvasRatio = canvas.device() ? canvas.device()->devicePixelRatioF() : 1.0;
  canvas.setRenderHint(QPainter::SmoothPixmapTransform, !qFuzzyCompare(scale, canvasRatio));
  // Top corners and title band.
  draw(QRect(0, 0, 40, 40), QRect(0, 0, 40, 40));
  draw(QRect(width - 40, 0, 40, 40), QRect(sw - 40, 0, 40, 40));
  draw(QRect(40, 0, width - 80, 40), QRect(41, 0, 20, 40));
  // Bottom corners.
  draw(QRect(0, height - 20, 20, 20), QRect(0, sh - 20, 20, 20));
  draw(QRect(width - 20, height - 20, 20, 20), QRect(sw - 20, sh - 20, 20, 20));
  // Left and right borders.
  draw(QRect(0, 40, 20, height - 60), QRect(0, 40, 20, 40));
  draw(QRect(width - 20, 40, 20, height - 60), QRect(sw - 20, 40, 20, 40));
  // Bottom border and centre.
  draw(QRect(20, height - 20, width - 40, 20), QRect(20, sh - 20, sw - 40, 20));
  draw(QRect(20, 40, width - 40, height - 60), QRect(20, 40, sw - 40, sh - 60));
  canvas.restore();
}

QRegion SkinRegion(int width, int height) {
  QBitmap mask(width, height);
  mask.fill(Qt::color0);
  QPainter painter(&mask);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::color1);
  QPainterPath path;
  path.addRoundedRect(QRectF(1, 1, width - 1, height - 1), 4.5, 4.5);
  painter.drawPath(path);
  painter.end();
  return QRegion(mask);
}

}  // namespace vc
