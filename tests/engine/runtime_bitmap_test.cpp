// Bitmap layout: row length and padding per depth, where each row starts, and
// that any change of size or depth leaves a clean, zeroed picture.
#include <cstring>
#include <ostream>

#include <gtest/gtest.h>

#include "engine/bitmap.h"
#include "engine/exceptions.h"

namespace engine {
namespace {

// One parameter row: a depth, a width, and the bits per pixel, bytes per pixel and padded row
// length expected for them; for 24-bit at width 5, 5 × 3 = 15 bytes round up to 16.
struct TLayoutCase {
  TPixelFormat Format;
  int Width;
  int Bits;
  int PixelBytes;
  int BytesPerLine;
};

// Lets the test framework name a failing case by its depth and width, such as "24-bit, width 5",
// instead of printing raw bytes.
std::ostream& operator<<(std::ostream& os, const TLayoutCase& c) {
  return os << PixelFormatBits(c.Format) << "-bit, width " << c.Width;
}

class BitmapLayout : public testing::TestWithParam<TLayoutCase> {};

// Odd widths are where a wrong rounding shows up; widths 1 and 4 pin down the
// edges of the 4-byte padding.
INSTANTIATE_TEST_SUITE_P(
    Depths, BitmapLayout,
    testing::Values(TLayoutCase{pf8bit, 1, 8, 1, 4}, TLayoutCase{pf8bit, 3, 8, 1, 4},
                    TLayoutCase{pf8bit, 4, 8, 1, 4}, TLayoutCase{pf8bit, 5, 8, 1, 8},
                    TLayoutCase{pf15bit, 1, 15, 2, 4}, TLayoutCase{pf15bit, 3, 15, 2, 8},
                    TLayoutCase{pf15bit, 2, 15, 2, 4}, TLayoutCase{pf16bit, 3, 16, 2, 8},
                    TLayoutCase{pf16bit, 5, 16, 2, 12}, TLayoutCase{pf24bit, 1, 24, 3, 4},
                    TLayoutCase{pf24bit, 3, 24, 3, 12}, TLayoutCase{pf24bit, 4, 24, 3, 12},
                    TLayoutCase{pf24bit, 5, 24, 3, 16}, TLayoutCase{pf24bit, 7, 24, 3, 24},
                    TLayoutCase{pf32bit, 3, 32, 4, 12}, TLayoutCase{pf32bit, 1, 32, 4, 4}));

// The expected row length is width times bytes per pixel, rounded up to a multiple of four (16-bit
// at width 5: 10 becomes 12), and the whole size is that times the height, with nothing extra.
TEST_P(BitmapLayout, RowLengthIsPaddedToFourBytes) {
  const auto& c = GetParam();
  EXPECT_EQ(PixelFormatBits(c.Format), c.Bits);
  EXPECT_EQ(PixelFormatBytes(c.Format), c.PixelBytes);

  constexpr int kHeight = 5;
  TBitmap bmp(c.Width, kHeight, c.Format);
  EXPECT_EQ(bmp.Width(), c.Width);
  EXPECT_EQ(bmp.Height(), kHeight);
  EXPECT_EQ(bmp.PixelFormat(), c.Format);
  EXPECT_EQ(bmp.BytesPerLine(), c.BytesPerLine);
  EXPECT_EQ(bmp.SizeInBytes(), static_cast<size_t>(c.BytesPerLine) * kHeight);
  EXPECT_FALSE(bmp.Empty());
}

// Row y starts exactly y padded rows after the first byte, so rows are stored top row first with
// no gap, and the const overload gives the same address.
TEST_P(BitmapLayout, ScanLinesAreConsecutiveTopDownRows) {
  const auto& c = GetParam();
  constexpr int kHeight = 4;
  TBitmap bmp(c.Width, kHeight, c.Format);
  const TBitmap& constBmp = bmp;
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_EQ(bmp.ScanLine(y), bmp.Bits() + y * c.BytesPerLine) << "row " << y;
    EXPECT_EQ(constBmp.ScanLine(y), bmp.ScanLine(y)) << "row " << y;
  }
  // Writing every byte of every row, padding included, must stay inside the
  // buffer (ASan would catch an allocation that is too small).
  for (int y = 0; y < kHeight; ++y) std::memset(bmp.ScanLine(y), 0xFF - y, c.BytesPerLine);
  // The buffer's last byte lies in the bottom row, so it holds that row's fill value, 0xFF − 3 for
  // four rows; a wrong row stride would leave another value there.
  EXPECT_EQ(bmp.Bits()[bmp.SizeInBytes() - 1], 0xFF - (kHeight - 1));
}

// The bitmap starts at a different depth (8-bit, or 32-bit when the case itself is 8-bit), so
// SetPixelFormat always has a real change to handle.
TEST_P(BitmapLayout, SwitchingDepthRecomputesTheRowLength) {
  const auto& c = GetParam();
  TBitmap bmp(c.Width, 2, c.Format == pf8bit ? pf32bit : pf8bit);
  bmp.SetPixelFormat(c.Format);
  EXPECT_EQ(bmp.BytesPerLine(), c.BytesPerLine);
  EXPECT_EQ(bmp.SizeInBytes(), static_cast<size_t>(c.BytesPerLine) * 2);
}

// Checks every byte up to SizeInBytes, so padding bytes at the end of rows must be cleared too.
bool AllZero(const TBitmap& bmp) {
  for (size_t i = 0; i < bmp.SizeInBytes(); ++i)
    if (bmp.Bits()[i] != 0) return false;
  return true;
}

// Fills every byte with 0xAB so that a later clear, or its absence, can be seen.
void Scribble(TBitmap& bmp) { std::memset(bmp.Bits(), 0xAB, bmp.SizeInBytes()); }

TEST(Bitmap, NewBitmapIsZeroed) {
  TBitmap bmp(7, 3, pf24bit);
  EXPECT_TRUE(AllZero(bmp));
}

TEST(Bitmap, ChangingSizeGivesAZeroedPicture) {
  // Growing, shrinking and changing only one side: each path must clear.
  struct TCase {
    int Width, Height;
  };
  // Each size follows the last one, already scribbled: 8×8 grows to 16×16, shrinks to 4×4, changes
  // only the height, then only the width, then both.
  const TCase sizes[] = {{16, 16}, {4, 4}, {4, 9}, {11, 9}, {3, 1}};
  TBitmap bmp(8, 8, pf32bit);
  for (const auto& s : sizes) {
    Scribble(bmp);
    bmp.SetSize(s.Width, s.Height);
    EXPECT_EQ(bmp.Width(), s.Width);
    EXPECT_EQ(bmp.Height(), s.Height);
    EXPECT_EQ(bmp.SizeInBytes(), static_cast<size_t>(bmp.BytesPerLine()) * s.Height);
    EXPECT_TRUE(AllZero(bmp)) << s.Width << "x" << s.Height;
  }
}

TEST(Bitmap, ChangingDepthGivesAZeroedPicture) {
  // Same byte count for 15 and 16 bit: the clear must not depend on the size changing.
  TBitmap bmp(5, 5, pf15bit);
  Scribble(bmp);
  bmp.SetPixelFormat(pf16bit);
  EXPECT_TRUE(AllZero(bmp));
  Scribble(bmp);
  // From 16-bit to 32-bit the row grows from 12 to 20 bytes, so this switch also changes the byte
  // count.
  bmp.SetPixelFormat(pf32bit);
  EXPECT_TRUE(AllZero(bmp));
}

// Setting the size or depth it already has changes nothing, so the scribbled bytes survive at both
// ends of the buffer.
TEST(Bitmap, SettingTheSameSizeOrDepthKeepsThePicture) {
  TBitmap bmp(5, 5, pf24bit);
  Scribble(bmp);
  bmp.SetSize(5, 5);
  bmp.SetPixelFormat(pf24bit);
  EXPECT_EQ(bmp.Bits()[0], 0xAB);
  EXPECT_EQ(bmp.Bits()[bmp.SizeInBytes() - 1], 0xAB);
}

TEST(Bitmap, NegativeOrZeroSizesGiveAnEmptyBitmap) {
  struct TCase {
    int Width, Height;
  };
  const TCase cases[] = {{-1, 5}, {5, -1}, {-3, -3}, {0, 5}, {5, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
    TBitmap made(c.Width, c.Height, pf24bit);
    EXPECT_TRUE(made.Empty());
    EXPECT_GE(made.Width(), 0);
    EXPECT_GE(made.Height(), 0);
    // A negative side is stored as zero, so the size stays row length times height, and the
    // constructor and SetSize behave alike.
    EXPECT_EQ(made.SizeInBytes(), static_cast<size_t>(made.BytesPerLine()) * made.Height());

    TBitmap resized(4, 4, pf24bit);
    resized.SetSize(c.Width, c.Height);
    EXPECT_TRUE(resized.Empty());
    EXPECT_EQ(resized.Width(), c.Width < 0 ? 0 : c.Width);
    EXPECT_EQ(resized.Height(), c.Height < 0 ? 0 : c.Height);
    EXPECT_EQ(resized.SizeInBytes(), static_cast<size_t>(resized.BytesPerLine()) * resized.Height());
  }
}

// A default bitmap has no rows, no row length and no bytes.
TEST(Bitmap, DefaultBitmapIsEmpty) {
  TBitmap bmp;
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(bmp.SizeInBytes(), 0u);
  EXPECT_EQ(bmp.BytesPerLine(), 0);
}

// ScanLine accepts only rows from 0 to Height − 1 and throws EAssertionFailed otherwise; an empty
// bitmap has no valid row at all.
TEST(Bitmap, ScanLineOutsideThePictureIsRejected) {
  TBitmap bmp(3, 2, pf8bit);
  EXPECT_THROW(bmp.ScanLine(-1), EAssertionFailed);
  EXPECT_THROW(bmp.ScanLine(2), EAssertionFailed);
  TBitmap empty;
  EXPECT_THROW(empty.ScanLine(0), EAssertionFailed);
}

TEST(Bitmap, AbsurdWidthIsRejectedAndLeavesTheBitmapAsItWas) {
  TBitmap bmp(3, 2, pf32bit);
  Scribble(bmp);
  // A width of the largest int cannot give a row length that fits, so SetSize throws before it
  // changes anything, and the old size, the 12-byte rows (3 × 4) and the contents all stay.
  EXPECT_THROW(bmp.SetSize(0x7FFFFFFF, 1), EAssertionFailed);
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.BytesPerLine(), 12);
  EXPECT_EQ(bmp.Bits()[0], 0xAB);
}

}  // namespace
}  // namespace engine
