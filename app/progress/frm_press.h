#pragma once
#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "batch/batch_run_control.h"
#include "core/batch_time_estimate.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vc {

class IUserPrompts;
class TFormShadow;

// Everything the progress window needs from whoever runs the batch. The
// pointers must outlive the window.
struct TProgressWindowLinks {
  // The batch's runner: Pause, Resume and Cancel go there.
  IBatchRunControl* RunControl = nullptr;
  IUserPrompts* Prompts = nullptr;
  // The current language: "Chinese" picks a CJK font.
  QString Language;
  // The folder of the language files the window's texts come from; empty:
  // the English captions stay.
  QString LanguagesFolder;
  // Clock of the time-left estimate (tests); empty: the steady clock.
  TBatchTimeEstimate::TClock Clock;
};

// The small always-on-top window of a running batch: overall progress, the
// file being written, the speed and time left, Pause/Resume and Cancel, and
// a Preview check box that grows the window to show the picture being
// encoded; at the end the completion text, Open folder and an Ok button.
// Whoever runs the batch owns it; it deletes itself when closed.
class TFrmPress final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int ClientWidth = 312;
  static constexpr int ClientHeight = 112;
  // The picture being encoded, under the controls while Preview is checked.
  static constexpr QSize PreviewSize{296, 166};
  static constexpr int PreviewHeight = 166 + 8;

  // Placed over mainWindow (centred at first), its parent; none: the screen.
  explicit TFrmPress(TProgressWindowLinks links, QWidget* mainWindow = nullptr);
  ~TFrmPress() override;

  // Shows the window, the first time centred on the links' main window (on
  // the screen without one), and keeps its offset from the main window's
  // place (mainLeft, mainTop) for FollowMain.
  void ShowOverMain(int mainLeft, int mainTop);
  // The same from where the links' main window is.
  void ShowOverMain();
  void UpdateProgress(int percent, const QString& outputText, const QString& speedText);
  void SetPercent(int percent);
  // details: the tasks that failed, were skipped or are short, and why
  // (the finished label's tool tip).
  void ShowDone(int errorCount, int warningCount = 0, const QString& details = QString());
  void FollowMain(int mainLeft, int mainTop);
  // At the end: the Open folder button next to Ok.
  void OfferOpenFolder();
  // The picture being encoded (while Preview is checked).
  void ShowPicture(const QImage& picture);

  // Time-left feed (from the batch's progress and terminate events).
  void StartBatchClock(int taskCount, const std::vector<int64_t>& knownTotals = {});
  void ReportTaskProgress(int taskIndex, int64_t currentUs, int64_t totalUs);
  void ReportTaskEnded(int taskIndex, bool finished);
  void RefreshTimeLeft();

  QPoint Offset() const { return FOffset; }
  TFormShadow* Shadow() const { return FShadow.get(); }
  // 0 while running, 1 while paused.
  int PauseTag() const { return FPauseTag; }
  // 1 once the batch has ended (the button then only closes).
  int CancelTag() const { return FCancelTag; }

 signals:
  // Closed through Cancel/Ok or from outside once allowed: the main window unlocks.
  void Closed();
  void PreviewToggled(bool on);
  void OpenFolderClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void RecordOffset(int mainLeft, int mainTop);
  void BtnPauseClick();
  void BtnCancelClick();
  // Asks before cancelling a running batch and stops it on Yes; false: stay.
  bool ConfirmCancel();
  void ApplyFonts();
  void SetOutPutText(const QString& text);
  // Room for that many output names (one per running task).
  void GrowForLines(int lines);
  void SetRoundedOutline(int height);
  void PlaceRightAligned(QLabel* label, int right, int y);
  void SetPreviewShown(bool shown);
  // The window's height from the task lines and the preview.
  void ApplyHeight();

  QWidget* PanelBk = nullptr;
  QWidget* RzPanel1 = nullptr;
  QProgressBar* ProgressBarTotal = nullptr;
  QLabel* LabelCaption = nullptr;  // what the batch is doing: converting, paused, finished
  QLabel* LabelPercent = nullptr;
  QLabel* LabelOutPutTitle = nullptr;
  QLabel* LabelOutPut = nullptr;
  QLabel* LabelSpeedTitle = nullptr;
  QLabel* LabelSpeed = nullptr;
  QLabel* LabelTimeLeft = nullptr;
  // Never shown: the words the labels above take in each state, kept as
  // named labels so the language files translate them like any caption.
  QLabel* LabelPaused = nullptr;        // "Paused"
  QLabel* LabelFinished = nullptr;      // "Finished"
  QLabel* LabelTimeLeftTitle = nullptr; // "Time left:"
  QLabel* LabelEstimating = nullptr;    // "estimating..."
  QPushButton* BtnPause = nullptr;
  QPushButton* BtnCancel = nullptr;
  QCheckBox* CheckBoxPreview = nullptr;  // unchecked: no pictures or sound are asked for
  QLabel* ImagePreview = nullptr;        // the picture being encoded
  QPushButton* BtnOpenFolder = nullptr;  // shown at the end when there is a folder

  TProgressWindowLinks FLinks;
  std::unique_ptr<TFormShadow> FShadow;
  QPoint FOffset;
  bool FPlaced = false;  // centred once; later shows keep where it is
  int FPauseTag = 0;
  int FCancelTag = 0;
  bool FCancelConfirmed = false;
  QString FCaptionRunning;  // the running caption, as translated
  TBatchTimeEstimate FEstimate;
  QTimer* FTimeLeftTimer = nullptr;  // ticks the time left between progress events
  bool FPreviewShown = false;
  int FExtraHeight = 0;  // below the usual height: lines for tasks side by side
};

}  // namespace vc
