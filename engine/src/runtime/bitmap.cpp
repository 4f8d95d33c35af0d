#include "engine/bitmap.h"

#include <climits>
#include <string>

#include "engine/exceptions.h"

namespace engine {

int PixelFormatBits(TPixelFormat format) {
  switch (format) {
    case pf8bit: return 8;
    case pf15bit: return 15;
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
  }
  throw EAssertionFailed("unknown pixel format " + std::to_string(static_cast<int>(format)));
}

int PixelFormatBytes(TPixelFormat format) {
  switch (format) {
    case pf8bit: return 1;
    case pf15bit:
    case pf16bit: return 2;
    case pf24bit: return 3;
    case pf32bit: return 4;
  }
  throw EAssertionFailed("unknown pixel format " + std::to_string(static_cast<int>(format)));
}

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
  Reallocate(width, height, format);
}

void TBitmap::SetSize(int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == FWidth && height == FHeight) return;
  Reallocate(width, height, FPixelFormat);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == FPixelFormat) return;
  Reallocate(FWidth, FHeight, format);
}

uint8_t* TBitmap::ScanLine(int y) {
  return const_cast<uint8_t*>(static_cast<const TBitmap&>(*this).ScanLine(y));
}

const uint8_t* TBitmap::ScanLine(int y) const {
  // Cheap next to what a caller does with a row; a wild row pointer is not.
  if (y < 0 || y >= FHeight)
    throw EAssertionFailed("ScanLine " + std::to_string(y) + " outside 0.." +
                           std::to_string(FHeight - 1));
  return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(FBytesPerLine);
}

void TBitmap::Reallocate(int width, int height, TPixelFormat format) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // 64-bit so that an absurd width is reported instead of overflowing.
  const long long rowBytes = (static_cast<long long>(width) * PixelFormatBytes(format) + 3) & ~3LL;
  if (rowBytes > INT_MAX)
    throw EAssertionFailed("bitmap row too long: width " + std::to_string(width));
  // A fresh zeroed buffer, swapped in only once allocated: the old picture
  // must not survive a change, and a failed one leaves the bitmap as it was.
  std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * static_cast<size_t>(height), 0);
  Pixels.swap(pixels);
  FWidth = width;
  FHeight = height;
  FPixelFormat = format;
  FBytesPerLine = static_cast<int>(rowBytes);
}

}  // namespace engine
