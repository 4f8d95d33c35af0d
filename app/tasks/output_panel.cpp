#include "tasks/output_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "core/format_profiles.h"
#include "core/modern_output_options.h"
#include "core/modern_profiles.h"
#include "core/quality_mode.h"
#include "core/message_texts.h"
#include "core/task_record.h"
#include "session/remembered_settings.h"
#include "tasks/parallel_choice.h"
#include "widgets/named_widget.h"

namespace vc {

namespace {

QLabel* Caption(QWidget* parent, const char* name, const QString& text, int x, int y,
                int width = 78) {
  auto* label = Named(new QLabel(text, parent), name);
  label->setGeometry(x, y, width, 24);
  return label;
}

QComboBox* Combo(QWidget* parent, const char* name, int x, int y, int width) {
  auto* box = Named(new QComboBox(parent), name);
  box->setGeometry(x, y, width, 24);
  box->setMaxVisibleItems(14);
  return box;
}

// Clears a box and fills it with the Auto item followed by items.
void FillWithAuto(QComboBox* box, const QStringList& items) {
  box->clear();
  box->addItem(Messages().MS_Auto);
  box->addItems(items);
  box->setCurrentIndex(0);
}

// The refill that keeps a setting when the new list offers the same text.
void Refill(QComboBox* box, const QStringList& items) {
  const QString remembered = box->currentText();
  FillWithAuto(box, items);
  box->setCurrentIndex(ItemIndexAfterRefill(items, remembered, Messages().MS_Auto));
}

}  // namespace

TOutputPanel::TOutputPanel(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("PanelOutput"));
  setFrameShape(QFrame::NoFrame);

  LabelOutput = Named(new QLabel(tr("Output"), this), "LabelOutput");
  LabelOutput->setProperty("role", QStringLiteral("heading"));
  LabelOutput->setGeometry(4, 4, 88, 24);
  Parallel = new TParallelChoice(this);
  Parallel->move(92, 2);
  BtnHelp = Named(new QToolButton(this), "BtnHelp");
  BtnHelp->setText(QStringLiteral("?"));
  BtnHelp->setToolTip(tr("Help"));
  BtnHelp->setGeometry(218, 2, 30, 28);
  BtnSave = Named(new QPushButton(tr("Convert"), this), "BtnSave");
  BtnSave->setProperty("role", QStringLiteral("primary"));
  BtnSave->setGeometry(254, 2, 108, 28);

  LabelFormat = Caption(this, "LabelFormat", tr("Format:"), 4, 36, 64);
  ComboBoxFormat = Combo(this, "ComboBoxFormat", 70, 36, 292);
  ComboBoxFormat->setMaxVisibleItems(19);
  LabelPath = Caption(this, "LabelPath", tr("Folder:"), 4, 66, 64);
  EditPath = Named(new QLineEdit(QDir::homePath(), this), "EditPath");
  EditPath->setGeometry(70, 66, 260, 24);
  BtnPath = Named(new QToolButton(this), "BtnPath");
  BtnPath->setText(QStringLiteral("\u2026"));
  BtnPath->setToolTip(tr("Choose the output folder"));
  BtnPath->setGeometry(334, 66, 28, 24);
  connect(EditPath, &QLineEdit::editingFinished, this, [this] {
    if (EditPath->isModified()) emit FolderChosen(EditPath->text().trimmed());
    EditPath->setModified(false);
  });

  BuildVideoTabs();
  BuildAudioPanel();
  BuildCutPanel();
}

