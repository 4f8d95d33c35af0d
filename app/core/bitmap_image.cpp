#include "core/bitmap_image.h"

#include "engine/bitmap.h"

namespace vc {

QImage BitmapImage(engine::TBitmap& bitmap) {
  if (bitmap.Empty()) return {};
  QImage::Format format = QImage::Format_Invalid;
  switch (bitmap.PixelFormat()) {
    // B, G, R, A bytes are a little-endian 0xAARRGGBB word; the decoder's
    // alpha byte carries nothing, so it is ignored rather than blended.
    case engine::pf32bit: format = QImage::Format_RGB32; break;
    case engine::pf24bit: format = QImage::Format_BGR888; break;
    case engine::pf16bit: format = QImage::Format_RGB16; break;
    case engine::pf15bit: format = QImage::Format_RGB555; break;
    case engine::pf8bit: return {};
  }
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(), format);
}

}  // namespace vc
