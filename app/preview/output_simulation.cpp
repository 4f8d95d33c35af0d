#include "preview/output_simulation.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/source_orientation.h"
#include "core/task_record.h"
#include "tasks/output_panel.h"
#include "widgets/user_prompts.h"

namespace vc {

TOutputSimulation::TOutputSimulation(TLinks links, QObject* parent) : QObject(parent), FLinks(std::move(links)) {
  Wire();
}

QString TOutputSimulation::WatermarkOpenFilter() {
  // The picture kinds offered, in both letter cases: Linux names are
  // case-sensitive.
  const QStringList extensions = {"png", "bmp", "jpg", "jpeg", "gif", "psd", "ico"};
  QStringList patterns;
  for (const QString& extension : extensions) patterns << "*." + extension << "*." + extension.toUpper();
  return Messages().MS_Images + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
}

void TOutputSimulation::Wire() {
  TOutputPanel* panel = FLinks.Output;
  connect(panel->BtnPathWatermark, &QToolButton::clicked, this, [this] { EditPathWatermarkButtonClick(); });
  connect(panel->CheckBoxWatermark, &QCheckBox::toggled, this, [this] { CheckBoxWatermarkClick(); });
  connect(panel->EditPathWatermark, &QLineEdit::textChanged, this, [this] { EditPathWatermarkChange(); });
  connect(panel->ComboBoxRotate, &QComboBox::currentIndexChanged, this, [this] { ComboBoxRotateChange(); });
  // Frame size, resize mode, margins, scale, flip and position all draw anew.
  connect(panel->ComboBoxFrameSize, &QComboBox::currentIndexChanged, this, [this] { ComboBoxFrameSizeChange(); });
  connect(panel->RadioGroupSizeButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) ComboBoxFrameSizeChange();
  });
  for (QSpinBox* spin : {panel->SpinEditX, panel->SpinEditY})
    connect(spin, &QSpinBox::valueChanged, this, [this] { ComboBoxFrameSizeChange(); });
  connect(panel->SpinSizeScale, &QDoubleSpinBox::valueChanged, this, [this] { ComboBoxFrameSizeChange(); });
  connect(panel->ComboBoxFlip, &QComboBox::currentIndexChanged, this, [this] { ComboBoxFrameSizeChange(); });
  connect(panel->ComboBoxAspectRatio, &QComboBox::currentIndexChanged, this, [this] { ComboBoxFrameSizeChange(); });
  connect(panel->ComboBoxPostion, &QComboBox::currentIndexChanged, this, [this] { ComboBoxFrameSizeChange(); });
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
  placement.PictureWidth = FWatermarkImage.width();
  placement.PictureHeight = FWatermarkImage.height();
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
  const bool mark = settings.Watermark.Active && !FWatermarkImage.isNull();
  return RenderOutputPreview(source, geometry, mark ? FWatermarkImage : QImage(), settings.Watermark.Scale);
}

bool TOutputSimulation::LoadWatermark(const QString& file) {
  FWatermarkFile = file;
  QImage picture;
  if (file.isEmpty() || !QFileInfo(file).isFile() || !picture.load(file)) {
    FWatermarkImage = QImage();
    return false;
  }
  FWatermarkImage = picture;
  return true;
}

void TOutputSimulation::Refresh() {
  if (FLinks.Guard && FLinks.Guard->Active()) return;
  emit PreviewChanged();
}

void TOutputSimulation::EditPathWatermarkButtonClick() {
  QLineEdit* edit = FLinks.Output->EditPathWatermark;
  const QString current = edit->text().trimmed();
  const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
  const QString file = FLinks.Prompts ? FLinks.Prompts->OpenFileName(FLinks.DialogParent, QString(), folder,
                                                                     WatermarkOpenFilter())
                                      : QString();
  if (file.isEmpty()) return;  // cancelled: everything stays
  FSettingPath = true;
  edit->clear();
  if (LoadWatermark(file)) edit->setText(file);
  FSettingPath = false;
  // Either way the picture shown changes: a new mark, or none.
  Refresh();
}

void TOutputSimulation::EditPathWatermarkChange() {
  if (FSettingPath) return;
  // A path typed or restored with a task: the preview shows what the
  // conversion will lay over the picture.
  const QString file = FLinks.Output->EditPathWatermark->text();
  if (file == FWatermarkFile) return;
  LoadWatermark(file);
  Refresh();
}

void TOutputSimulation::CheckBoxWatermarkClick() { Refresh(); }

void TOutputSimulation::ComboBoxFrameSizeChange() { Refresh(); }

void TOutputSimulation::ComboBoxRotateChange() {
  // A format that does not turn its output ignores the box.
  const int row = FLinks.Output->ComboBoxFormat->currentIndex();
  if (RotateAllowed(ProfileField(row, 0), ProfileField(row, 1))) Refresh();
}

}  // namespace vc