void TOutputPanel::BuildVideoTabs() {
  PanelVideo = Named(new QFrame(this), "PanelVideo");
  PanelVideo->setGeometry(0, 98, 362, 244);
  PageControlVideo = Named(new QTabWidget(PanelVideo), "PageControlVideo");
  PageControlVideo->setGeometry(0, 0, 362, 244);

  TabSheetNormal = Named(new QWidget, "TabSheetNormal");
  PageControlVideo->addTab(TabSheetNormal, tr("Normal"));
  QWidget* page = TabSheetNormal;
  Caption(page, "LabelEncoder", tr("Encoder:"), 10, 8);
  ComboBoxEncoder = Combo(page, "ComboBoxEncoder", 92, 8, 250);
  Caption(page, "LabelFrameSize", tr("Frame Size:"), 10, 38);
  ComboBoxFrameSize = Combo(page, "ComboBoxFrameSize", 92, 38, 250);
  RadioGroupSize = Named(new QGroupBox(tr("Resize"), page), "RadioGroupSize");
  RadioGroupSize->setGeometry(8, 66, 334, 46);
  RadioGroupSizeButtons = new QButtonGroup(RadioGroupSize);
  const QStringList modes = ResizeModeItems();
  for (int i = 0; i < modes.size(); ++i) {
    auto* radio = new QRadioButton(modes[i], RadioGroupSize);
    radio->setObjectName(QStringLiteral("RadioGroupSize%1").arg(i));
    radio->setGeometry(14 + i * 108, 20, 100, 20);
    RadioGroupSizeButtons->addButton(radio, i);
  }
  SetResizeIndex(0);
  Caption(page, "LabelVideoBitRate", tr("Bit Rate:"), 10, 120);
  ComboBoxVideoBitRate = Combo(page, "ComboBoxVideoBitRate", 92, 120, 190);
  Caption(page, "LabelKbps", tr("kbps"), 290, 120, 50);
  Caption(page, "LabelFrameRate", tr("Frame Rate:"), 10, 150);
  ComboBoxFrameRate = Combo(page, "ComboBoxFrameRate", 92, 150, 190);
  Caption(page, "LabelFps", tr("fps"), 290, 150, 50);
  Caption(page, "LabelAspectRatio", tr("Aspect:"), 10, 180);
  ComboBoxAspectRatio = Combo(page, "ComboBoxAspectRatio", 92, 180, 190);

  TabSheetWaterMark = Named(new QWidget, "TabSheetWaterMark");
  PageControlVideo->addTab(TabSheetWaterMark, tr("Water Mark"));
  page = TabSheetWaterMark;
  CheckBoxWatermark = Named(new QCheckBox(tr("Add a water mark picture"), page), "CheckBoxWatermark");
  CheckBoxWatermark->setGeometry(10, 8, 330, 22);
  Caption(page, "LabelWatermarkFile", tr("Picture:"), 10, 38);
  EditPathWatermark = Named(new QLineEdit(page), "EditPathWatermark");
  EditPathWatermark->setGeometry(92, 38, 218, 24);
  BtnPathWatermark = Named(new QToolButton(page), "BtnPathWatermark");
  BtnPathWatermark->setText(QStringLiteral("\u2026"));
  BtnPathWatermark->setToolTip(tr("Choose the water mark picture"));
  BtnPathWatermark->setGeometry(314, 38, 28, 24);
  Caption(page, "LabelPostion", tr("Position:"), 10, 70);
  ComboBoxPostion = Combo(page, "ComboBoxPostion", 92, 70, 250);
  ComboBoxPostion->addItems(WatermarkPositionItems());
  Caption(page, "LabelMarginX", tr("Margin X:"), 10, 102);
  SpinEditX = Named(new QSpinBox(page), "SpinEditX");
  SpinEditX->setGeometry(92, 102, 80, 24);
  Caption(page, "LabelMarginY", tr("Margin Y:"), 184, 102, 70);
  SpinEditY = Named(new QSpinBox(page), "SpinEditY");
  SpinEditY->setGeometry(262, 102, 80, 24);
  for (QSpinBox* spin : {SpinEditX, SpinEditY}) {
    spin->setRange(0, 1000);
    spin->setSingleStep(10);
  }
  Caption(page, "LabelSizeScale", tr("Scale:"), 10, 134);
  SpinSizeScale = Named(new QDoubleSpinBox(page), "SpinSizeScale");
  SpinSizeScale->setGeometry(92, 134, 80, 24);
  SpinSizeScale->setRange(0.1, 10.0);
  SpinSizeScale->setDecimals(1);
  SpinSizeScale->setSingleStep(0.1);
  SpinSizeScale->setValue(1.0);
  connect(CheckBoxWatermark, &QCheckBox::toggled, this, [this] { CheckBoxWatermarkClick(); });
  connect(ComboBoxPostion, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxPostionChange(); });
  CheckBoxWatermarkClick();
  ComboBoxPostionChange();

  TabSheetEdit = Named(new QWidget, "TabSheetEdit");
  PageControlVideo->addTab(TabSheetEdit, tr("Edit"));
  page = TabSheetEdit;
  Caption(page, "LabelRotate", tr("Rotate:"), 10, 8);
  ComboBoxRotate = Combo(page, "ComboBoxRotate", 92, 8, 150);
  ComboBoxRotate->addItems(RotateItems());
  Caption(page, "LabelFlip", tr("Flip:"), 10, 38);
  ComboBoxFlip = Combo(page, "ComboBoxFlip", 92, 38, 150);
  ComboBoxFlip->addItems(FlipItems());
  // The Normal page is full; the quality choice sits under the picture edits.
  auto* qualityCaption = Caption(page, "LabelQuality", tr("Quality:"), 10, 68);
  ComboBoxQuality = Combo(page, "ComboBoxQuality", 92, 68, 150);
  qualityCaption->setBuddy(ComboBoxQuality);
  FillWithAuto(ComboBoxQuality, QualityItems());
  connect(ComboBoxQuality, &QComboBox::currentIndexChanged, this, [this] { UpdateQualityControls(); });
  connect(ComboBoxEncoder, &QComboBox::currentIndexChanged, this, [this] { UpdateQualityControls(); });
}

