#pragma once
#include <QFrame>

#include "core/task_record.h"
#include "tasks/output_view.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace vc {

struct TRememberedChoices;
class TParallelChoice;

// The right half of the main window: output folder, format and every
// conversion setting of the current task, the clip controls and the Convert
// button. A view: it shows a task's settings (WriteSettings) and holds what
// it shows as a value, which the person's edits change and announce
// (SettingsEdited); what the program shows fires no edit. Which task is
// current is the window's business.
class TOutputPanel final : public QFrame, public IOutputView {
  Q_OBJECT
 public:
  explicit TOutputPanel(QWidget* parent);

  // Top of the audio panel under the video panel.
  static constexpr int AudioPanelTop = 347;

  // Fills the format box (selects the default row) and the lists that do not
  // depend on the format.
  void FillFormatList();
  // Refills the five format-dependent boxes, keeping each one's text when the
  // new list offers it.
  void ApplyProfileLists(const QString& container, const QString& key);
  // Panel layout and rotate enabling for the selected row (the part of the
  // format change that is not about the current task).
  void ApplyFormatLayout();
  // Every Auto-able box to Auto, Stretch, watermark off, rotation 0.
  void ResetSettings() override;

  // The settings shown into a record (the source and clip fields but the cut
  // check are not touched; whether the source can be cut is its owner's to
  // set) and back. Showing fills the lists for the record's format and
  // fires no edit.
  void ReadSettings(TCusOutputOptions& record) const override;
  void WriteSettings(const TCusOutputOptions& record) override;
  const TTaskSettings& Settings() const override { return FSettings; }
  int FormatIndex() const { return FSettings.FormatIndex; }
  // The chosen format's name as the task list shows it.
  QString FormatName() const override;
  // The folder as shown (no trailing "/" added).
  QString OutputFolder() const { return FSettings.OutputFolder.trimmed(); }

  // The folder, the format and its settings as they are kept for the next
  // start, and back.
  void ReadRemembered(TRememberedChoices& choices) const;
  void ApplyRemembered(const TRememberedChoices& choices);
  // A folder the person chose (browser or typed): shown, and announced.
  void ChooseFolder(const QString& folder);

  int ResizeIndex() const { return FSettings.ResizeMode; }
  // Shows and holds a resize mode (no edit announced).
  void SetResizeIndex(int index);

  // The clip controls. Whether the shown source can be cut: the check box
  // and, with the check, the buttons follow.
  void ShowCutPossible(bool possible) override;
  // The cut check as the program sets it (no edit announced).
  void ShowClipCheck(bool checked) override;
  bool ClipChecked() const override { return FCutChecked; }
  void ShowClipStart(const QString& text) override;
  void ShowClipEnd(const QString& text) override;
  QString AutoCutCaption() const override;
  // A watermark picture chosen with the file dialog: shown, held, announced.
  void ChooseWatermarkFile(const QString& file) override;
  // Presses Convert as the person would (nothing while it is closed).
  void TriggerConvert();
  TParallelChoice* ParallelChoice() const { return Parallel; }
  // The tracks panel's place: a page of the video tabs ("Tracks"), and
  // under the audio settings while a sound format hides the video ones.
  void HostTrackPanel(QWidget* panel);
  // After the language changed under the controls: the lists' Auto words and
  // the held choices shown again.
  void Retranslate();

 signals:
  // The person chose an output folder (not a task being shown).
  void FolderChosen(const QString& folder);
  // The person changed a setting shown (ReadSettings has it already).
  void SettingsEdited();
  // The person chose another format; the lists are refilled for it.
  void FormatEdited();
  // The person ticked or cleared the cut check.
  void ClipCheckEdited(bool checked);
  void SetStartClicked();
  void SetEndClicked();
  void GotoStartClicked();
  void GotoEndClicked();
  void AutoCutClicked();
  void ConvertClicked();
  void HelpClicked();
  void FolderButtonClicked();
  void WatermarkButtonClicked();

 private:
  // The controls, named as the language files and tests know them.
  QLabel* LabelOutput = nullptr;
  QPushButton* BtnSave = nullptr;
  TParallelChoice* Parallel = nullptr;  // how many conversions run at once
  QToolButton* BtnHelp = nullptr;
  QLabel* LabelFormat = nullptr;
  QComboBox* ComboBoxFormat = nullptr;
  QLabel* LabelPath = nullptr;
  QLineEdit* EditPath = nullptr;
  QToolButton* BtnPath = nullptr;  // the folder button of EditPath
  QFrame* PanelVideo = nullptr;
  QTabWidget* PageControlVideo = nullptr;
  QWidget* TabSheetNormal = nullptr;
  QWidget* TabSheetWaterMark = nullptr;
  QWidget* TabSheetEdit = nullptr;
  QWidget* TabSheetTracks = nullptr;
  QWidget* FTrackPanel = nullptr;  // the window's tracks panel, placed here
  QComboBox* ComboBoxEncoder = nullptr;
  QComboBox* ComboBoxFrameSize = nullptr;
  QGroupBox* RadioGroupSize = nullptr;
  QButtonGroup* RadioGroupSizeButtons = nullptr;
  QComboBox* ComboBoxVideoBitRate = nullptr;
  QComboBox* ComboBoxFrameRate = nullptr;
  QComboBox* ComboBoxAspectRatio = nullptr;
  QComboBox* ComboBoxQuality = nullptr;
  QCheckBox* CheckBoxWatermark = nullptr;
  QLineEdit* EditPathWatermark = nullptr;
  QToolButton* BtnPathWatermark = nullptr;
  QComboBox* ComboBoxPostion = nullptr;
  QSpinBox* SpinEditX = nullptr;
  QSpinBox* SpinEditY = nullptr;
  QDoubleSpinBox* SpinSizeScale = nullptr;
  QComboBox* ComboBoxRotate = nullptr;
  QComboBox* ComboBoxFlip = nullptr;
  QFrame* PanelAudio = nullptr;
  QComboBox* ComboBoxAudioEncoder = nullptr;
  QComboBox* ComboBoxAudioBitRate = nullptr;
  QComboBox* ComboBoxAudioSR = nullptr;
  QComboBox* ComboBoxAudioChannel = nullptr;
  QFrame* PanelCut = nullptr;
  QCheckBox* CheckBoxCut = nullptr;
  QLabel* LabelCutClip = nullptr;
  QLabel* LabelStart = nullptr;
  QLabel* LabelEnd = nullptr;
  QPushButton* BtnSetStart = nullptr;
  QPushButton* BtnSetEnd = nullptr;
  QPushButton* BtnGotoStart = nullptr;
  QPushButton* BtnGotoEnd = nullptr;
  QPushButton* BtnAutoCut = nullptr;

  void WireEdits();
  // The settings part of WriteSettings: the cut check stays.
  void ShowSettings(const TTaskSettings& settings);
  // A setting the person changed is held: the dependent controls follow.
  void Edited();
  void FormatEdit();
  void UpdateCutControls();
  void PlaceTrackPanel(bool sound);
  void BuildVideoTabs();
  void BuildAudioPanel();
  void BuildCutPanel();
  // The watermark's controls are open while it is on; the margin that the
  // position centres is closed.
  void UpdateWatermarkControls();
  // The quality box is open for encoders with a quality mode; the bit-rate
  // box while the bit rate is what counts.
  void UpdateQualityControls();

  TTaskSettings FSettings;  // what the panel shows; the person's edits land here
  bool FCutChecked = false;
};

}  // namespace vc
