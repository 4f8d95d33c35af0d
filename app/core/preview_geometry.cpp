#include "core/preview_geometry.h"

#include <QPainter>
#include <QTransform>

#include "core/modern_profiles.h"
#include "core/number_text.h"

namespace vc {

namespace {

// "WxH"; an invalid size when either part is not a positive number.
QSize ParseFrameSize(const QString& text) {
  const int x = text.indexOf(QLatin1Char('x'));
  if (x < 0) return QSize();
  bool okW = false, okH = false;
  const int w = text.left(x).trimmed().toInt(&okW);
  const int h = text.mid(x + 1).trimmed().toInt(&okH);
  if (!okW || !okH || w <= 0 || h <= 0) return QSize();
  return QSize(w, h);
}

QSize TargetSize(const TPreviewSettings& s) {
  const QSize selected = ParseFrameSize(s.FrameSizeText);
  // Today's profiles: Auto is the source's own size (a GIF's made smaller).
  if (IsModernProfile(s.Container, s.Key) && s.FrameSizeIndex == 0)
    return ParseFrameSize(ModernAutoFrameSize(s.Key, s.SourceSize.width(), s.SourceSize.height()));
  if (s.Container == QLatin1String("3gp"))
    return s.FrameSizeIndex == 0 ? QSize(176, 144) : selected;
  if (s.Container == QLatin1String("mp4")) {
    if (s.FrameSizeIndex >= 1) return selected;
    return s.Key != QLatin1String("mp4") ? QSize(320, 240) : s.SourceSize;
  }
  if (s.FrameSizeVisible && s.FrameSizeIndex >= 1) return selected;
  return s.SourceSize;
}

int Round(double value) { return static_cast<int>(RoundEven(value)); }

QImage Resampled(const QImage& picture, int width, int height) {
  if (picture.width() == width && picture.height() == height) return picture;
  return picture.scaled(qMax(1, width), qMax(1, height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Cut: fill W x H keeping the proportions, then cut the overflow evenly.
QImage CutTo(const QImage& picture, int W, int H) {
  const double rw = double(picture.width()) / W;
  const double rh = double(picture.height()) / H;
  const QImage filled = rh >= rw ? Resampled(picture, W, Round(picture.height() / rw))
                                 : Resampled(picture, Round(picture.width() / rh), H);
  return filled.copy((filled.width() - W) / 2, (filled.height() - H) / 2, W, H);
}

// Fit: all of the picture inside W x H, black around it as in the output.
QImage FitInto(const QImage& picture, int W, int H) {
  const double rw = double(picture.width()) / W;
  const double rh = double(picture.height()) / H;
  const QImage inner = rh >= rw ? Resampled(picture, Round(picture.width() / rh), H)
                                : Resampled(picture, W, Round(picture.height() / rw));
  QImage canvas(W, H, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.drawImage((W - inner.width()) / 2, (H - inner.height()) / 2, inner);
  return canvas;
}

// Stretch (0), Cut (1) or Fit (2) to W x H; unchanged without a size.
QImage Sized(const QImage& picture, int mode, int W, int H) {
  if (W <= 0 || H <= 0 || (picture.width() == W && picture.height() == H)) return picture;
  switch (mode) {
    case 1: return CutTo(picture, W, H);
    case 2: return FitInto(picture, W, H);
    default: return Resampled(picture, W, H);
  }
}

}  // namespace

TPreviewGeometry PreviewGeometry(const TPreviewSettings& s) {
  TPreviewGeometry g;
  if (s.RotateEnabled) {
    if (s.RotateText == QLatin1String("90"))
      g.Angle = 270;
    else if (s.RotateText == QLatin1String("270"))
      g.Angle = 90;
    else
      g.Angle = s.RotateText.trimmed().toInt();
  }
  g.Flip = s.FlipIndex >= 0 && s.FlipIndex <= 2 ? s.FlipIndex : 0;
  g.Mode = s.ResizeIndex >= 0 && s.ResizeIndex <= 2 ? s.ResizeIndex : 0;
  g.WatermarkOffset = ComputeWatermarkOffset(s.Watermark);
  QSize target = TargetSize(s);
  if (!target.isValid()) target = QSize(0, 0);
  if (g.Angle == 90 || g.Angle == 270) target.transpose();
  g.Width = target.width();
  g.Height = target.height();
  return g;
}

QImage RenderOutputPreview(const QImage& source, const TPreviewGeometry& g, const QImage& watermark,
                           double watermarkScale) {
  if (source.isNull()) return QImage();
  // Every step below makes a picture of its own (painting detaches), so the
  // source, which may lie over a decoder bitmap, is only copied when no step
  // runs.
  QImage picture = source.convertToFormat(QImage::Format_RGB32);
  const auto ownPixels = [&source](const QImage& result) {
    return result.constBits() == source.constBits() ? result.copy() : result;
  };

  if (!watermark.isNull()) {
    // Scaled first and laid unscaled, as the output gets its prepared picture.
    const int w = Round(watermark.width() * watermarkScale);
    const int h = Round(watermark.height() * watermarkScale);
    if (w >= 1 && h >= 1) {
      QPainter painter(&picture);
      const QRect area(g.WatermarkOffset, QSize(w, h));
      if (int64_t(w) * h <= 4 * int64_t(picture.width()) * picture.height()) {
        painter.drawImage(area.topLeft(), Resampled(watermark, w, h));
      } else {
        // Far larger than the picture: only the part that lands on it is
        // drawn, rather than scaling the whole mark up in memory first.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, watermark);
      }
    }
  }

  const int angle = ((g.Angle % 360) + 360) % 360;
  const bool quarterTurns = angle % 90 == 0;
  const bool sideways = angle == 90 || angle == 270;
  // Sized first when the turn is by quarters: the flip and the turn then
  // work on the smaller picture, and sizing commutes with them (the target
  // is taken in the unturned frame).
  if (quarterTurns) picture = Sized(picture, g.Mode, sideways ? g.Height : g.Width, sideways ? g.Width : g.Height);

  if (g.Flip == 1)
    picture = picture.mirrored(true, false);
  else if (g.Flip == 2)
    picture = picture.mirrored(false, true);

  if (angle != 0) {
    // Counter-clockwise on screen is a negative angle for QTransform. A
    // quarter turn moves whole pixels: nothing to smooth.
    const QTransform turn = QTransform().rotate(-angle);
    picture = picture.transformed(turn, quarterTurns ? Qt::FastTransformation : Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB32);
  }

  if (!quarterTurns) picture = Sized(picture, g.Mode, g.Width, g.Height);
  return ownPixels(picture);
}

}  // namespace vc