void TOutputPanel::BuildAudioPanel() {
  PanelAudio = Named(new QFrame(this), "PanelAudio");
  PanelAudio->setGeometry(0, AudioPanelTop, 362, 80);
  auto* heading = Caption(PanelAudio, "LabelAudio", tr("Audio"), 8, 2, 120);
  heading->setProperty("role", QStringLiteral("subheading"));
  Caption(PanelAudio, "LabelAudioEncoder", tr("Encoder:"), 8, 24, 64);
  ComboBoxAudioEncoder = Combo(PanelAudio, "ComboBoxAudioEncoder", 72, 24, 104);
  Caption(PanelAudio, "LabelAudioBitRate", tr("Bit Rate:"), 186, 24, 64);
  ComboBoxAudioBitRate = Combo(PanelAudio, "ComboBoxAudioBitRate", 250, 24, 104);
  Caption(PanelAudio, "LabelAudioSR", tr("Sample:"), 8, 52, 64);
  ComboBoxAudioSR = Combo(PanelAudio, "ComboBoxAudioSR", 72, 52, 104);
  Caption(PanelAudio, "LabelAudioChannel", tr("Channels:"), 186, 52, 64);
  ComboBoxAudioChannel = Combo(PanelAudio, "ComboBoxAudioChannel", 250, 52, 104);
}

