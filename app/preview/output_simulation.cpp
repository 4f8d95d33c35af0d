#include "preview/output_simulation.h"

#include <QFileInfo>
#include <tuple>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/source_orientation.h"
#include "core/task_record.h"
#include "tasks/output_view.h"
#include "widgets/window_prompts.h"

namespace vc {

namespace {

// What of the settings makes the simulated picture: frame size, resize mode,
// aspect, turning ("0" where the format does not turn), flipping and the
// mark; the encoders, rates and the folder do not.
auto PictureKey(const TTaskSettings& s) {
  return std::tie(s.FrameSize, s.ResizeMode, s.AspectRatio, s.Rotate, s.Flip, s.WatermarkActive, s.WatermarkFile,
                  s.WatermarkPosition, s.WatermarkMarginX, s.WatermarkMarginY, s.WatermarkScale);
}

}  // namespace

TOutputSimulation::TOutputSimulation(TLinks links, QObject* parent) : QObject(parent), FLinks(std::move(links)) {
  FDrawn = ShownSettings();
}

QString TOutputSimulation::WatermarkOpenFilter() {
  // The picture kinds offered, in both letter cases: Linux names are
  // case-sensitive.
  const QStringList extensions = {"png", "bmp", "jpg", "jpeg", "gif", "psd", "ico"};
  QStringList patterns;
  for (const QString& extension : extensions) patterns << "*." + extension << "*." + extension.toUpper();
  return Messages().MS_Images + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

TCusOutputOptions TOutputSimulation::ShownSettings() const {
  TCusOutputOptions settings;
  FLinks.Output->ReadSettings(settings);
  return settings;
}

bool TOutputSimulation::WatermarkSwitchedOn() const { return ShownSettings().WatermarkActive; }

TWatermarkPlacement TOutputSimulation::Placement(int sourceWidth, int sourceHeight) const {
  return Placement(ShownSettings(), sourceWidth, sourceHeight, FSourceRotation);
}

TWatermarkPlacement TOutputSimulation::Placement(int sourceWidth, int sourceHeight, int sourceRotation) const {
  return Placement(ShownSettings(), sourceWidth, sourceHeight, sourceRotation);
}

TWatermarkPlacement TOutputSimulation::Placement(const TCusOutputOptions& settings, int sourceWidth,
                                                 int sourceHeight, int sourceRotation) const {
  TWatermarkPlacement placement;
  placement.Active = settings.WatermarkActive;
  const QSize upright = UprightSize(sourceWidth, sourceHeight, sourceRotation);
  placement.SourceWidth = upright.width();
  placement.SourceHeight = upright.height();
  const QImage& mark = Watermark(settings.WatermarkFile);
  placement.PictureWidth = mark.width();
  placement.PictureHeight = mark.height();
  placement.Scale = settings.WatermarkScale;
  placement.Position = qBound(0, settings.WatermarkPosition, 8);
  placement.MarginX = settings.WatermarkMarginX;
  placement.MarginY = settings.WatermarkMarginY;
  return placement;
}

TPreviewSettings TOutputSimulation::Settings(int sourceWidth, int sourceHeight) const {
  const TCusOutputOptions settings = ShownSettings();
  TPreviewSettings s;
  s.Container = ProfileField(settings.FormatIndex, 0);
  s.Key = ProfileField(settings.FormatIndex, 1);
  // The profile says whether the output turns; the record holds "0" when not.
  s.RotateEnabled = RotateAllowed(s.Container, s.Key);
  s.RotateText = settings.Rotate;
  s.FlipIndex = settings.Flip;
  s.ResizeIndex = settings.ResizeMode;
  s.Watermark = Placement(settings, sourceWidth, sourceHeight, FSourceRotation);
  // The record's size: empty for Auto.
  s.FrameSizeIndex = settings.FrameSize.isEmpty() ? 0 : 1;
  s.FrameSizeText = settings.FrameSize;
  s.FrameSizeVisible = true;
  s.SourceSize = QSize(sourceWidth, sourceHeight);
  s.SourceRotation = FSourceRotation;
  s.AspectText = settings.AspectRatio;
  return s;
}

QImage TOutputSimulation::Render(const QImage& source) const {
  if (source.isNull()) return QImage();
  const TPreviewSettings settings = Settings(source.width(), source.height());
  const TPreviewGeometry geometry = PreviewGeometry(settings);
  // The same switch the task record takes: a mark the output would not get is not drawn.
  const QImage& picture = WatermarkImage();
  const bool mark = settings.Watermark.Active && !picture.isNull();
  return RenderOutputPreview(source, geometry, mark ? picture : QImage(), settings.Watermark.Scale);
}

const QImage& TOutputSimulation::Watermark(const QString& file) const {
  if (file != FWatermarkFile) LoadWatermark(file);
  return FWatermarkImage;
}

const QImage& TOutputSimulation::WatermarkImage() const {
  return Watermark(FLinks.Output->Settings().WatermarkFile);
}

bool TOutputSimulation::LoadWatermark(const QString& file) const {
  FWatermarkFile = file;
  QImage picture;
  if (file.isEmpty() || !QFileInfo(file).isFile() || !picture.load(file)) {
    FWatermarkImage = QImage();
    return false;
  }
  FWatermarkImage = picture;
  return true;
}

void TOutputSimulation::EditPathWatermarkButtonClick() {
  const QString current = FLinks.Output->Settings().WatermarkFile.trimmed();
  const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
  const QString file =
      FLinks.Prompts ? FLinks.Prompts->OpenFileName(QString(), folder, WatermarkOpenFilter()) : QString();
  if (file.isEmpty()) return;  // cancelled: everything stays
  // A file that is no picture leaves the field empty. Either way the
  // picture shown changes: a new mark, or none.
  const QString shown = LoadWatermark(file) ? file : QString();
  const bool same = shown == FLinks.Output->Settings().WatermarkFile;
  FLinks.Output->ChooseWatermarkFile(shown);
  if (same) emit PreviewChanged();  // the same name may hold a new picture
}

void TOutputSimulation::SettingsEdited() {
  const TCusOutputOptions now = ShownSettings();
  const bool changed = PictureKey(now) != PictureKey(FDrawn);
  FDrawn = now;
  if (changed) emit PreviewChanged();
}

}  // namespace vc
