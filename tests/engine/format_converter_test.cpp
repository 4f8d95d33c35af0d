// Picture <-> bitmap conversion: the byte layout each depth produces for
// known colours, that a picture survives the trip into the bitmap and back,
// that edits to the bitmap reach the picture, buffer reuse, depth selection
// and the failures a caller can run into.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/format_converter.h"
#include "engine/exceptions.h"
#include "engine/loader.h"
#include "loader/ff_api.h"

namespace engine {
namespace {

// ---------------------------------------------------------------------------
// Helpers

struct TFrameDeleter {
  // av_frame_free takes the pointer's address and frees the frame together with its buffers.
  void operator()(AVFrame* frame) const { ff::av_frame_free(&frame); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;

// A picture with library-allocated (aligned, padded) planes, as a decoder
// would hand it over.
TFramePtr MakeFrame(AVPixelFormat format, int width, int height) {
  // The frame's format and size must be set before av_frame_get_buffer can allocate the planes. An
  // exception is thrown on failure, because gtest ASSERT macros can only be used in functions
  // returning void.
  TFramePtr frame(ff::av_frame_alloc());
  if (!frame) throw std::runtime_error("av_frame_alloc failed");
  frame->format = format;
  frame->width = width;
  frame->height = height;
  // An alignment of 0 lets the library choose alignment and padding, so linesize can be larger
  // than width times the bytes per pixel.
  if (ff::av_frame_get_buffer(frame.get(), 0) < 0)
    throw std::runtime_error("av_frame_get_buffer failed");
  return frame;
}

struct TRgb {
  uint8_t R, G, B;
};

// RGB24 packs 3 bytes per pixel in one plane. y is widened to ptrdiff_t before it is multiplied by
// linesize, so the row offset is computed in ptrdiff_t and not in int.
uint8_t* RgbPixel(AVFrame* frame, int x, int y) {
  return frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0] + x * 3;
}

TRgb GetRgb(AVFrame* frame, int x, int y) {
  const uint8_t* p = RgbPixel(frame, x, y);
  return {p[0], p[1], p[2]};
}

// An RGB24 picture whose pixels come from paint(x, y).
TFramePtr MakeRgbFrame(int width, int height, const std::function<TRgb(int, int)>& paint) {
  // paint is called once per pixel, row by row, and every colour is written through the padded row
  // stride.
  TFramePtr frame = MakeFrame(AV_PIX_FMT_RGB24, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const TRgb c = paint(x, y);
      uint8_t* p = RgbPixel(frame.get(), x, y);
      p[0] = c.R;
      p[1] = c.G;
      p[2] = c.B;
    }
  return frame;
}

// FrameToBitmap takes the height before the width. With copyNow false the conversion only fills
// the converter's buffer and leaves the bitmap blank until FillBitmap is called.
bool Convert(TFormatConverter& converter, AVFrame* frame, bool copyNow = true) {
  return converter.FrameToBitmap(frame->data, frame->linesize, frame->height, frame->width,
                                 static_cast<AVPixelFormat>(frame->format), copyNow);
}

// Converts the bitmap back into the frame's own planes and pixel format, using the same
// height-before-width order.
bool WriteBack(TFormatConverter& converter, AVFrame* frame) {
  return converter.BitmapToFrame(frame->data, frame->linesize, frame->height, frame->width,
                                 static_cast<AVPixelFormat>(frame->format));
}

// The message of the engine exception fn throws, or a note that it threw none.
std::string ExceptionMessage(const std::function<void()>& fn) {
  // Only engine::Exception is caught, so any other exception still escapes the test. The marker
  // string makes a missing throw show up as a plain string mismatch.
  try {
    fn();
  } catch (const Exception& e) {
    return e.what();
  }
  return "<no engine::Exception>";
}

std::vector<uint8_t> BitmapPixel(const TBitmap& bitmap, int x, int y) {
  // The pixel's size in bytes comes from the bitmap's format, and ScanLine gives the start of the
  // row, so row padding is skipped.
  const int bytes = PixelFormatBytes(bitmap.PixelFormat());
  const uint8_t* p = bitmap.ScanLine(y) + x * bytes;
  return std::vector<uint8_t>(p, p + bytes);
}

// Bitmap pixel back to 8-bit channels, low depths widened by bit replication.
TRgb DecodeBitmapPixel(const TBitmap& bitmap, int x, int y) {
  const std::vector<uint8_t> p = BitmapPixel(bitmap, x, y);
  auto widen = [](unsigned v, int bits) {
    unsigned out = 0;
    // widen repeats the bits downwards to fill 8 bits. For example, 3-bit 5 (101) is shifted by 5,
    // then 2, then -1, giving 10110110 = 182, and a full 5-bit 31 widens to 255.
    for (int shift = 8 - bits; shift > -bits; shift -= bits)
      out |= shift >= 0 ? v << shift : v >> -shift;
    return static_cast<uint8_t>(out & 0xFF);
  };
  switch (bitmap.PixelFormat()) {
    case pf8bit:
      // Red sits in the low 3 bits, green in the next 3 and blue in the top 2, as the 8-bit layout
      // cases spell out.
      return {widen(p[0] & 7, 3), widen((p[0] >> 3) & 7, 3), widen(p[0] >> 6, 2)};
    case pf15bit: {
      // The 16-bit words are little-endian, so the low byte comes first.
      const unsigned w = p[0] | p[1] << 8;
      return {widen((w >> 10) & 31, 5), widen((w >> 5) & 31, 5), widen(w & 31, 5)};
    }
    case pf16bit: {
      const unsigned w = p[0] | p[1] << 8;
      return {widen(w >> 11, 5), widen((w >> 5) & 63, 6), widen(w & 31, 5)};
    }
    case pf24bit:
    // The 24- and 32-bit layouts store blue first; any alpha byte in a 32-bit pixel is ignored.
    case pf32bit: return {p[2], p[1], p[0]};
  }
  // Only reached for a format the switch doesn't cover, and yields black.
  return {};
}

std::string BitsName(const testing::TestParamInfo<int>& info) {
  // Gives parameter names such as 24bit in the test list.
  return std::to_string(info.param) + "bit";
}

class FormatConverterTest : public testing::Test {
protected:
  // ASSERT in SetUp stops the test before its body runs when the libraries fail to load.
  void SetUp() override { ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)); }
};

// ---------------------------------------------------------------------------
// Byte layout of known colours

// Blocks of solid colour side by side. The library shares chroma between
// horizontal pixel pairs at the lower depths, so blocks start on even
// columns; the last block is wider, making the picture width odd so that the
// 8- to 24-bit bitmap rows need padding and a row copied with the wrong
// length or start shows up.
constexpr int BlockWidth = 8;
constexpr int BlockHeight = 5;
const TRgb BlockColours[] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}};
constexpr int BlockCount = 5;
// 5 blocks of 8 plus 3 gives 43 columns; the last block, black, is 11 columns wide.
constexpr int BlocksWidth = BlockWidth * BlockCount + 3;

