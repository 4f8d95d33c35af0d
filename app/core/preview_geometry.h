#pragma once
// How the output will turn, mirror and size the source picture, and where the
// watermark goes on it: what the simulated output picture is drawn from.
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include "core/watermark_offset.h"

namespace vc {

// The output settings as the panels show them.
struct TPreviewSettings {
  bool RotateEnabled = true;  // the rotate box is enabled
  QString RotateText = QStringLiteral("0");
  int FlipIndex = 0;    // 0 none, 1 "vertical" (mirror), 2 "Horizontal" (upside down)
  int ResizeIndex = 0;  // 0 Stretch, 1 Cut, 2 Fit
  TWatermarkPlacement Watermark;  // for the offset; Active as the record takes it
  QString Container, Key;         // of the selected profile row
  int FrameSizeIndex = 0;         // 0 is the Auto item
  QString FrameSizeText;          // "WxH" of the selected item
  bool FrameSizeVisible = true;
  QSize SourceSize;  // of the last decoded source picture, as stored
  // Degrees clockwise that stand the stored picture upright (the stream's
  // rotation flag, which the engine applies before our filters).
  int SourceRotation = 0;
  QString AspectText;  // "4:3", "16:9"; empty: Auto
};

struct TPreviewGeometry {
  // Degrees counter-clockwise: the output's clockwise "90" is 270 here.
  int Angle = 0;
  int Flip = 0;  // as TPreviewSettings::FlipIndex, 0 when out of range
  int Mode = 0;  // as TPreviewSettings::ResizeIndex, 0 when out of range
  QPoint WatermarkOffset;  // source pixels
  // The output picture as coded; width and height already swapped for a
  // quarter turn. 0 x 0 when unknown (the picture keeps its size).
  int Width = 0, Height = 0;
  // Degrees clockwise that stand the source upright, before anything else.
  int SourceTurn = 0;
  // The size the output is shown at, by its aspect; 0: as coded.
  int ShownWidth = 0, ShownHeight = 0;
};

TPreviewGeometry PreviewGeometry(const TPreviewSettings& settings);

// The source picture as the output will show it: turned upright, watermark
// (a null picture: none) drawn at the offset, scaled by watermarkScale, then flip, rotation
// and resizing (Stretch; Cut fills and cuts around the centre; Fit keeps all
// of it and adds black bars), then stretched to the chosen aspect. The
// source is never changed.
QImage RenderOutputPreview(const QImage& source, const TPreviewGeometry& geometry, const QImage& watermark,
                           double watermarkScale);

}  // namespace vc
