#pragma once
// Picture comparisons of the tests that check what a conversion shows:
// squared error, PSNR and the first picture of a file as a player shows it.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "engine/decoder.h"

namespace fixture {

// The pictures' squared error, per colour channel and pixel, over the pixels
// of mask (all of them when it is null). Pictures of one size.
inline double MeanSquaredError(const QImage& a, const QImage& b, const QImage& mask = QImage(), int dx = 0,
                               int dy = 0, int border = 0) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  int64_t count = 0;
  for (int row = border; row < x.height() - border; ++row) {
    const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row + dy));
    const QRgb* m = mask.isNull() ? nullptr : reinterpret_cast<const QRgb*>(mask.constScanLine(row));
    for (int col = border; col < x.width() - border; ++col) {
      if (m && qGray(m[col]) < 128) continue;
      const QRgb u = p[col], v = q[col + dx];
      const int dr = qRed(u) - qRed(v), dg = qGreen(u) - qGreen(v), db = qBlue(u) - qBlue(v);
      sum += dr * dr + dg * dg + db * db;
      count += 3;
    }
  }
  return count ? sum / count : 0;
}

inline double Psnr(double mse) { return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse); }

inline QImage FromBitmap(const engine::TBitmap& bitmap) {
  // The decoder's 32-bit rows are B, G, R, A bytes: QImage's RGB32 on this machine.
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(), QImage::Format_RGB32)
      .copy();
}

// The first picture of a file as stored (not turned by its rotation flag).
inline QImage FirstPictureStored(engine::TFFDecoder& decoder, const QString& file) {
  if (!decoder.OpenFile(file.toStdString()) || !decoder.Decode()) return QImage();
  engine::TBitmap bitmap;
  bitmap.SetPixelFormat(engine::pf32bit);
  const bool copied = decoder.CopyToBitmap(bitmap);
  decoder.CloseFile();
  return copied ? FromBitmap(bitmap) : QImage();
}

// The first picture of a file as a player shows it: at its display aspect ratio.
inline QImage FirstPictureShown(engine::TFFDecoder& decoder, const QString& file) {
  if (!decoder.OpenFile(file.toStdString()) || !decoder.Decode()) return QImage();
  engine::TBitmap bitmap;
  bitmap.SetPixelFormat(engine::pf32bit);
  const bool copied = decoder.CopyToBitmap(bitmap);
  const engine::TVideoStreamInfo info = decoder.GetVideoInfo();
  decoder.CloseFile();
  if (!copied) return QImage();
  const QImage coded = FromBitmap(bitmap);
  const double sar = info.SampleAspectNum > 0 && info.SampleAspectDen > 0
                         ? double(info.SampleAspectNum) / info.SampleAspectDen
                         : 1.0;
  const int width = int(vc::RoundEven(coded.width() * sar));
  if (width == coded.width()) return coded;
  return coded.scaled(width, coded.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A soft round mark fading out at its edge, magenta on the left turning cyan
// on the right (so a mirrored mark would not match).
inline QImage MakeMark(int w, int h) {
  QImage mark(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = (x + 0.5) / w * 2 - 1, v = (y + 0.5) / h * 2 - 1;
      const double alpha = std::clamp(1.6 * (1 - std::sqrt(u * u + v * v)), 0.0, 1.0);
      const double t = double(x) / (w - 1);
      mark.setPixelColor(x, y, QColor(int(255 * (1 - t)), int(255 * t), 255, int(255 * alpha)));
    }
  return mark;
}

}  // namespace fixture