void TOutputPanel::BuildCutPanel() {
  PanelCut = Named(new QFrame(this), "PanelCut");
  PanelCut->setGeometry(0, 430, 362, 50);
  CheckBoxCut = Named(new QCheckBox(PanelCut), "CheckBoxCut");
  CheckBoxCut->setGeometry(8, 2, 20, 22);
  CheckBoxCut->setEnabled(false);
  LabelCutClip = Caption(PanelCut, "LabelCutClip", tr("Cut clip"), 30, 1, 70);
  LabelStart = Caption(PanelCut, "LabelStart", Messages().MS_NotAvailable, 104, 1, 124);
  LabelEnd = Caption(PanelCut, "LabelEnd", Messages().MS_NotAvailable, 232, 1, 124);
  const struct {
    QPushButton** button;
    const char* name;
    QString text;
    QString hint;
  } buttons[] = {
      {&BtnSetStart, "BtnSetStart", tr("Start"), tr("Set the clip start to the shown picture")},
      {&BtnSetEnd, "BtnSetEnd", tr("End"), tr("Set the clip end to the shown picture")},
      {&BtnGotoStart, "BtnGotoStart", tr("\u21E4"), tr("Go to the clip start")},
      {&BtnGotoEnd, "BtnGotoEnd", tr("\u21E5"), tr("Go to the clip end")},
      {&BtnAutoCut, "BtnAutoCut", tr("Auto Cut"), tr("Cut seconds off the head and the tail")},
  };
  const int widths[] = {64, 64, 40, 40, 90};
  int x = 8;
  for (int i = 0; i < 5; ++i) {
    auto* button = Named(new QPushButton(buttons[i].text, PanelCut), buttons[i].name);
    button->setToolTip(buttons[i].hint);
    button->setGeometry(x, 23, widths[i], 24);
    button->setEnabled(false);
    *buttons[i].button = button;
    x += widths[i] + 6;
  }
}

void TOutputPanel::FillFormatList() {
  ComboBoxFormat->blockSignals(true);
  ComboBoxFormat->clear();
  ComboBoxFormat->addItems(FormatDisplayNames());
  ComboBoxFormat->setCurrentIndex(DefaultFormatIndex);
  ComboBoxFormat->blockSignals(false);
  FillWithAuto(ComboBoxAudioChannel, AudioChannelItems());
  FillWithAuto(ComboBoxAudioSR, AudioSampleRateItems());
  FillWithAuto(ComboBoxAspectRatio, AspectRatioItems());
  FillWithAuto(ComboBoxVideoBitRate, VideoBitRateItems());
  const int row = ComboBoxFormat->currentIndex();
  ApplyProfileLists(ProfileField(row, 0), ProfileField(row, 1));
  ApplyFormatLayout();
}

void TOutputPanel::ApplyProfileLists(const QString& container, const QString& key) {
  Refill(ComboBoxEncoder, VideoEncoderItems(container, key));
  Refill(ComboBoxAudioEncoder, AudioEncoderItems(container, key));
  Refill(ComboBoxFrameRate, FrameRateItems(container, key));
  Refill(ComboBoxFrameSize, FrameSizeItems(key));
  const QStringList audioBitRates = AudioBitRateItems(container, key);
  Refill(ComboBoxAudioBitRate, audioBitRates);
  // PCM (WAV) takes no bit rate: nothing to choose.
  ComboBoxAudioBitRate->setEnabled(!audioBitRates.isEmpty());
  Refill(ComboBoxVideoBitRate, VideoBitRateItems(container, key));
  Refill(ComboBoxAudioSR, AudioSampleRateItems(container, key));
  UpdateQualityControls();
}

void TOutputPanel::UpdateQualityControls() {
  if (!ComboBoxQuality) return;
  const int row = ComboBoxFormat->currentIndex();
  const QString container = ProfileField(row, 0), key = ProfileField(row, 1);
  // The codec the builder would use for the chosen encoder (Auto included).
  TCusOutputOptions chosen;
  chosen.FormatIndex = row;
  chosen.VideoEncoder = SettingText(ComboBoxEncoder);
  const QString codec = ProfileOutputValues(chosen).VCodec;
  ComboBoxQuality->setEnabled(HasQualityMode(codec));
  // At Auto a chosen bit rate means the bit-rate mode, so the list stays open.
  ComboBoxVideoBitRate->setEnabled(BitRateSelectable(ComboBoxQuality->currentIndex(), codec) &&
                                   !IsGifProfile(key) && !IsLosslessProfile(key));
}

