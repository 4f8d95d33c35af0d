#pragma once
// Where the watermark goes on the source frame, in source pixels.
#include <QPoint>

namespace vc {

struct TWatermarkPlacement {
  bool Active = false;  // watermark box visible, enabled and checked
  int SourceWidth = 0, SourceHeight = 0;        // last decoded source frame
  int PictureWidth = 0, PictureHeight = 0;      // loaded watermark picture
  double Scale = 1.0;
  int Position = 0;  // 0..8: div 3 Left/Center/Right, mod 3 Top/Center/Bottom
  int MarginX = 0, MarginY = 0;
};

// (0, 0) unless active.
QPoint ComputeWatermarkOffset(const TWatermarkPlacement& placement);

}  // namespace vc
