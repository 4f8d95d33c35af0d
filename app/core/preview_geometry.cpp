#include "core/preview_geometry.h"

#include <QPainter>
#include <QTransform>

#include "core/device_frame_size.h"
#include "core/modern_profiles.h"
#include "core/number_text.h"
#include "core/output_plan.h"
#include "core/resize_areas.h"
#include "core/source_orientation.h"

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
  const QSize upright = UprightSize(s.SourceSize.width(), s.SourceSize.height(), s.SourceRotation);
  // Today's profiles: Auto is the source's own upright size (a GIF's made smaller).
  if (OutputFamilyOf(s.Container, s.Key).KeepsSourceValues() && s.FrameSizeIndex == 0)
    return ParseFrameSize(ModernAutoFrameSize(s.Key, upright.width(), upright.height()));
  // At Auto size the encoder gets even sides.
  const QSize source(upright.width() > 2 ? upright.width() & ~1 : upright.width(),
                     upright.height() > 2 ? upright.height() & ~1 : upright.height());
  if (HasDeviceFrameSize(s.Container, s.Key))
    return s.FrameSizeIndex == 0 ? DeviceAutoFrameSize(s.Container, s.Key, upright).Size : selected;
  if (s.Container == QLatin1String("mp4")) return s.FrameSizeIndex >= 1 ? selected : source;
  if (s.FrameSizeVisible && s.FrameSizeIndex >= 1) return selected;
  return source;
}

// Width over height of "a:b"; 0 when it is no such pair.
double AspectOf(const QString& text) {
  const int colon = text.indexOf(QLatin1Char(':'));
  if (colon < 0) return 0;
  bool okA = false, okB = false;
  const double a = text.left(colon).trimmed().toDouble(&okA), b = text.mid(colon + 1).trimmed().toDouble(&okB);
  return okA && okB && a > 0 && b > 0 ? a / b : 0;
}

int Round(double value) { return static_cast<int>(RoundEven(value)); }

QImage Resampled(const QImage& picture, int width, int height) {
  if (picture.width() == width && picture.height() == height) return picture;
  return picture.scaled(qMax(1, width), qMax(1, height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Cut: the part the output's crop keeps, stretched to W x H.
QImage CutTo(const QImage& picture, int W, int H) {
  const TCropArea area = CropArea(picture.width(), picture.height(), W, H);
  if (!area.Cuts) return Resampled(picture, W, H);
  return Resampled(picture.copy(area.X, area.Y, area.Width, area.Height), W, H);
}

// Fit: the output's padded canvas stretched to W x H; the picture is scaled
// on its own so the bars stay pure black.
QImage FitInto(const QImage& picture, int W, int H) {
  const TPadArea area = PadArea(picture.width(), picture.height(), W, H);
  if (!area.Pads) return Resampled(picture, W, H);
  const double sx = double(W) / area.Width, sy = double(H) / area.Height;
  const int left = Round(area.Left * sx), top = Round(area.Top * sy);
  const int right = Round((area.Left + picture.width()) * sx), bottom = Round((area.Top + picture.height()) * sy);
  QImage canvas(W, H, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.drawImage(left, top, Resampled(picture, right - left, bottom - top));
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
  // As the output does: a device's Auto size puts the picture between bars
  // rather than stretch it.
  const QSize upright = UprightSize(s.SourceSize.width(), s.SourceSize.height(), s.SourceRotation);
  if (s.FrameSizeIndex == 0 && g.Mode != 1 && HasDeviceFrameSize(s.Container, s.Key) &&
      DeviceAutoFrameSize(s.Container, s.Key, upright).Bars)
    g.Mode = 2;
  g.WatermarkOffset = ComputeWatermarkOffset(s.Watermark);
  QSize target = TargetSize(s);
  if (!target.isValid()) target = QSize(0, 0);
  const bool sideways = g.Angle == 90 || g.Angle == 270;
  const QSize unturned = target;
  if (sideways) target.transpose();
  g.Width = target.width();
  g.Height = target.height();
  g.SourceTurn = UprightTurn(s.SourceRotation);
  const double aspect = AspectOf(s.AspectText);
  if (sideways && !unturned.isEmpty()) {
    // The output turns a square of the longer side and shows it at the
    // turned aspect: as high as that side.
    const int side = qMax(unturned.width(), unturned.height());
    g.ShownHeight = side;
    g.ShownWidth = Round(side * (aspect > 0 ? aspect : double(unturned.height()) / unturned.width()));
  } else if (aspect > 0 && g.Height > 0) {
    g.ShownWidth = Round(g.Height * aspect);
    g.ShownHeight = g.Height;
  }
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
  // Clockwise on screen is a positive angle for QTransform.
  if (g.SourceTurn % 360 != 0) picture = picture.transformed(QTransform().rotate(g.SourceTurn));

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
  if (g.ShownWidth > 0 && g.ShownHeight > 0) picture = Resampled(picture, g.ShownWidth, g.ShownHeight);
  return ownPixels(picture);
}

}  // namespace vc
