#include "convert/format_converter.h"

#include <algorithm>
#include <cstring>

#include "engine/exceptions.h"
#include "util/format.h"

namespace engine {
namespace {

// The library's vectorised row code may touch a few bytes past the last
// pixel; spare bytes behind the picture keep that inside the allocation.
constexpr size_t BufferTailPadding = 64;

AVPixelFormat LibraryFormatOf(TPixelFormat depth) {
  switch (depth) {
    case pf8bit: return AV_PIX_FMT_BGR8;
    case pf15bit: return AV_PIX_FMT_RGB555LE;
    case pf16bit: return AV_PIX_FMT_RGB565LE;
    case pf24bit: return AV_PIX_FMT_BGR24;
    case pf32bit: return AV_PIX_FMT_BGRA;
  }
  throw EAssertionFailed(Format("unknown pixel depth %d", static_cast<int>(depth)));
}

// Mirrors what the library does with a context it cannot rebuild: the old
// one is gone, the cached pointer null.
void FreeContext(SwsContext*& context) {
  if (context && ff::sws_freeContext) ff::sws_freeContext(context);
  context = nullptr;
}

}  // namespace

TFormatConverter::TFormatConverter() {
  FBitmap.SetPixelFormat(FDepth);
}

TFormatConverter::~TFormatConverter() {
  // A null library pointer means the libraries were unloaded under us;
  // leaking is then the lesser evil.
  FreeContext(FToRgbContext);
  FreeContext(FFromRgbContext);
  if (FBuffer && ff::av_free) ff::av_free(FBuffer);
}

void TFormatConverter::SetDepth(TPixelFormat depth) {
  const AVPixelFormat pixFmt = LibraryFormatOf(depth);
  if (depth == FDepth) return;
  // The buffer holds the old layout: it must not be copied into the new one.
  FLastPlanes.reset();
  FPlanes = TConverterPlanes{};
  FDepth = depth;
  FPixFmt = pixFmt;
  FBitmap.SetPixelFormat(depth);
}

void TFormatConverter::SetBitsPixel(int bits) {
  switch (bits) {
    case 8: SetDepth(pf8bit); break;
    case 15: SetDepth(pf15bit); break;
    case 16: SetDepth(pf16bit); break;
    case 24: SetDepth(pf24bit); break;
    case 32: SetDepth(pf32bit); break;
    default: throw Exception(Format("Invalid BitsPixel %d", bits));
  }
}

void TFormatConverter::ReserveBuffer(size_t size) {
  if (FBuffer && size <= FBufferSize) return;
  // Allocate before freeing so that a failure keeps the old buffer.
  auto* buffer = static_cast<uint8_t*>(ff::av_malloc(size + BufferTailPadding));
  if (!buffer) throw Exception(Format("Cannot allocate %zu bytes for the picture buffer", size));
  if (FBuffer) ff::av_free(FBuffer);
  FBuffer = buffer;
  FBufferSize = size;
}

void TFormatConverter::RequireLastPlanes(const char* operation) const {
  if (!FLastPlanes)
    throw EAssertionFailed(Format("%s without a converted picture", operation));
}

bool TFormatConverter::FrameToBitmap(const uint8_t* const planes[], const int lineSizes[],
                                     int height, int width, AVPixelFormat srcFormat,
                                     bool copyNow) {
  FLastError.clear();
  FLastPlanes.reset();

  const int imageSize = ff::av_image_get_buffer_size(FPixFmt, width, height, 1);
  if (imageSize < 0) {
    FLastError = Format("Invalid picture size %dx%d", width, height);
    return false;
  }
  FBitmap.SetSize(width, height);
  ReserveBuffer(static_cast<size_t>(imageSize));
  if (ff::av_image_fill_arrays(FPlanes.Data, FPlanes.LineSize, FBuffer, FPixFmt, width, height,
                               1) < 0) {
    FPlanes = TConverterPlanes{};
    FLastError = Format("Invalid picture size %dx%d", width, height);
    return false;
  }

  // The library aborts the process on some formats it cannot take (e.g.
  // AV_PIX_FMT_NONE) instead of failing, so unsupported ones never reach it.
  if (ff::sws_isSupportedInput(srcFormat) > 0)
    FToRgbContext = ff::sws_getCachedContext(FToRgbContext, width, height, srcFormat, width,
                                             height, FPixFmt, FScaleFlags, nullptr, nullptr,
                                             nullptr);
  else
    FreeContext(FToRgbContext);
  if (!FToRgbContext) {
    FLastError = "Cannot initialize the toRGB conversion context";
    return false;
  }
  if (ff::sws_scale(FToRgbContext, planes, lineSizes, 0, height, FPlanes.Data, FPlanes.LineSize) <
      0) {
    FLastError = "Cannot convert the picture to RGB";
    return false;
  }

  FLastPlanes = TLastPlanes{FPixFmt, width, height, FPlanes.LineSize[0], FPlanes.Data[0]};
  if (copyNow) FillBitmap();
  return true;
}

void TFormatConverter::CopyRows(bool toBitmap) {
  const TLastPlanes& last = *FLastPlanes;
  // The bitmap may have been resized since; copy only what both hold.
  const int rows = std::min(last.Height, FBitmap.Height());
  const size_t bytes =
      static_cast<size_t>(std::max(0, std::min(last.LineSize, FBitmap.BytesPerLine())));
  for (int r = 0; r < rows; ++r) {
    uint8_t* bufferRow = last.Plane + static_cast<ptrdiff_t>(r) * last.LineSize;
    if (toBitmap)
      std::memcpy(FBitmap.ScanLine(r), bufferRow, bytes);
    else
      std::memcpy(bufferRow, FBitmap.ScanLine(r), bytes);
  }
}

void TFormatConverter::FillBitmap() {
  RequireLastPlanes("FillBitmap");
  CopyRows(true);
}

bool TFormatConverter::BitmapToFrame(uint8_t* const planes[], const int lineSizes[], int height,
                                     int width, AVPixelFormat dstFormat) {
  RequireLastPlanes("BitmapToFrame");
  FLastError.clear();
  CopyRows(false);
  const TLastPlanes& last = *FLastPlanes;

  if (ff::sws_isSupportedOutput(dstFormat) > 0)
    FFromRgbContext =
        ff::sws_getCachedContext(FFromRgbContext, last.Width, last.Height, FPixFmt, width, height,
                                 dstFormat, FScaleFlags, nullptr, nullptr, nullptr);
  else
    FreeContext(FFromRgbContext);
  if (!FFromRgbContext) {
    FLastError = "Cannot initialize the fromRGB conversion context";
    return false;
  }
  if (ff::sws_scale(FFromRgbContext, FPlanes.Data, FPlanes.LineSize, 0, last.Height, planes,
                    lineSizes) < 0) {
    FLastError = "Cannot convert the picture from RGB";
    return false;
  }
  return true;
}

}  // namespace engine