// Clamps to the last block: column 42 gives 42 / 8 = 5, which becomes block 4.
int BlockAt(int x) { return std::min(x / BlockWidth, BlockCount - 1); }

struct TColourCase {
  const char* Name;
  int Block;  // index into BlockColours
  int Bits;
  // The expected bytes of one pixel, in memory order.
  std::vector<uint8_t> Bytes;
};

// Lets gtest print a case readably in failure messages.
std::ostream& operator<<(std::ostream& os, const TColourCase& c) {
  return os << c.Name << " at " << c.Bits << " bits";
}

class FormatConverterColours : public FormatConverterTest,
                               public testing::WithParamInterface<TColourCase> {};

TEST_P(FormatConverterColours, EveryPixelOfTheBlockHasTheExpectedBytes) {
  const TColourCase& c = GetParam();
  TFramePtr frame = MakeRgbFrame(BlocksWidth, BlockHeight,
                                 [](int x, int) { return BlockColours[BlockAt(x)]; });
  TFormatConverter converter;
  // The depth is chosen before converting; it decides both the bitmap's format and the library
  // format converted to.
  converter.SetBitsPixel(c.Bits);
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();

  const TBitmap& bitmap = converter.Bitmap();
  ASSERT_EQ(bitmap.Width(), BlocksWidth);
  ASSERT_EQ(bitmap.Height(), BlockHeight);
  for (int y = 0; y < BlockHeight; ++y)
    for (int x = 0; x < BlocksWidth; ++x) {
      // Only the pixels of the case's own block are checked; every row is covered, so a wrong row
      // start or length fails.
      if (BlockAt(x) != c.Block) continue;
      ASSERT_EQ(BitmapPixel(bitmap, x, y), c.Bytes) << "pixel " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, FormatConverterColours,
    testing::Values(
        // 8 bits: one byte, blue in bits 7-6, green 5-3, red 2-0.
        TColourCase{"red", 0, 8, {0x07}}, TColourCase{"green", 1, 8, {0x38}},
        TColourCase{"blue", 2, 8, {0xC0}}, TColourCase{"white", 3, 8, {0xFF}},
        TColourCase{"black", 4, 8, {0x00}},
        // 15 bits: little-endian 0RRRRRGG GGGBBBBB.
        TColourCase{"red", 0, 15, {0x00, 0x7C}}, TColourCase{"green", 1, 15, {0xE0, 0x03}},
        TColourCase{"blue", 2, 15, {0x1F, 0x00}}, TColourCase{"white", 3, 15, {0xFF, 0x7F}},
        TColourCase{"black", 4, 15, {0x00, 0x00}},
        // 16 bits: little-endian RRRRRGGG GGGBBBBB.
        TColourCase{"red", 0, 16, {0x00, 0xF8}}, TColourCase{"green", 1, 16, {0xE0, 0x07}},
        TColourCase{"blue", 2, 16, {0x1F, 0x00}}, TColourCase{"white", 3, 16, {0xFF, 0xFF}},
        TColourCase{"black", 4, 16, {0x00, 0x00}},
        // 24 bits: B, G, R.
        TColourCase{"red", 0, 24, {0, 0, 255}}, TColourCase{"green", 1, 24, {0, 255, 0}},
        TColourCase{"blue", 2, 24, {255, 0, 0}}, TColourCase{"white", 3, 24, {255, 255, 255}},
        TColourCase{"black", 4, 24, {0, 0, 0}},
        // 32 bits: B, G, R, opaque alpha.
        TColourCase{"red", 0, 32, {0, 0, 255, 255}}, TColourCase{"green", 1, 32, {0, 255, 0, 255}},
        TColourCase{"blue", 2, 32, {255, 0, 0, 255}},
        TColourCase{"white", 3, 32, {255, 255, 255, 255}},
        TColourCase{"black", 4, 32, {0, 0, 0, 255}}),
    [](const testing::TestParamInfo<TColourCase>& info) {
      return std::string(info.param.Name) + "_" + std::to_string(info.param.Bits) + "bit";
    });

// Every depth's layout is also read back correctly: pure colours survive the
// trip through the bitmap.
struct TColourWriteBackCase {
  // Bits per pixel passed to SetBitsPixel.
  int Bits;
  // The library widens a 3-bit channel to 8 bits as value * 36, so full
  // intensity comes back as 252 at 8 bits.
  int Tolerance;
};

std::ostream& operator<<(std::ostream& os, const TColourWriteBackCase& c) {
  return os << c.Bits << " bits";
}

class FormatConverterColourWriteBack : public FormatConverterTest,
                                       public testing::WithParamInterface<TColourWriteBackCase> {};

// The target frame is filled with 1,2,3 first, so any pixel that the write-back misses stands out
// against the expected colours.
TEST_P(FormatConverterColourWriteBack, BlocksComeBack) {
  const TColourWriteBackCase& c = GetParam();
  auto paint = [](int x, int) { return BlockColours[BlockAt(x)]; };
  TFramePtr frame = MakeRgbFrame(BlocksWidth, BlockHeight, paint);
  TFramePtr back = MakeRgbFrame(BlocksWidth, BlockHeight, [](int, int) { return TRgb{1, 2, 3}; });
  TFormatConverter converter;
  converter.SetBitsPixel(c.Bits);
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();
  // Converts the bitmap into the separate target frame, not back into the source.
  ASSERT_TRUE(WriteBack(converter, back.get())) << converter.LastError();
  for (int y = 0; y < BlockHeight; ++y)
    for (int x = 0; x < BlocksWidth; ++x) {
      const TRgb want = paint(x, y);
      const TRgb got = GetRgb(back.get(), x, y);
      ASSERT_TRUE(std::abs(got.R - want.R) <= c.Tolerance &&
                  std::abs(got.G - want.G) <= c.Tolerance &&
                  std::abs(got.B - want.B) <= c.Tolerance)
          << "pixel " << x << "," << y << ": " << int(got.R) << "," << int(got.G) << ","
          << int(got.B);
    }
}

// Only 8 bits allows 3 levels of error, matching the 252 noted above; the other depths must come
// back exactly.
INSTANTIATE_TEST_SUITE_P(Depths, FormatConverterColourWriteBack,
                         testing::Values(TColourWriteBackCase{8, 3}, TColourWriteBackCase{15, 0},
                                         TColourWriteBackCase{16, 0}, TColourWriteBackCase{24, 0},
                                         TColourWriteBackCase{32, 0}),
                         [](const testing::TestParamInfo<TColourWriteBackCase>& info) {
                           return std::to_string(info.param.Bits) + "bit";
                         });

// ---------------------------------------------------------------------------
// Gradients: every channel value, not just the extremes

struct TGradientCase {
  // Bits per pixel passed to SetBitsPixel.
  int Bits;
  // Bits the depth keeps of red, green and blue.
  int ChannelBits[3];
};

// Largest allowed difference after widening: exact with 8 bits, else two
// quantisation steps, as the library dithers and shares chroma between
// neighbouring pixels.
int Tolerance(int channelBits) {
  // Integer arithmetic, left to right: 5 bits give 510 / 31 = 16, 6 bits give 510 / 63 = 8, 3 bits
  // give 72 and 2 bits give 170.
  return channelBits >= 8 ? 0 : 2 * 255 / ((1 << channelBits) - 1);
}

std::ostream& operator<<(std::ostream& os, const TGradientCase& c) {
  return os << c.Bits << " bits";
}

class FormatConverterGradient : public FormatConverterTest,
                                public testing::WithParamInterface<TGradientCase> {};

TEST_P(FormatConverterGradient, ChannelsLandInTheirBits) {
  const TGradientCase& c = GetParam();
  constexpr int Width = 256;
  constexpr int Height = 9;
  // Red rises, green falls along the row, blue changes with the row: a
  // swapped or shifted channel cannot match.
  auto paint = [](int x, int y) {
    // Red is x and green is 255 - x; blue is y * 255 / 8, which runs from 0 on row 0 to 255 on row
    // 8.
    return TRgb{static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x),
                static_cast<uint8_t>(y * 255 / (Height - 1))};
  };
  TFramePtr frame = MakeRgbFrame(Width, Height, paint);
  TFormatConverter converter;
  converter.SetBitsPixel(c.Bits);
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();

  // The largest error per channel is gathered over the whole picture rather than failing at the
  // first pixel, so the report shows the worst case.
  int worst[3] = {};
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const TRgb want = paint(x, y);
      const TRgb got = DecodeBitmapPixel(converter.Bitmap(), x, y);
      worst[0] = std::max(worst[0], std::abs(got.R - want.R));
      worst[1] = std::max(worst[1], std::abs(got.G - want.G));
      worst[2] = std::max(worst[2], std::abs(got.B - want.B));
    }
  EXPECT_LE(worst[0], Tolerance(c.ChannelBits[0])) << "red";
  EXPECT_LE(worst[1], Tolerance(c.ChannelBits[1])) << "green";
  EXPECT_LE(worst[2], Tolerance(c.ChannelBits[2])) << "blue";
}