void TOutputPanel::ApplyFormatLayout() {
  const int row = ComboBoxFormat->currentIndex();
  const QString container = ProfileField(row, 0);
  const QString key = ProfileField(row, 1);
  if (IsAudioOnlyKey(key)) {
    PanelVideo->hide();
    PanelAudio->move(PanelAudio->x(), PanelVideo->y());
  } else {
    PanelVideo->show();
    PanelAudio->move(PanelAudio->x(), AudioPanelTop);
  }
  PanelAudio->show();
  const bool rotate = RotateAllowed(container, key);
  ComboBoxRotate->setEnabled(rotate);
  if (!rotate) {
    const QSignalBlocker quiet(ComboBoxRotate);
    ComboBoxRotate->setCurrentIndex(0);
  }
}

void TOutputPanel::ResetSettings() {
  for (QComboBox* box : {ComboBoxEncoder, ComboBoxFrameSize, ComboBoxVideoBitRate, ComboBoxQuality,
                         ComboBoxFrameRate, ComboBoxAspectRatio, ComboBoxAudioEncoder,
                         ComboBoxAudioBitRate, ComboBoxAudioSR, ComboBoxAudioChannel})
    box->setCurrentIndex(0);
  SetResizeIndex(0);
  CheckBoxWatermark->setChecked(false);
  ComboBoxRotate->setCurrentIndex(0);
}

void TOutputPanel::ReadRemembered(TRememberedChoices& choices) const {
  TCusOutputOptions shown;
  ReadSettings(shown);
  choices.OutputFolder = EditPath->text().trimmed();
  choices.HasOutputSettings = true;
  TRememberedSettings::CopyOutputSettings(shown, choices.Output);
}

void TOutputPanel::ApplyRemembered(const TRememberedChoices& choices) {
  if (choices.HasOutputSettings) {
    TCusOutputOptions record;
    ReadSettings(record);  // what is not remembered stays as the panel shows it
    TRememberedSettings::CopyOutputSettings(choices.Output, record);
    record.CutEnabled = CheckBoxCut->isEnabled();
    record.CutChecked = CheckBoxCut->isChecked();
    WriteSettings(record);
  }
  if (!choices.OutputFolder.isEmpty()) EditPath->setText(choices.OutputFolder);
}

void TOutputPanel::ChooseFolder(const QString& folder) {
  EditPath->setText(folder);
  emit FolderChosen(folder);
}

int TOutputPanel::ResizeIndex() const {
  const int id = RadioGroupSizeButtons->checkedId();
  return id < 0 ? 0 : id;
}

void TOutputPanel::SetResizeIndex(int index) {
  if (QAbstractButton* button = RadioGroupSizeButtons->button(index)) button->setChecked(true);
}

QString TOutputPanel::SettingText(const QComboBox* box) {
  return box->currentIndex() <= 0 ? QString() : box->currentText();
}

void TOutputPanel::SelectText(QComboBox* box, const QString& text) {
  const int index = text.isEmpty() ? 0 : box->findText(text, Qt::MatchExactly);
  box->setCurrentIndex(index < 0 ? 0 : index);
}

