/*
 * Places the scaled watermark picture in one of nine cells of the source frame, with the margins
 * pushing it in from the chosen edges.
 */
#include "core/watermark_offset.h"

#include "core/number_text.h"

namespace vc {

QPoint ComputeWatermarkOffset(const TWatermarkPlacement& p) {
  if (!p.Active) return QPoint(0, 0);
  const int sw = static_cast<int>(RoundEven(p.PictureWidth * p.Scale));
  const int sh = static_cast<int>(RoundEven(p.PictureHeight * p.Scale));
  int x = 0;
  // Example: Position 5 is column 1 (centred) and row 2 (bottom), so a 1920-wide source with a
  // 200-wide scaled picture gets x = 860.
  switch (p.Position / 3) {
    case 0: x = p.MarginX; break;
    case 1: x = (p.SourceWidth - sw) / 2; break;
    default: x = p.SourceWidth - sw - p.MarginX; break;
  }
  int y = 0;
  switch (p.Position % 3) {
    case 0: y = p.MarginY; break;
    case 1: y = (p.SourceHeight - sh) / 2; break;
    default: y = p.SourceHeight - sh - p.MarginY; break;
  }
  return QPoint(x, y);
}

}  // namespace vc