INSTANTIATE_TEST_SUITE_P(Depths, FormatConverterGradient,
                         testing::Values(TGradientCase{8, {3, 3, 2}},
                                         TGradientCase{15, {5, 5, 5}},
                                         TGradientCase{16, {5, 6, 5}},
                                         TGradientCase{24, {8, 8, 8}},
                                         TGradientCase{32, {8, 8, 8}}),
                         [](const testing::TestParamInfo<TGradientCase>& info) {
                           return std::to_string(info.param.Bits) + "bit";
                         });

// ---------------------------------------------------------------------------
// Layout of the buffer and the record of the last conversion

class FormatConverterLayout : public FormatConverterTest,
                              public testing::WithParamInterface<int> {};

// Each depth converts a 13x6 picture without copying it. The checks show that the buffer holds
// rows with no padding, that the record of the last conversion describes the buffer, and that
// FillBitmap copies it row by row into the bitmap.
TEST_P(FormatConverterLayout, BufferHoldsUnpaddedRowsInTheDepthsFormat) {
  const int bits = GetParam();
  constexpr int Width = 13;
  constexpr int Height = 6;
  TFramePtr frame = MakeRgbFrame(Width, Height, [](int x, int y) {
    // Width 13 is odd, so at the lower depths the bitmap's rows may be padded while the buffer's
    // rows are not.
    return TRgb{static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 41), 77};
  });
  TFormatConverter converter;
  converter.SetBitsPixel(bits);
  ASSERT_TRUE(Convert(converter, frame.get(), false)) << converter.LastError();

  const int pixelBytes = PixelFormatBytes(converter.Depth());
  ASSERT_TRUE(converter.LastPlanes().has_value());
  const TLastPlanes& last = *converter.LastPlanes();
  EXPECT_EQ(last.Format, converter.PixFmt());
  EXPECT_EQ(last.Width, Width);
  EXPECT_EQ(last.Height, Height);
  // LineSize is exactly width times the bytes per pixel: for example, 13 * 4 = 52 bytes at 32
  // bits.
  EXPECT_EQ(last.LineSize, Width * pixelBytes);
  EXPECT_EQ(last.Plane, converter.Buffer());
  EXPECT_EQ(converter.Planes().Data[0], converter.Buffer());
  EXPECT_EQ(converter.Planes().LineSize[0], Width * pixelBytes);
  EXPECT_EQ(converter.BufferSize(), static_cast<size_t>(Width * Height * pixelBytes));
  EXPECT_NE(converter.ToRgbContext(), nullptr);

  // Not copied yet: the freshly sized bitmap is still blank.
  const TBitmap& bitmap = converter.Bitmap();
  ASSERT_EQ(bitmap.PixelFormat(), converter.Depth());
  ASSERT_EQ(bitmap.Width(), Width);
  ASSERT_EQ(bitmap.Height(), Height);
  // Every byte of the bitmap is zero, which shows that nothing was copied in yet.
  EXPECT_TRUE(std::all_of(bitmap.Bits(), bitmap.Bits() + bitmap.SizeInBytes(),
                          [](uint8_t b) { return b == 0; }));

  converter.FillBitmap();
  // Each bitmap row is compared with LineSize bytes of the buffer, so any padding the bitmap adds
  // at the row's end is not compared.
  for (int y = 0; y < Height; ++y) {
    const uint8_t* row = converter.Buffer() + y * last.LineSize;
    EXPECT_TRUE(std::equal(row, row + last.LineSize, bitmap.ScanLine(y))) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, FormatConverterLayout, testing::Values(8, 15, 16, 24, 32),
                         BitsName);

