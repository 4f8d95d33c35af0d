#pragma once
// DVD, DV and HDV store wide pictures in narrow pixels (720x480 at 32:27 is
// shown 16:9): the preview and the outputs work on the shown shape.
#include <QString>

namespace vc {

// num:den, a stored pixel's width to its height, is other than 1:1.
bool IsNonSquarePixel(int num, int den);

// The width the stored width is shown at (height kept; even, at least 2).
int ShownWidth(int storedWidth, int num, int den);

// A filter that squares the pixels of the pictures it gets (it reads their
// own shape); empty for square pixels.
QString SquarePixelsFilter(int num, int den);

}  // namespace vc
