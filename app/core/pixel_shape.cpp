/*
 * Helpers for pictures whose pixel aspect num:den is not 1:1. Zero or negative parts count as
 * square.
 */
#include "core/pixel_shape.h"

#include <QtGlobal>
#include <algorithm>

namespace vc {

bool IsNonSquarePixel(int num, int den) { return num > 0 && den > 0 && num != den; }

int ShownWidth(int storedWidth, int num, int den) {
  if (storedWidth <= 0 || !IsNonSquarePixel(num, den)) return storedWidth;
  // Scales the width by num/den to an even number of at least 2: 720 at 16:15 gives 768.
  return std::max(2, 2 * qRound(double(storedWidth) * num / den / 2));
}

QString SquarePixelsFilter(int num, int den) {
  if (!IsNonSquarePixel(num, den)) return QString();
  return QStringLiteral("scale=trunc(iw*sar/2+0.5)*2:ih,setsar=1");
}

}  // namespace vc
