#pragma once
#include <QFrame>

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

struct TCusOutputOptions;
struct TRememberedChoices;
class TParallelChoice;

// The right half of the main window: output folder, format and every
// conversion setting of the current task, the clip controls and the Convert
// button. It knows the profile lists and how its controls map onto a task
// record; which task is current is the window's business.
class TOutputPanel final : public QFrame {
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
  void ResetSettings();

  // The panel's settings into a record (the source and clip fields are not
  // touched; whether the source can be cut is its owner's to set) and back.
  // Writing fills the lists for the record's format.
  void ReadSettings(TCusOutputOptions& record) const;
  void WriteSettings(const TCusOutputOptions& record);

  // The folder, the format and its settings as they are kept for the next
  // start, and back.
  void ReadRemembered(TRememberedChoices& choices) const;
  void ApplyRemembered(const TRememberedChoices& choices);
  // A folder the person chose (browser or typed): shown, and announced.
  void ChooseFolder(const QString& folder);

  int ResizeIndex() const;
  void SetResizeIndex(int index);
  // The selected text, empty for the Auto item or no item.
  static QString SettingText(const QComboBox* box);
  // Selects the item whose text is text, item 0 when there is none.
  static void SelectText(QComboBox* box, const QString& text);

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

 signals:
  // The person chose an output folder (not a task being shown).
  void FolderChosen(const QString& folder);

 private:
  void BuildVideoTabs();
  void BuildAudioPanel();
  void BuildCutPanel();
  void CheckBoxWatermarkClick();
  void ComboBoxPostionChange();
  // The quality box is open for encoders with a quality mode; the bit-rate
  // box while the bit rate is what counts.
  void UpdateQualityControls();
};

}  // namespace vc
