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
#include "startup/remembered_settings.h"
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

// Clears a box and fills it with the Auto item followed by items; shows
// setting (Auto when the list lacks it) and returns the setting now shown.
QString Fill(QComboBox* box, const QStringList& items, const QString& setting = QString()) {
  const QSignalBlocker quiet(box);
  box->clear();
  box->addItem(Messages().MS_Auto);
  box->addItems(items);
  const int index = setting.isEmpty() ? 0 : ItemIndexAfterRefill(items, setting, Messages().MS_Auto);
  box->setCurrentIndex(index);
  return index > 0 ? items[index - 1] : QString();
}

// Selects the item of an index, item 0 when there is none; returns the index shown.
int ShowIndex(QComboBox* box, int index) {
  const QSignalBlocker quiet(box);
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
  return qMax(0, box->currentIndex());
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
  FSettings.OutputFolder = EditPath->text();
  connect(EditPath, &QLineEdit::editingFinished, this, [this] {
    if (EditPath->isModified()) emit FolderChosen(EditPath->text().trimmed());
    EditPath->setModified(false);
  });

  BuildVideoTabs();
  BuildAudioPanel();
  BuildCutPanel();
  WireEdits();
}

void TOutputPanel::WireEdits() {
  // Only the signals a person's edit fires: what the program shows stays quiet.
  connect(EditPath, &QLineEdit::textEdited, this, [this](const QString& text) {
    FSettings.OutputFolder = text;
    emit SettingsEdited();
  });
  connect(ComboBoxFormat, &QComboBox::activated, this, [this] { FormatEdit(); });
  const struct {
    QComboBox* box;
    QString TTaskSettings::*setting;
  } texts[] = {{ComboBoxEncoder, &TTaskSettings::VideoEncoder},     {ComboBoxFrameSize, &TTaskSettings::FrameSize},
               {ComboBoxVideoBitRate, &TTaskSettings::VideoBitRate}, {ComboBoxFrameRate, &TTaskSettings::FrameRate},
               {ComboBoxAspectRatio, &TTaskSettings::AspectRatio},   {ComboBoxAudioEncoder, &TTaskSettings::AudioEncoder},
               {ComboBoxAudioBitRate, &TTaskSettings::AudioBitRate}, {ComboBoxAudioSR, &TTaskSettings::SampleRate}};
  for (const auto& [box, setting] : texts)
    connect(box, &QComboBox::activated, this, [this, box, setting] {
      FSettings.*setting = SettingText(box);
      Edited();
    });
  const struct {
    QComboBox* box;
    int32_t TTaskSettings::*setting;
  } indexes[] = {{ComboBoxAudioChannel, &TTaskSettings::ChannelIndex},
                 {ComboBoxQuality, &TTaskSettings::QualityIndex},
                 {ComboBoxFlip, &TTaskSettings::Flip},
                 {ComboBoxPostion, &TTaskSettings::WatermarkPosition}};
  for (const auto& [box, setting] : indexes)
    connect(box, &QComboBox::activated, this, [this, box, setting] {
      FSettings.*setting = qMax(0, box->currentIndex());
      Edited();
    });
  connect(ComboBoxRotate, &QComboBox::activated, this, [this] {
    FSettings.Rotate = ComboBoxRotate->currentText();
    Edited();
  });
  connect(RadioGroupSizeButtons, &QButtonGroup::idClicked, this, [this](int id) {
    FSettings.ResizeMode = qMax(0, id);
    Edited();
  });
  connect(CheckBoxWatermark, &QCheckBox::clicked, this, [this](bool on) {
    FSettings.WatermarkActive = on;
    Edited();
  });
  connect(EditPathWatermark, &QLineEdit::textEdited, this, [this](const QString& text) {
    FSettings.WatermarkFile = text;
    Edited();
  });
  // Spin boxes have no edit-only signal: the panel blocks them while it shows.
  connect(SpinEditX, &QSpinBox::valueChanged, this, [this](int value) {
    FSettings.WatermarkMarginX = value;
    Edited();
  });
  connect(SpinEditY, &QSpinBox::valueChanged, this, [this](int value) {
    FSettings.WatermarkMarginY = value;
    Edited();
  });
  connect(SpinSizeScale, &QDoubleSpinBox::valueChanged, this, [this](double value) {
    FSettings.WatermarkScale = value;
    Edited();
  });
  connect(CheckBoxCut, &QCheckBox::clicked, this, [this](bool on) {
    FCutChecked = on;
    UpdateCutControls();
    emit ClipCheckEdited(on);
    emit SettingsEdited();
  });
  connect(BtnSetStart, &QPushButton::clicked, this, &TOutputPanel::SetStartClicked);
  connect(BtnSetEnd, &QPushButton::clicked, this, &TOutputPanel::SetEndClicked);
  connect(BtnGotoStart, &QPushButton::clicked, this, &TOutputPanel::GotoStartClicked);
  connect(BtnGotoEnd, &QPushButton::clicked, this, &TOutputPanel::GotoEndClicked);
  connect(BtnAutoCut, &QPushButton::clicked, this, &TOutputPanel::AutoCutClicked);
  connect(BtnSave, &QPushButton::clicked, this, &TOutputPanel::ConvertClicked);
  connect(BtnHelp, &QToolButton::clicked, this, &TOutputPanel::HelpClicked);
  connect(BtnPath, &QToolButton::clicked, this, &TOutputPanel::FolderButtonClicked);
  connect(BtnPathWatermark, &QToolButton::clicked, this, &TOutputPanel::WatermarkButtonClicked);
}

