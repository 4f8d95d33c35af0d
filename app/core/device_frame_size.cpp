#include "core/device_frame_size.h"

#include <QList>
#include <algorithm>
#include <cmath>

#include "core/format_profiles.h"
#include "core/number_text.h"

namespace vc {

namespace {

// Shapes this close count as the same: the difference is below a pixel or
// two at these sizes, and no one sees it.
constexpr double SameShape = 0.01;

double Shape(QSize size) { return double(size.width()) / size.height(); }

// How far apart two shapes are, the same whichever is wider.
double ShapeDistance(double a, double b) { return std::abs(std::log(a / b)); }

int EvenNearest(double side) { return std::max(2, 2 * int(RoundEven(side / 2))); }

}  // namespace

bool HasDeviceFrameSize(const QString& container, const QString& key) {
  if (container == QLatin1String("3gp")) return true;
  return container == QLatin1String("mp4") &&
         (key.startsWith(QLatin1String("iphone")) || key.startsWith(QLatin1String("ipod")) ||
          key.startsWith(QLatin1String("psp")));
}

TDeviceFrameSize DeviceAutoFrameSize(const QString& container, const QString& key, QSize shown) {
  TDeviceFrameSize result;
  const bool phone3gp = container == QLatin1String("3gp");
  result.Size = phone3gp ? QSize(176, 144) : QSize(320, 240);
  if (shown.width() <= 0 || shown.height() <= 0) return result;
  const double source = Shape(shown);

  if (key.startsWith(QLatin1String("iphone")) || key.startsWith(QLatin1String("ipod"))) {
    // These play any size up to their limit and show it whole on the
    // screen, with the player's own bars: the picture at its own shape,
    // as large as fits the 320x240 box, spends no bits on bars.
    const QSize box = result.Size;
    if (source >= Shape(box))
      result.Size = QSize(box.width(), std::min(box.height(), EvenNearest(box.width() / source)));
    else
      result.Size = QSize(std::min(box.width(), EvenNearest(box.height() * source)), box.height());
    return result;
  }

  // The PSP plays only its listed sizes (those up to its 480x272 screen;
  // 720x480 is for the TV). The 3GP phones get their 176x144 screen: H.263
  // codes only a few fixed sizes, and these phones ignore a stored pixel
  // shape. So: the listed size nearest the source's shape, with black bars
  // where it is not the same.
  QList<QSize> sizes;
  if (phone3gp) {
    sizes << result.Size;
  } else {
    for (const QString& item : FrameSizeItems(key)) {
      const QSize size(item.section(QLatin1Char('x'), 0, 0).toInt(), item.section(QLatin1Char('x'), 1, 1).toInt());
      if (size.width() > 0 && size.height() > 0 && size.width() <= 480 && size.height() <= 272) sizes << size;
    }
  }
  for (const QSize& size : sizes)
    if (ShapeDistance(Shape(size), source) < ShapeDistance(Shape(result.Size), source)) result.Size = size;
  result.Bars = std::abs(Shape(result.Size) / source - 1) > SameShape;
  return result;
}

}  // namespace vc
