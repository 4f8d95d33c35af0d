#pragma once
// Phone clips are stored sideways with a rotation flag; the engine turns the
// picture upright before any filter of ours, so sizes, cuts, pads and the
// preview work on the upright picture.
#include <QSize>

namespace vc {

// The stream's clockwise rotation as the quarter turn the engine applies:
// 0, 90, 180 or 270.
int UprightTurn(int rotation);

// The picture's size once turned upright (sides swapped for a quarter turn).
QSize UprightSize(int width, int height, int rotation);

}  // namespace vc