void TOutputPanel::Edited() {
  UpdateWatermarkControls();
  UpdateQualityControls();
  emit SettingsEdited();
}

void TOutputPanel::FormatEdit() {
  FSettings.FormatIndex = ComboBoxFormat->currentIndex();
  ApplyProfileLists(ProfileField(FSettings.FormatIndex, 0), ProfileField(FSettings.FormatIndex, 1));
  ApplyFormatLayout();
  emit FormatEdited();
  emit SettingsEdited();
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
  UpdateWatermarkControls();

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
  Fill(ComboBoxQuality, QualityItems());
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
  {
    const QSignalBlocker quiet(ComboBoxFormat);
    ComboBoxFormat->clear();
    ComboBoxFormat->addItems(FormatDisplayNames());
    ComboBoxFormat->setCurrentIndex(DefaultFormatIndex);
  }
  FSettings.FormatIndex = ComboBoxFormat->currentIndex();
  FSettings.ChannelIndex = 0;
  FSettings.SampleRate.clear();
  FSettings.AspectRatio.clear();
  FSettings.VideoBitRate.clear();
  Fill(ComboBoxAudioChannel, AudioChannelItems());
  Fill(ComboBoxAudioSR, AudioSampleRateItems());
  Fill(ComboBoxAspectRatio, AspectRatioItems());
  Fill(ComboBoxVideoBitRate, VideoBitRateItems());
  ApplyProfileLists(ProfileField(FSettings.FormatIndex, 0), ProfileField(FSettings.FormatIndex, 1));
  ApplyFormatLayout();
}

void TOutputPanel::ApplyProfileLists(const QString& container, const QString& key) {
  // Each list keeps its setting where the new one offers the same text.
  TTaskSettings& s = FSettings;
  s.VideoEncoder = Fill(ComboBoxEncoder, VideoEncoderItems(container, key), s.VideoEncoder);
  s.AudioEncoder = Fill(ComboBoxAudioEncoder, AudioEncoderItems(container, key), s.AudioEncoder);
  s.FrameRate = Fill(ComboBoxFrameRate, FrameRateItems(container, key), s.FrameRate);
  s.FrameSize = Fill(ComboBoxFrameSize, FrameSizeItems(key), s.FrameSize);
  const QStringList audioBitRates = AudioBitRateItems(container, key);
  s.AudioBitRate = Fill(ComboBoxAudioBitRate, audioBitRates, s.AudioBitRate);
  // PCM (WAV) takes no bit rate: nothing to choose.
  ComboBoxAudioBitRate->setEnabled(!audioBitRates.isEmpty());
  s.VideoBitRate = Fill(ComboBoxVideoBitRate, VideoBitRateItems(container, key), s.VideoBitRate);
  s.SampleRate = Fill(ComboBoxAudioSR, AudioSampleRateItems(container, key), s.SampleRate);
  UpdateQualityControls();
}

void TOutputPanel::UpdateQualityControls() {
  if (!ComboBoxQuality) return;
  const QString key = ProfileField(FSettings.FormatIndex, 1);
  // The codec the builder would use for the chosen encoder (Auto included).
  TCusOutputOptions chosen;
  chosen.FormatIndex = FSettings.FormatIndex;
  chosen.VideoEncoder = FSettings.VideoEncoder;
  const QString codec = ProfileOutputValues(chosen).VCodec;
  ComboBoxQuality->setEnabled(HasQualityMode(codec));
  // At Auto a chosen bit rate means the bit-rate mode, so the list stays open.
  ComboBoxVideoBitRate->setEnabled(BitRateSelectable(FSettings.QualityIndex, codec) &&
                                   !IsGifProfile(key) && !IsLosslessProfile(key));
}

