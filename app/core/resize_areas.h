#pragma once
// Cut and Fit in whole even pixels, as the output's crop and pad filters get
// them: the builder writes these numbers and the preview draws them, so the
// two agree to the pixel.
namespace vc {

// The part of a W x H source kept to fill w x h; Cuts false: all of it.
struct TCropArea {
  bool Cuts = false;
  int Width = 0, Height = 0, X = 0, Y = 0;
};
TCropArea CropArea(int W, int H, int w, int h);

// The black canvas around a W x H source that gives it w x h's shape;
// Pads false: none.
struct TPadArea {
  bool Pads = false;
  int Width = 0, Height = 0, Left = 0, Top = 0;
};
TPadArea PadArea(int W, int H, int w, int h);

}  // namespace vc