// ---------------------------------------------------------------------------
// Round trips and writing edits back

// Smooth ramps within video range. The chroma ramps are gentle: the
// library's chroma filters smooth, and at the borders extrapolate flat, so
// steep chroma would not come back unchanged even from a perfect converter.
TFramePtr MakeSmoothYuvFrame(int width, int height) {
  // Luma runs from 40 up to about 218. U stays between 112 and 127, and V stays between 129 and
  // 144, inside video range.
  TFramePtr frame = MakeFrame(AV_PIX_FMT_YUV420P, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      frame->data[0][y * frame->linesize[0] + x] =
          static_cast<uint8_t>(40 + (x * 150) / width + (y * 30) / height);
  for (int y = 0; y < height / 2; ++y)
    for (int x = 0; x < width / 2; ++x) {
      frame->data[1][y * frame->linesize[1] + x] = static_cast<uint8_t>(112 + (x * 32) / width);
      frame->data[2][y * frame->linesize[2] + x] = static_cast<uint8_t>(144 - (y * 32) / height);
    }
  return frame;
}

// Only the first width by height bytes of each row are compared, so row padding is ignored.
int MaxPlaneDiff(const AVFrame* a, const AVFrame* b, int plane, int width, int height) {
  int worst = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      worst = std::max(worst, std::abs(a->data[plane][y * a->linesize[plane] + x] -
                                       b->data[plane][y * b->linesize[plane] + x]));
  return worst;
}

class FormatConverterRoundTrip : public FormatConverterTest,
                                 public testing::WithParamInterface<int> {};

TEST_P(FormatConverterRoundTrip, YuvPictureComesBackNearlyUnchanged) {
  constexpr int Width = 96;
  constexpr int Height = 64;
  TFramePtr source = MakeSmoothYuvFrame(Width, Height);
  // A fresh frame of the same format and size receives the converted picture.
  TFramePtr back = MakeFrame(AV_PIX_FMT_YUV420P, Width, Height);
  TFormatConverter converter;
  converter.SetBitsPixel(GetParam());

  ASSERT_TRUE(Convert(converter, source.get())) << converter.LastError();
  ASSERT_TRUE(WriteBack(converter, back.get())) << converter.LastError();
  // Writing back creates the fromRGB context, which stays with the converter afterwards.
  EXPECT_NE(converter.FromRgbContext(), nullptr);
  EXPECT_LE(MaxPlaneDiff(source.get(), back.get(), 0, Width, Height), 3) << "Y";
  // The chroma planes of 4:2:0 are half the size in each direction.
  EXPECT_LE(MaxPlaneDiff(source.get(), back.get(), 1, Width / 2, Height / 2), 3) << "U";
  EXPECT_LE(MaxPlaneDiff(source.get(), back.get(), 2, Width / 2, Height / 2), 3) << "V";
}

INSTANTIATE_TEST_SUITE_P(Depths, FormatConverterRoundTrip, testing::Values(24, 32),
                         BitsName);

class FormatConverterWriteBack : public FormatConverterTest,
                                 public testing::WithParamInterface<int> {};

// What a picture hook does: draw on the bitmap, then hand it back.
TEST_P(FormatConverterWriteBack, InvertedBitmapInvertsThePicture) {
  // Every colour byte of the bitmap is inverted, and the bitmap is written back into the same
  // RGB24 frame; at 24 and 32 bits every channel must come back exactly inverted.
  constexpr int Width = 21;
  constexpr int Height = 7;
  auto paint = [](int x, int y) {
    return TRgb{static_cast<uint8_t>(x * 12), static_cast<uint8_t>(200 - y * 20),
                static_cast<uint8_t>((x * y) & 0xFF)};
  };
  TFramePtr frame = MakeRgbFrame(Width, Height, paint);
  TFormatConverter converter;
  converter.SetBitsPixel(GetParam());
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();

  TBitmap& bitmap = converter.Bitmap();
  const int pixelBytes = PixelFormatBytes(bitmap.PixelFormat());
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      for (int b = 0; b < 3; ++b) {  // colour only; alpha stays opaque
        // Bytes 0 to 2 are blue, green and red at both depths, so the alpha byte of a 32-bit pixel
        // is left alone.
        uint8_t& v = bitmap.ScanLine(y)[x * pixelBytes + b];
        v = static_cast<uint8_t>(255 - v);
      }

  ASSERT_TRUE(WriteBack(converter, frame.get())) << converter.LastError();
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const TRgb want = paint(x, y);
      const TRgb got = GetRgb(frame.get(), x, y);
      ASSERT_EQ(got.R, 255 - want.R) << "pixel " << x << "," << y;
      ASSERT_EQ(got.G, 255 - want.G) << "pixel " << x << "," << y;
      ASSERT_EQ(got.B, 255 - want.B) << "pixel " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, FormatConverterWriteBack, testing::Values(24, 32),
                         BitsName);

// ---------------------------------------------------------------------------
// Depth selection

struct TDepthCase {
  int Bits;
  TPixelFormat Depth;
  AVPixelFormat PixFmt;
};

std::ostream& operator<<(std::ostream& os, const TDepthCase& c) { return os << c.Bits << " bits"; }

class FormatConverterDepth : public FormatConverterTest,
                             public testing::WithParamInterface<TDepthCase> {};

// The depth, the reported bit count, the library format and the bitmap's format all follow the
// value passed to SetBitsPixel.
TEST_P(FormatConverterDepth, BitsSelectDepthLibraryFormatAndBitmapFormat) {
  const TDepthCase& c = GetParam();
  TFormatConverter converter;
  converter.SetBitsPixel(c.Bits);
  EXPECT_EQ(converter.Depth(), c.Depth);
  EXPECT_EQ(converter.BitsPixel(), c.Bits);
  EXPECT_EQ(converter.PixFmt(), c.PixFmt);
  EXPECT_EQ(converter.Bitmap().PixelFormat(), c.Depth);
}

// The library's idea of each format's size must agree with the bitmap's, or
// rows would be copied with the wrong length.
TEST_P(FormatConverterDepth, LibraryFormatHasTheBitmapsPixelSize) {
  // A 1x1 image with alignment 1 measures exactly one pixel, for example 3 bytes for BGR24 and 4
  // for BGRA.
  const TDepthCase& c = GetParam();
  EXPECT_EQ(ff::av_image_get_buffer_size(c.PixFmt, 1, 1, 1), PixelFormatBytes(c.Depth));
}

INSTANTIATE_TEST_SUITE_P(All, FormatConverterDepth,
                         testing::Values(TDepthCase{8, pf8bit, AV_PIX_FMT_BGR8},
                                         TDepthCase{15, pf15bit, AV_PIX_FMT_RGB555LE},
                                         TDepthCase{16, pf16bit, AV_PIX_FMT_RGB565LE},
                                         TDepthCase{24, pf24bit, AV_PIX_FMT_BGR24},
                                         TDepthCase{32, pf32bit, AV_PIX_FMT_BGRA}),
                         [](const testing::TestParamInfo<TDepthCase>& info) {
                           return std::to_string(info.param.Bits) + "bit";
                         });

class FormatConverterInvalidBits : public FormatConverterTest,
                                   public testing::WithParamInterface<int> {};

// Unsupported bit counts throw with the value in the message, and the depth chosen before the call
// stays in force.
TEST_P(FormatConverterInvalidBits, ThrowsAndKeepsTheDepth) {
  const int bits = GetParam();
  TFormatConverter converter;
  // 16 bits is chosen first so that the kept depth differs from the 32-bit default, which shows
  // that nothing was reset.
  converter.SetBitsPixel(16);
  EXPECT_EQ(ExceptionMessage([&] { converter.SetBitsPixel(bits); }),
            "Invalid BitsPixel " + std::to_string(bits));
  EXPECT_EQ(converter.Depth(), pf16bit);
  EXPECT_EQ(converter.PixFmt(), AV_PIX_FMT_RGB565LE);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatConverterInvalidBits,
                         testing::Values(12, 0, -8, 1, 4, 7, 9, 31, 33, 48, 64),
                         [](const testing::TestParamInfo<int>& info) {
                           // A negative value is written with "minus", because a test name cannot
                           // contain a minus sign.
                           return (info.param < 0 ? "minus" + std::to_string(-info.param)
                                                  : std::to_string(info.param));
                         });

TEST_F(FormatConverterTest, NewConverterIs32BitBicubicWithNothingConverted) {
  TFormatConverter converter;
  EXPECT_EQ(converter.Depth(), pf32bit);
  EXPECT_EQ(converter.BitsPixel(), 32);
  EXPECT_EQ(converter.PixFmt(), AV_PIX_FMT_BGRA);
  EXPECT_EQ(converter.Bitmap().PixelFormat(), pf32bit);
  EXPECT_EQ(converter.ScaleFlags(), SWS_BICUBIC);
  EXPECT_FALSE(converter.LastPlanes().has_value());
  EXPECT_EQ(converter.Buffer(), nullptr);
  EXPECT_EQ(converter.ToRgbContext(), nullptr);
  EXPECT_EQ(converter.FromRgbContext(), nullptr);
  EXPECT_TRUE(converter.LastError().empty());
}

// Choosing the depth that is already in force changes nothing, either before the first conversion
// or after one, so the buffer can still be copied into the bitmap.
TEST_F(FormatConverterTest, SelectingTheCurrentDepthKeepsTheConversion) {
  TFramePtr frame = MakeRgbFrame(8, 4, [](int, int) { return TRgb{10, 20, 30}; });
  TFormatConverter converter;
  converter.SetBitsPixel(32);  // already in force on a new converter
  EXPECT_EQ(converter.Depth(), pf32bit);
  EXPECT_EQ(converter.PixFmt(), AV_PIX_FMT_BGRA);
  EXPECT_FALSE(converter.LastPlanes().has_value());

  ASSERT_TRUE(Convert(converter, frame.get(), false)) << converter.LastError();
  converter.SetBitsPixel(32);
  ASSERT_TRUE(converter.LastPlanes().has_value());
  EXPECT_NE(converter.Planes().Data[0], nullptr);
  converter.FillBitmap();
  // The last pixel, (7, 3), holds RGB 10,20,30 stored as BGRA bytes 30,20,10 with opaque alpha.
  EXPECT_EQ(BitmapPixel(converter.Bitmap(), 7, 3), (std::vector<uint8_t>{30, 20, 10, 255}));
}

// Choosing another depth drops the record of the last conversion and reformats the bitmap, so
// copying the old buffer either way is refused.
TEST_F(FormatConverterTest, ChangingTheDepthDropsTheConversion) {
  TFramePtr frame = MakeRgbFrame(8, 4, [](int, int) { return TRgb{10, 20, 30}; });
  TFormatConverter converter;
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();

  converter.SetBitsPixel(16);
  EXPECT_FALSE(converter.LastPlanes().has_value());
  EXPECT_EQ(converter.Planes().Data[0], nullptr);
  EXPECT_EQ(converter.Bitmap().PixelFormat(), pf16bit);
  // The buffer still holds 32-bit pixels; copying them would garble the bitmap.
  EXPECT_THROW(converter.FillBitmap(), EAssertionFailed);
  // Writing the bitmap back into a frame needs a current conversion too.
  EXPECT_THROW(WriteBack(converter, frame.get()), EAssertionFailed);
}

// ---------------------------------------------------------------------------
// Buffer reuse

TEST_F(FormatConverterTest, BufferGrowsButNeverShrinks) {
  // At 32 bits the buffer takes width times height times 4 bytes: 1228800 bytes for 640x480.
  TFramePtr large = MakeSmoothYuvFrame(640, 480);
  TFramePtr small = MakeSmoothYuvFrame(320, 240);
  TFramePtr larger = MakeSmoothYuvFrame(800, 600);
  TFormatConverter converter;

  ASSERT_TRUE(Convert(converter, large.get())) << converter.LastError();
  const uint8_t* buffer = converter.Buffer();
  const size_t size = converter.BufferSize();
  EXPECT_EQ(size, 640u * 480u * 4u);

  ASSERT_TRUE(Convert(converter, small.get())) << converter.LastError();
  // A smaller picture reuses the same buffer at the same size; only the bitmap and the row length,
  // 320 * 4 = 1280 bytes, follow the new picture.
  EXPECT_EQ(converter.Buffer(), buffer);
  EXPECT_EQ(converter.BufferSize(), size);
  EXPECT_EQ(converter.Bitmap().Width(), 320);
  EXPECT_EQ(converter.Bitmap().Height(), 240);
  EXPECT_EQ(converter.LastPlanes()->LineSize, 320 * 4);

  ASSERT_TRUE(Convert(converter, larger.get())) << converter.LastError();
  // A larger picture grows the buffer to 800 * 600 * 4 = 1920000 bytes. The buffer's address may
  // change, so the record is checked against the current buffer.
  EXPECT_EQ(converter.BufferSize(), 800u * 600u * 4u);
  EXPECT_EQ(converter.LastPlanes()->Plane, converter.Buffer());
}

// ---------------------------------------------------------------------------
// Failures

TEST_F(FormatConverterTest, WriteBackBeforeAnyConversionIsAnAssertion) {
  // Before any conversion, both copying the buffer into the bitmap and writing back into a frame
  // are refused.
  TFramePtr frame = MakeFrame(AV_PIX_FMT_YUV420P, 16, 16);
  TFormatConverter converter;
  EXPECT_THROW(WriteBack(converter, frame.get()), EAssertionFailed);
  EXPECT_THROW(converter.FillBitmap(), EAssertionFailed);
}

class FormatConverterUnconvertible : public FormatConverterTest,
                                     public testing::WithParamInterface<AVPixelFormat> {};

TEST_P(FormatConverterUnconvertible, SourceFormatFailsWithToRgbError) {
  TFramePtr frame = MakeSmoothYuvFrame(32, 16);
  TFormatConverter converter;
  // A conversion that worked before must not stay usable after a failed one.
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();

  // The frame's own planes are passed, but with a format the test expects the toRGB step to
  // reject.
  EXPECT_FALSE(converter.FrameToBitmap(frame->data, frame->linesize, frame->height, frame->width,
                                       GetParam(), true));
  EXPECT_EQ(converter.LastError(), "Cannot initialize the toRGB conversion context");
  // The failed call discards the earlier good conversion and its context, and FillBitmap is
  // refused afterwards.
  EXPECT_FALSE(converter.LastPlanes().has_value());
  EXPECT_EQ(converter.ToRgbContext(), nullptr);
  EXPECT_THROW(converter.FillBitmap(), EAssertionFailed);

  // The next good picture converts again.
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();
  // A later good conversion clears the error message again.
  EXPECT_TRUE(converter.LastError().empty());
}

TEST_P(FormatConverterUnconvertible, DestinationFormatFailsWithFromRgbError) {
  TFramePtr frame = MakeSmoothYuvFrame(32, 16);
  TFormatConverter converter;
  ASSERT_TRUE(Convert(converter, frame.get())) << converter.LastError();

  // Writing back with a format the test expects to be rejected fails at the fromRGB step, and no
  // fromRGB context is kept.
  EXPECT_FALSE(converter.BitmapToFrame(frame->data, frame->linesize, frame->height, frame->width,
                                       GetParam()));
  EXPECT_EQ(converter.LastError(), "Cannot initialize the fromRGB conversion context");
  EXPECT_EQ(converter.FromRgbContext(), nullptr);
  // The picture itself is still there to be written back properly.
  EXPECT_TRUE(WriteBack(converter, frame.get())) << converter.LastError();
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatConverterUnconvertible,
                         testing::Values(AV_PIX_FMT_NONE, AV_PIX_FMT_VAAPI, AV_PIX_FMT_CUDA),
                         // Named without the library: test listing runs unloaded.
                         [](const testing::TestParamInfo<AVPixelFormat>& info) {
                           switch (info.param) {
                             case AV_PIX_FMT_NONE: return std::string("None");
                             case AV_PIX_FMT_VAAPI: return std::string("Vaapi");
                             case AV_PIX_FMT_CUDA: return std::string("Cuda");
                             default: return std::string("Other");
                           }
                         });

}  // namespace
}  // namespace engine