void TOutputPanel::ApplyFormatLayout() {
  const QString container = ProfileField(FSettings.FormatIndex, 0);
  const QString key = ProfileField(FSettings.FormatIndex, 1);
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
    ShowIndex(ComboBoxRotate, 0);
    FSettings.Rotate = ComboBoxRotate->currentText();
  }
}

QString TOutputPanel::FormatName() const { return ComboBoxFormat->itemText(FSettings.FormatIndex); }

void TOutputPanel::ResetSettings() {
  TCusOutputOptions record;
  ReadSettings(record);
  vc::ResetSettings(record);
  record.OutputFolder = FSettings.OutputFolder;  // the folder stays as typed
  ShowSettings(record);
}

void TOutputPanel::ReadRemembered(TRememberedChoices& choices) const {
  TCusOutputOptions shown;
  ReadSettings(shown);
  choices.OutputFolder = OutputFolder();
  choices.HasOutputSettings = true;
  TRememberedSettings::CopyOutputSettings(shown, choices.Output);
}

void TOutputPanel::ApplyRemembered(const TRememberedChoices& choices) {
  if (choices.HasOutputSettings) {
    TCusOutputOptions record;
    ReadSettings(record);  // what is not remembered stays as the panel shows it
    TRememberedSettings::CopyOutputSettings(choices.Output, record);
    ShowSettings(record);
  }
  if (!choices.OutputFolder.isEmpty()) {
    EditPath->setText(choices.OutputFolder);
    FSettings.OutputFolder = choices.OutputFolder;
  }
}

void TOutputPanel::ChooseFolder(const QString& folder) {
  EditPath->setText(folder);
  FSettings.OutputFolder = folder;
  emit SettingsEdited();
  emit FolderChosen(folder);
}

void TOutputPanel::ChooseWatermarkFile(const QString& file) {
  EditPathWatermark->setText(file);
  FSettings.WatermarkFile = file;
  Edited();
}

void TOutputPanel::TriggerConvert() { BtnSave->click(); }

QString TOutputPanel::AutoCutCaption() const { return BtnAutoCut->text(); }

void TOutputPanel::SetResizeIndex(int index) {
  const QSignalBlocker quiet(RadioGroupSizeButtons);
  if (QAbstractButton* button = RadioGroupSizeButtons->button(index)) button->setChecked(true);
  const int id = RadioGroupSizeButtons->checkedId();
  FSettings.ResizeMode = id < 0 ? 0 : id;
}

QString TOutputPanel::SettingText(const QComboBox* box) {
  return box->currentIndex() <= 0 ? QString() : box->currentText();
}

void TOutputPanel::SelectText(QComboBox* box, const QString& text) {
  const int index = text.isEmpty() ? 0 : box->findText(text, Qt::MatchExactly);
  box->setCurrentIndex(index < 0 ? 0 : index);
}

void TOutputPanel::ReadSettings(TCusOutputOptions& record) const {
  // The overlay offset is worked out from the picture, not chosen here.
  const int32_t offsetX = record.WatermarkX, offsetY = record.WatermarkY;
  static_cast<TTaskSettings&>(record) = FSettings;
  record.WatermarkX = offsetX;
  record.WatermarkY = offsetY;
  record.OutputFolder = WithTrailingSlash(OutputFolder());
  // From the chosen format, not from how the controls happen to look.
  if (!RotateAllowed(ProfileField(FSettings.FormatIndex, 0), ProfileField(FSettings.FormatIndex, 1)))
    record.Rotate = QStringLiteral("0");
  record.CutChecked = FCutChecked;
}

void TOutputPanel::WriteSettings(const TCusOutputOptions& record) {
  ShowSettings(record);
  CheckBoxCut->setEnabled(record.CutEnabled);
  ShowClipCheck(record.CutEnabled && record.CutChecked);
}

