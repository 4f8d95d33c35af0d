#pragma once
// Turns decoded pictures into the engine's bitmap and a (possibly edited)
// bitmap back into a picture. The conversion goes through an intermediate
// buffer laid out in the library's pixel format for the chosen depth, so the
// decoding thread can convert early and the bitmap can be filled later.
// Used by one thread at a time: no locking.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/bitmap.h"
#include "loader/ff_api.h"

namespace engine {

// Where the intermediate buffer's picture lies: one plane pointer and line
// size per plane (only the first is used by the packed depths).
struct TConverterPlanes {
  uint8_t* Data[4] = {};
  int LineSize[4] = {};
};

// What the last successful conversion into the buffer produced.
struct TLastPlanes {
  AVPixelFormat Format = AV_PIX_FMT_NONE;
  int Width = 0;
  int Height = 0;
  int LineSize = 0;
  uint8_t* Plane = nullptr;
};

class TFormatConverter {
public:
  TFormatConverter();
  ~TFormatConverter();
  // Owns library contexts and a library allocation.
  TFormatConverter(const TFormatConverter&) = delete;
  TFormatConverter& operator=(const TFormatConverter&) = delete;

  TPixelFormat Depth() const { return FDepth; }
  void SetDepth(TPixelFormat depth);
  // The library pixel format whose bytes match the bitmap layout of Depth.
  AVPixelFormat PixFmt() const { return FPixFmt; }
  int BitsPixel() const { return PixelFormatBits(FDepth); }
  // 8, 15, 16, 24 or 32; anything else throws Exception "Invalid BitsPixel %d".
  void SetBitsPixel(int bits);

  TBitmap& Bitmap() { return FBitmap; }
  const TBitmap& Bitmap() const { return FBitmap; }

  const uint8_t* Buffer() const { return FBuffer; }
  size_t BufferSize() const { return FBufferSize; }
  const TConverterPlanes& Planes() const { return FPlanes; }

  SwsContext* ToRgbContext() const { return FToRgbContext; }
  SwsContext* FromRgbContext() const { return FFromRgbContext; }

  int ScaleFlags() const { return FScaleFlags; }
  void SetScaleFlags(int flags) { FScaleFlags = flags; }

  // Empty until a conversion into the buffer succeeded, and again after the
  // depth changed (the buffer no longer matches the bitmap then).
  const std::optional<TLastPlanes>& LastPlanes() const { return FLastPlanes; }
  const std::string& LastError() const { return FLastError; }

  // Converts a picture into the buffer (and, if copyNow, on into the bitmap).
  // False with LastError set when the library cannot convert the format.
  bool FrameToBitmap(const uint8_t* const planes[], const int lineSizes[], int height, int width,
                     AVPixelFormat srcFormat, bool copyNow);
  // Copies the buffer of the last conversion into the bitmap.
  void FillBitmap();
  // Converts the bitmap (as the last conversion sized it) into a picture of
  // the given size and format.
  bool BitmapToFrame(uint8_t* const planes[], const int lineSizes[], int height, int width,
                     AVPixelFormat dstFormat);

private:
  void RequireLastPlanes(const char* operation) const;
  // Rows between the buffer (as the last conversion laid it out) and the
  // bitmap, in the given direction.
  void CopyRows(bool toBitmap);
  // Grows the buffer to at least size bytes; never shrinks it.
  void ReserveBuffer(size_t size);

  TPixelFormat FDepth = pf32bit;
  AVPixelFormat FPixFmt = AV_PIX_FMT_BGRA;
  TBitmap FBitmap;
  uint8_t* FBuffer = nullptr;
  size_t FBufferSize = 0;
  TConverterPlanes FPlanes;
  SwsContext* FToRgbContext = nullptr;
  SwsContext* FFromRgbContext = nullptr;
  int FScaleFlags = SWS_BICUBIC;
  std::optional<TLastPlanes> FLastPlanes;
  std::string FLastError;
};

}  // namespace engine
