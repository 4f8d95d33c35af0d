#pragma once
#include <QImage>
#include <QRegion>

class QPainter;

namespace vc {

// Draws the skin picture over a width x height window in nine slices: the
// 40x40 top corners and 20x20 bottom corners unscaled, the title band (40 rows)
// and the 20-pixel borders stretched along the edges, the centre stretched
// over the rest.
void PaintSkin(QPainter& canvas, const QImage& skin, int height, int width);

// The window's outline: a rectangle with rounded corners (9x9 ellipse), its
// left and top edges moved in by one pixel.
QRegion SkinRegion(int width, int height);

}  // namespace vc