void TOutputPanel::ReadSettings(TCusOutputOptions& record) const {
  record.OutputFolder = WithTrailingSlash(EditPath->text().trimmed());
  record.FormatIndex = ComboBoxFormat->currentIndex();
  record.VideoEncoder = SettingText(ComboBoxEncoder);
  record.FrameSize = SettingText(ComboBoxFrameSize);
  record.ResizeMode = ResizeIndex();
  record.VideoBitRate = SettingText(ComboBoxVideoBitRate);
  record.FrameRate = SettingText(ComboBoxFrameRate);
  record.AspectRatio = SettingText(ComboBoxAspectRatio);
  record.AudioEncoder = SettingText(ComboBoxAudioEncoder);
  record.AudioBitRate = SettingText(ComboBoxAudioBitRate);
  record.SampleRate = SettingText(ComboBoxAudioSR);
  record.ChannelIndex = qMax(0, ComboBoxAudioChannel->currentIndex());
  record.QualityIndex = qMax(0, ComboBoxQuality->currentIndex());
  record.CutChecked = CheckBoxCut->isChecked();
  // From the chosen format, not from how the controls happen to look.
  const int row = ComboBoxFormat->currentIndex();
  record.Rotate = RotateAllowed(ProfileField(row, 0), ProfileField(row, 1))
                      ? ComboBoxRotate->currentText()
                      : QStringLiteral("0");
  record.Flip = qMax(0, ComboBoxFlip->currentIndex());
  record.WatermarkActive = CheckBoxWatermark->isChecked();
  record.WatermarkFile = EditPathWatermark->text();
  record.WatermarkPosition = qMax(0, ComboBoxPostion->currentIndex());
  record.WatermarkMarginX = SpinEditX->value();
  record.WatermarkMarginY = SpinEditY->value();
  record.WatermarkScale = SpinSizeScale->value();
}

void TOutputPanel::WriteSettings(const TCusOutputOptions& record) {
  EditPath->setText(record.OutputFolder);
  {
    const QSignalBlocker quiet(ComboBoxFormat);
    ComboBoxFormat->setCurrentIndex(record.FormatIndex);
  }
  const int row = ComboBoxFormat->currentIndex();
  ApplyProfileLists(ProfileField(row, 0), ProfileField(row, 1));
  ApplyFormatLayout();
  SelectText(ComboBoxRotate, record.Rotate);
  ComboBoxFlip->setCurrentIndex(record.Flip);
  SelectText(ComboBoxFrameSize, record.FrameSize);
  SetResizeIndex(record.ResizeMode);
  CheckBoxWatermark->setChecked(record.WatermarkActive);
  CheckBoxWatermarkClick();
  EditPathWatermark->setText(record.WatermarkFile);
  ComboBoxPostion->setCurrentIndex(record.WatermarkPosition);
  SpinEditX->setValue(record.WatermarkMarginX);
  SpinEditY->setValue(record.WatermarkMarginY);
  SpinSizeScale->setValue(record.WatermarkScale);
  SelectText(ComboBoxVideoBitRate, record.VideoBitRate);
  SelectText(ComboBoxAudioBitRate, record.AudioBitRate);
  SelectText(ComboBoxFrameRate, record.FrameRate);
  SelectText(ComboBoxAudioSR, record.SampleRate);
  ComboBoxAudioChannel->setCurrentIndex(record.ChannelIndex);
  SelectText(ComboBoxEncoder, record.VideoEncoder);
  SelectText(ComboBoxAspectRatio, record.AspectRatio);
  SelectText(ComboBoxAudioEncoder, record.AudioEncoder);
  ComboBoxQuality->setCurrentIndex(record.QualityIndex);
  CheckBoxCut->setEnabled(record.CutEnabled);
  CheckBoxCut->setChecked(record.CutEnabled && record.CutChecked);
}

void TOutputPanel::CheckBoxWatermarkClick() {
  const bool on = CheckBoxWatermark->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{
           EditPathWatermark, BtnPathWatermark, ComboBoxPostion, SpinSizeScale})
    control->setEnabled(on);
  if (on) {
    ComboBoxPostionChange();
  } else {
    SpinEditX->setEnabled(false);
    SpinEditY->setEnabled(false);
  }
}

void TOutputPanel::ComboBoxPostionChange() {
  const int position = qMax(0, ComboBoxPostion->currentIndex());
  const bool on = CheckBoxWatermark->isChecked();
  SpinEditX->setEnabled(on && position / 3 != 1);
  SpinEditY->setEnabled(on && position % 3 != 1);
}

}  // namespace vc
