/*
 * Rounds a rotation to the nearest quarter turn and folds it into 0..270, so -90 gives 270 and 450
 * gives 90.
 */
#include "core/source_orientation.h"

#include <cmath>

namespace vc {

int UprightTurn(int rotation) {
  const int turn = static_cast<int>(std::lround(rotation / 90.0)) * 90;
  return ((turn % 360) + 360) % 360;
}

QSize UprightSize(int width, int height, int rotation) {
  const int turn = UprightTurn(rotation);
  return turn == 90 || turn == 270 ? QSize(height, width) : QSize(width, height);
}

}  // namespace vc