void TOutputPanel::ShowSettings(const TTaskSettings& record) {
  // Every control is shown under a signal blocker: showing is no edit.
  TTaskSettings& s = FSettings;
  EditPath->setText(record.OutputFolder);
  s.OutputFolder = record.OutputFolder;
  s.FormatIndex = ShowIndex(ComboBoxFormat, record.FormatIndex);
  // The lists of the record's format, holding the record's texts where they offer them.
  s.VideoEncoder = record.VideoEncoder;
  s.AudioEncoder = record.AudioEncoder;
  s.FrameRate = record.FrameRate;
  s.FrameSize = record.FrameSize;
  s.AudioBitRate = record.AudioBitRate;
  s.VideoBitRate = record.VideoBitRate;
  s.SampleRate = record.SampleRate;
  s.QualityIndex = ShowIndex(ComboBoxQuality, record.QualityIndex);
  ApplyProfileLists(ProfileField(s.FormatIndex, 0), ProfileField(s.FormatIndex, 1));
  ApplyFormatLayout();
  {
    const QSignalBlocker quiet(ComboBoxRotate);
    SelectText(ComboBoxRotate, record.Rotate);
    s.Rotate = ComboBoxRotate->currentText();
  }
  s.Flip = ShowIndex(ComboBoxFlip, record.Flip);
  SetResizeIndex(record.ResizeMode);
  {
    const QSignalBlocker quiet(CheckBoxWatermark);
    CheckBoxWatermark->setChecked(record.WatermarkActive);
  }
  s.WatermarkActive = record.WatermarkActive;
  EditPathWatermark->setText(record.WatermarkFile);
  s.WatermarkFile = record.WatermarkFile;
  s.WatermarkPosition = ShowIndex(ComboBoxPostion, record.WatermarkPosition);
  {
    const QSignalBlocker quietX(SpinEditX), quietY(SpinEditY), quietScale(SpinSizeScale);
    SpinEditX->setValue(record.WatermarkMarginX);
    SpinEditY->setValue(record.WatermarkMarginY);
    SpinSizeScale->setValue(record.WatermarkScale);
  }
  s.WatermarkMarginX = SpinEditX->value();
  s.WatermarkMarginY = SpinEditY->value();
  s.WatermarkScale = SpinSizeScale->value();
  s.ChannelIndex = ShowIndex(ComboBoxAudioChannel, record.ChannelIndex);
  s.AspectRatio = Fill(ComboBoxAspectRatio, AspectRatioItems(), record.AspectRatio);
  UpdateWatermarkControls();
  UpdateQualityControls();
}

void TOutputPanel::ShowCutPossible(bool possible) {
  CheckBoxCut->setEnabled(possible);
  const bool cut = possible && FCutChecked;
  for (QWidget* control : std::initializer_list<QWidget*>{BtnSetStart, BtnSetEnd, BtnGotoStart, BtnGotoEnd,
                                                          LabelStart, LabelEnd})
    control->setEnabled(cut);
}

void TOutputPanel::ShowClipCheck(bool checked) {
  {
    const QSignalBlocker quiet(CheckBoxCut);
    CheckBoxCut->setChecked(checked);
  }
  FCutChecked = checked;
  UpdateCutControls();
}

void TOutputPanel::UpdateCutControls() {
  for (QWidget* control : std::initializer_list<QWidget*>{BtnSetStart, BtnSetEnd, BtnGotoStart, BtnGotoEnd,
                                                          LabelStart, LabelEnd, BtnAutoCut})
    control->setEnabled(FCutChecked);
}

void TOutputPanel::ShowClipStart(const QString& text) { LabelStart->setText(text); }

void TOutputPanel::ShowClipEnd(const QString& text) { LabelEnd->setText(text); }

void TOutputPanel::Retranslate() {
  // The language file may have replaced lists and captions: the held
  // choices are shown again, and the lists' first item says Auto anew.
  ShowIndex(ComboBoxPostion, FSettings.WatermarkPosition);
  ShowIndex(ComboBoxFlip, FSettings.Flip);
  ShowIndex(ComboBoxQuality, FSettings.QualityIndex);
  ShowIndex(ComboBoxAudioChannel, FSettings.ChannelIndex);
  SetResizeIndex(FSettings.ResizeMode);
  for (QComboBox* box : {ComboBoxEncoder, ComboBoxFrameSize, ComboBoxVideoBitRate, ComboBoxFrameRate,
                         ComboBoxAspectRatio, ComboBoxAudioEncoder, ComboBoxAudioBitRate, ComboBoxAudioSR,
                         ComboBoxAudioChannel})
    if (box->count() > 0) box->setItemText(0, Messages().MS_Auto);
}

void TOutputPanel::UpdateWatermarkControls() {
  const bool on = FSettings.WatermarkActive;
  for (QWidget* control : std::initializer_list<QWidget*>{
           EditPathWatermark, BtnPathWatermark, ComboBoxPostion, SpinSizeScale})
    control->setEnabled(on);
  const int position = qMax(0, FSettings.WatermarkPosition);
  SpinEditX->setEnabled(on && position / 3 != 1);
  SpinEditY->setEnabled(on && position % 3 != 1);
}

}  // namespace vc
