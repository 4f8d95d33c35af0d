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
#include "tasks/output_panel.h"
#include "window/user_prompts.h"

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

bool TOutputSimulation::WatermarkSwitchedOn() const {
  const QCheckBox* box = FLinks.Output->CheckBoxWatermark;
  // Its own shown state: the page it sits on may simply not be the one in front.
  return !box->isHidden() && box->isEnabled() && box->isChecked();
}

TWatermarkPlacement TOutputSimulation::Placement(int sourceWidth, int sourceHeight) const {
  return Placement(sourceWidth, sourceHeight, FSourceRotation);
}

TWatermarkPlacement TOutputSimulation::Placement(int sourceWidth, int sourceHeight, int sourceRotation) const {
  const TOutputPanel* panel = FLinks.Output;
  TWatermarkPlacement placement;
  placement.Active = WatermarkSwitchedOn();
  const QSize upright = UprightSize(sourceWidth, sourceHeight, sourceRotation);
  placement.SourceWidth = upright.width();
  placement.SourceHeight = upright.height();
  placement.PictureWidth = FWatermarkImage.width();
  placement.PictureHeight = FWatermarkImage.height();
  placement.Scale = panel->SpinSizeScale->value();
  placement.Position = qBound(0, panel->ComboBoxPostion->currentIndex(), 8);
  placement.MarginX = panel->SpinEditX->value();
  placement.MarginY = panel->SpinEditY->value();
  return placement;
}

TPreviewSettings TOutputSimulation::Settings(int sourceWidth, int sourceHeight) const {
  const TOutputPanel* panel = FLinks.Output;
  TPreviewSettings s;
  s.RotateEnabled = panel->ComboBoxRotate->isEnabled();
  s.RotateText = panel->ComboBoxRotate->currentText();
  s.FlipIndex = panel->ComboBoxFlip->currentIndex();
  s.ResizeIndex = panel->ResizeIndex();
  s.Watermark = Placement(sourceWidth, sourceHeight);
  const int row = panel->ComboBoxFormat->currentIndex();
  s.Container = ProfileField(row, 0);
  s.Key = ProfileField(row, 1);
  s.FrameSizeIndex = panel->ComboBoxFrameSize->currentIndex();
  s.FrameSizeText = panel->ComboBoxFrameSize->currentText();
  s.FrameSizeVisible = !panel->ComboBoxFrameSize->isHidden();
  s.SourceSize = QSize(sourceWidth, sourceHeight);
  s.SourceRotation = FSourceRotation;
  s.AspectText = TOutputPanel::SettingText(panel->ComboBoxAspectRatio);
  return s;
}

QImage TOutputSimulation::Render(const QImage& source) const {
  if (source.isNull()) return QImage();
  const TPreviewGeometry geometry = PreviewGeometry(Settings(source.width(), source.height()));
  // The same switch the task record takes: a mark the output would not get is not drawn.
  const bool mark = WatermarkSwitchedOn() && !FWatermarkImage.isNull();
  return RenderOutputPreview(source, geometry, mark ? FWatermarkImage : QImage(),
                             FLinks.Output->SpinSizeScale->value());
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
  if (FLinks.SuppressUpdates && FLinks.SuppressUpdates()) return;
  if (FLinks.RefreshPreview) FLinks.RefreshPreview();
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
  if (FLinks.Output->ComboBoxRotate->isEnabled()) Refresh();
}

}  // namespace vc
