/*
 * Keeps the shown task's settings as a value (FSettings) beside the controls showing them. A
 * person's edit reaches FSettings through the handlers in WireEdits, which listen only to
 * user-driven signals and then update dependent controls and emit SettingsEdited. The program's
 * own showing (WriteSettings, ShowSettings, Retranslate) sets controls under signal blockers, so
 * it announces nothing. A format change refills the format-dependent lists through
 * ApplyProfileLists, which keeps each held text the new list offers, and then ApplyFormatLayout
 * arranges the panels. ReadSettings copies FSettings into a record but keeps the record's own
 * overlay offset and track fields.
 */
#include "tasks/output_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include "core/format_profiles.h"
#include "core/modern_output_options.h"
#include "core/modern_profiles.h"
#include "core/output_plan.h"
#include "core/quality_mode.h"
#include "core/message_texts.h"
#include "core/task_record.h"
#include "session/remembered_settings.h"

namespace vc {

namespace {

// Clears a box and fills it with the Auto item followed by items; shows
// setting (Auto when the list lacks it) and returns the setting now shown.
QString Fill(QComboBox* box, const QStringList& items, const QString& setting = QString()) {
  const QSignalBlocker quiet(box);
  box->clear();
  box->addItem(Messages().MS_Auto);
  box->addItems(items);
  // An empty setting goes straight to the Auto item without a lookup; otherwise
  // ItemIndexAfterRefill gives an index in the box, where Auto takes index 0.
  const int index = setting.isEmpty() ? 0 : ItemIndexAfterRefill(items, setting, Messages().MS_Auto);
  box->setCurrentIndex(index);
  // Item k of the box is items[k-1] because Auto comes first: with items {"a","b"} and index 2 the
  // result is "b"; index 0 gives an empty string, which is how Auto is held.
  return index > 0 ? items[index - 1] : QString();
}

// The selected text, empty for the Auto item or no item.
QString SettingText(const QComboBox* box) { return box->currentIndex() <= 0 ? QString() : box->currentText(); }

// Selects the item whose text is text, item 0 when there is none; returns the text shown.
QString ShowText(QComboBox* box, const QString& text) {
  const QSignalBlocker quiet(box);
  // findText gives -1 when no item matches, which the next line turns into item 0.
  const int index = text.isEmpty() ? 0 : box->findText(text, Qt::MatchExactly);
  box->setCurrentIndex(index < 0 ? 0 : index);
  // The returned text is what the box now shows, which may be item 0's text rather than the one
  // asked for.
  return box->currentText();
}

// Selects the item of an index, item 0 when there is none; returns the index shown.
int ShowIndex(QComboBox* box, int index) {
  const QSignalBlocker quiet(box);
  box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
  // On an empty box currentIndex is -1; the held index is then 0.
  return qMax(0, box->currentIndex());
}

}  // namespace

void TOutputPanel::WireEdits() {
  // Only the signals a person's edit fires: what the program shows stays quiet.
  connect(EditPath, &QLineEdit::editingFinished, this, [this] {
    // setText clears the modified flag, so a folder the program showed is not announced when the
    // field loses focus; only typed text is.
    if (EditPath->isModified()) emit FolderChosen(EditPath->text().trimmed());
    // Cleared so a later focus change without new typing does not announce the same folder again.
    EditPath->setModified(false);
  });
  connect(EditPath, &QLineEdit::textEdited, this, [this](const QString& text) {
    FSettings.OutputFolder = text;
    emit SettingsEdited();
  });
  // activated fires only on a person's choice, never on setCurrentIndex, so showing a record
  // cannot reach FormatEdit.
  connect(ComboBoxFormat, &QComboBox::activated, this, [this] { FormatEdit(); });
  // Each text box writes its own field through a member pointer; SettingText holds Auto as an
  // empty string.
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
      // qMax keeps -1 (no item) out of the held index.
      FSettings.*setting = qMax(0, box->currentIndex());
      Edited();
    });
  connect(ComboBoxRotate, &QComboBox::activated, this, [this] {
    // The rotation is held as the shown text, item 0 included, not mapped to empty as Auto boxes
    // are.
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
    // The cut check is held apart from FSettings and does not pass through Edited, since no
    // watermark or quality control depends on it.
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
  // The dependent controls are updated before SettingsEdited, so listeners see the panel already
  // matching the new value.
  UpdateWatermarkControls();
  UpdateQualityControls();
  emit SettingsEdited();
}

void TOutputPanel::FormatEdit() {
  // Stored first: ProfileField here and UpdateQualityControls inside ApplyProfileLists both read
  // FSettings.FormatIndex.
  FSettings.FormatIndex = ComboBoxFormat->currentIndex();
  ApplyProfileLists(ProfileField(FSettings.FormatIndex, 0), ProfileField(FSettings.FormatIndex, 1));
  ApplyFormatLayout();
  emit FormatEdited();
  emit SettingsEdited();
}

void TOutputPanel::FillFormatList() {
  {
    const QSignalBlocker quiet(ComboBoxFormat);
    ComboBoxFormat->clear();
    ComboBoxFormat->addItems(FormatDisplayNames());
    ComboBoxFormat->setCurrentIndex(DefaultFormatIndex);
  }
  // The held index is read back from the box, so it is whatever the box ended on after
  // setCurrentIndex.
  FSettings.FormatIndex = ComboBoxFormat->currentIndex();
  // These held values are cleared to match the Auto item that the fills below show when given no
  // setting.
  FSettings.ChannelIndex = 0;
  FSettings.SampleRate.clear();
  FSettings.AspectRatio.clear();
  FSettings.VideoBitRate.clear();
  Fill(ComboBoxAudioChannel, AudioChannelItems());
  Fill(ComboBoxAudioSR, AudioSampleRateItems());
  Fill(ComboBoxAspectRatio, AspectRatioItems());
  Fill(ComboBoxVideoBitRate, VideoBitRateItems());
  // The bit-rate and sample-rate boxes are filled again here for the selected format; with their
  // held values empty they stay on Auto.
  ApplyProfileLists(ProfileField(FSettings.FormatIndex, 0), ProfileField(FSettings.FormatIndex, 1));
  ApplyFormatLayout();
}

void TOutputPanel::ApplyProfileLists(const QString& container, const QString& key) {
  // Each list keeps its setting where the new one offers the same text.
  TTaskSettings& s = FSettings;
  // Fill returns the text it shows, so a setting the new list lacks becomes empty (Auto) instead
  // of a text no box shows.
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
  // Returns early while the quality box does not exist.
  if (!ComboBoxQuality) return;
  const QString key = ProfileField(FSettings.FormatIndex, 1);
  // The codec the builder would use for the chosen encoder (Auto included).
  TCusOutputOptions chosen;
  // Only the format and encoder are set: they are all ResolveOutput needs here to name the codec,
  // Auto encoder included.
  chosen.FormatIndex = FSettings.FormatIndex;
  chosen.VideoEncoder = FSettings.VideoEncoder;
  const QString codec = ResolveOutput(chosen).VCodec;
  ComboBoxQuality->setEnabled(HasQualityMode(codec));
  // At Auto a chosen bit rate means the bit-rate mode, so the list stays open.
  ComboBoxVideoBitRate->setEnabled(BitRateSelectable(FSettings.QualityIndex, codec) &&
                                   !IsGifProfile(key) && !IsLosslessProfile(key));
}

void TOutputPanel::ApplyFormatLayout() {
  const QString container = ProfileField(FSettings.FormatIndex, 0);
  const QString key = ProfileField(FSettings.FormatIndex, 1);
  const bool sound = IsAudioOnlyKey(key);
  // A sound format hides the video panel and moves the audio panel up to the video panel's top;
  // otherwise the audio panel returns to AudioPanelTop.
  if (sound) {
    PanelVideo->hide();
    PanelAudio->move(PanelAudio->x(), PanelVideo->y());
  } else {
    PanelVideo->show();
    PanelAudio->move(PanelAudio->x(), AudioPanelTop);
  }
  PanelAudio->show();
  PlaceTrackPanel(sound);
  const bool rotate = RotateAllowed(container, key);
  ComboBoxRotate->setEnabled(rotate);
  // When the format forbids rotation the box goes back to item 0 and its text is held, so
  // FSettings does not keep a rotation the box no longer shows.
  if (!rotate) {
    ShowIndex(ComboBoxRotate, 0);
    FSettings.Rotate = ComboBoxRotate->currentText();
  }
}

void TOutputPanel::HostTrackPanel(QWidget* panel) {
  FTrackPanel = panel;
  PlaceTrackPanel(IsAudioOnlyKey(ProfileField(FSettings.FormatIndex, 1)));
}

void TOutputPanel::PlaceTrackPanel(bool sound) {
  if (!FTrackPanel) return;
  // A sound format's output still takes a sound track: the panel moves out
  // of the hidden video tabs to under the audio settings.
  QWidget* host = sound ? static_cast<QWidget*>(this) : TabSheetTracks;
  // Reparenting hides a widget in Qt, which is why the panel is shown again below.
  if (FTrackPanel->parentWidget() != host) FTrackPanel->setParent(host);
  // Under the audio panel with a 4-pixel gap in a sound format, otherwise 2 pixels from the top of
  // the Tracks page.
  const int top = sound ? PanelAudio->y() + PanelAudio->height() + 4 : 2;
  FTrackPanel->setGeometry(0, top, 356, 210);
  FTrackPanel->show();
}

// itemText returns an empty string when the held index is outside the box.
QString TOutputPanel::FormatName() const { return ComboBoxFormat->itemText(FSettings.FormatIndex); }

void TOutputPanel::ResetSettings() {
  TCusOutputOptions record;
  ReadSettings(record);
  // The vc:: qualifier calls the free function on the record, not this member.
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
  // Only fields that CopyOutputSettings copies are replaced; an empty remembered folder leaves the
  // shown one. Nothing is announced.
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
  // Unlike typing, which emits only SettingsEdited until editing ends, a chosen folder is
  // announced at once.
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
  // button returns nullptr for an id with no button; the checked button then stays as it was and
  // is what gets held, -1 becoming 0.
  if (QAbstractButton* button = RadioGroupSizeButtons->button(index)) button->setChecked(true);
  const int id = RadioGroupSizeButtons->checkedId();
  FSettings.ResizeMode = id < 0 ? 0 : id;
}

void TOutputPanel::ReadSettings(TCusOutputOptions& record) const {
  // The overlay offset is worked out from the picture, not chosen here; the
  // track choices are the tracks panel's.
  const TTaskSettings kept = record;
  static_cast<TTaskSettings&>(record) = FSettings;
  record.WatermarkX = kept.WatermarkX;
  record.WatermarkY = kept.WatermarkY;
  record.AudioTracks = kept.AudioTracks;
  record.AudioTrackList = kept.AudioTrackList;
  record.Subtitles = kept.Subtitles;
  record.BurnTrack = kept.BurnTrack;
  record.ForcedSubtitlesOnly = kept.ForcedSubtitlesOnly;
  // The trimmed folder gets a trailing slash here, while OutputFolder shows it without one.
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
  // Set before ApplyProfileLists, whose UpdateQualityControls reads the quality index.
  s.QualityIndex = ShowIndex(ComboBoxQuality, record.QualityIndex);
  ApplyProfileLists(ProfileField(s.FormatIndex, 0), ProfileField(s.FormatIndex, 1));
  ApplyFormatLayout();
  s.Rotate = ShowText(ComboBoxRotate, record.Rotate);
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
  // Read back from the spin boxes, which clamp to their ranges, so the held margins and scale
  // match what is shown.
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
  // The clip buttons open only when the source can be cut and the check is on; the held check
  // itself is not changed.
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
  // Traced from the held position: 4 gives 4/3 = 1 and 4%3 = 1, so both margins close; 1 gives 0
  // and 1, so X stays open and Y closes.
  SpinEditX->setEnabled(on && position / 3 != 1);
  SpinEditY->setEnabled(on && position % 3 != 1);
}

}  // namespace vc
