/*
 * Works out Cut's crop and Fit's pad from the ratios of target to source sides: the larger ratio
 * decides which side is cut or padded, and every result is floored to even. Any side of zero or
 * less gives the default area, which neither cuts nor pads.
 */
#include "core/resize_areas.h"

#include <cstdint>

#include "core/number_text.h"

namespace vc {

namespace {

int EvenDown(int64_t value) { return static_cast<int>((value / 2) * 2); }

}  // namespace

TCropArea CropArea(int W, int H, int w, int h) {
  TCropArea area;
  // A zero-sized side would divide by zero: nothing sensible to cut.
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return area;
  const double rw = static_cast<double>(W) / w;
  const double rh = static_cast<double>(H) / h;
  int64_t cw, ch, x, y;
  // Example: a 1920x1080 source cut to 4:3 (w 4, h 3) gives rw 480 > rh 360, so a 1440 wide area
  // is kept at x 240, y 0.
  if (rw > rh) {
    cw = RoundEven(w * rh);
    ch = H;
    x = (W - cw) / 2;
    y = 0;
  } else {
    cw = W;
    ch = RoundEven(h * rw);
    x = 0;
    y = (H - ch) / 2;
  }
  area.Width = EvenDown(cw);
  area.Height = EvenDown(ch);
  area.X = EvenDown(x);
  area.Y = EvenDown(y);
  area.Cuts = area.X > 0 || area.Y > 0;
  return area;
}

TPadArea PadArea(int W, int H, int w, int h) {
  TPadArea area;
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return area;
  const double rw = static_cast<double>(W) / w;
  const double rh = static_cast<double>(H) / h;
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  if (rw > rh) {
    top = bottom = RoundEven((h * rw - H) / 2);
  } else {
    left = right = RoundEven((w * rh - W) / 2);
  }
  const int l = EvenDown(left), r = EvenDown(right), t = EvenDown(top), b = EvenDown(bottom);
  area.Pads = l > 0 || r > 0 || t > 0 || b > 0;
  area.Width = W + l + r;
  area.Height = H + t + b;
  area.Left = l;
  area.Top = t;
  return area;
}

}  // namespace vc
