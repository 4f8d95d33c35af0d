#pragma once
#include <QImage>

namespace engine {
class TBitmap;
}

namespace vc {

// A QImage laid over the bitmap's own pixel memory: no pixels are copied.
// The image is valid only while the bitmap keeps its size and depth; build a
// new one after every change of the bitmap. Null for an empty bitmap or a
// depth Qt cannot show directly (8-bit 3-3-2).
QImage BitmapImage(engine::TBitmap& bitmap);

}  // namespace vc
