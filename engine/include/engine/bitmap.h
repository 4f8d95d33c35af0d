#pragma once
// The engine's bitmap: width, height, one of five pixel depths, rows stored
// top-down, each row padded to a multiple of 4 bytes (so a QImage can be laid
// over the same memory).
//   pf8bit  BGR8 3-3-2 (one byte: blue bits 7-6, green 5-3, red 2-0)
//   pf15bit RGB555 little-endian
//   pf16bit RGB565 little-endian
//   pf24bit BGR24 (bytes B, G, R)
//   pf32bit BGRA  (bytes B, G, R, A)
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

enum TPixelFormat { pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

// 8, 15, 16, 24 or 32.
int PixelFormatBits(TPixelFormat format);
// Bytes one pixel takes in memory: 1, 2, 2, 3 or 4.
int PixelFormatBytes(TPixelFormat format);

class TBitmap {
public:
  TBitmap() = default;
  TBitmap(int width, int height, TPixelFormat format);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Row length in bytes, padding included.
  int BytesPerLine() const { return FBytesPerLine; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }

  // Changing size or depth reallocates; the picture is then all zero.
  void SetSize(int width, int height);
  void SetPixelFormat(TPixelFormat format);

  // First byte of row y (0 = top). y must be within 0 .. Height-1.
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  uint8_t* Bits() { return Pixels.data(); }
  const uint8_t* Bits() const { return Pixels.data(); }
  size_t SizeInBytes() const { return Pixels.size(); }

private:
  // Validates first and commits all fields together, so a failure leaves the
  // bitmap unchanged.
  void Reallocate(int width, int height, TPixelFormat format);

  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FPixelFormat = pf24bit;
  int FBytesPerLine = 0;
  std::vector<uint8_t> Pixels;
};

}  // namespace engine
