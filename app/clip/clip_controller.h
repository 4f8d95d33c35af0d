#pragma once
#include <QObject>
#include <cstdint>

#include "clip/clip_state.h"

class QWidget;

namespace vc {

class IOutputView;
class ISourceView;
class TFrmAutoCut;
class TTaskItem;
class TTaskList;
class TTrackSelection;
class TWindowPrompts;
struct TCusOutputOptions;
struct TShownPicture;

// Clip selection of the shown task: the cut check box, setting and going to
// start and end on the track bar, the "Clip Time" column and the auto cut.
// It hears the panels' buttons by their signals and shows through their methods.
// It marks on the picture the preview shows and asks the preview, by
// signals, to seek and to find a start's key frame; the window tells it the
// current task and stores and loads that task's record when asked.
class TClipController final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    ISourceView* Source = nullptr;
    IOutputView* Output = nullptr;
    TTaskList* Tasks = nullptr;
    const TWindowPrompts* Prompts = nullptr;  // the auto-cut dialog opens over its window
    const TShownPicture* Shown = nullptr;  // the preview's picture
  };

  explicit TClipController(TLinks links, QObject* parent = nullptr);

  TClipState& Clip() { return FClip; }
  const TClipState& Clip() const { return FClip; }
  // The marks on the track bar, as shown.
  const TTrackSelection& Selection() const;

  // The task the panels show (none: nullptr); its "Clip Time" follows the clip.
  void SetCurrentItem(TTaskItem* item) { FCurrentItem = item; }
  // A source was opened or closed: no clip, nothing marked.
  void Reset();
  // Nothing marked on the track bar (the clip times stay).
  void ClearTrackSelection();
  // Whether the shown source can be cut: the cut box and its controls follow.
  void SetCutPossible(bool possible);
  // The clip into a record and back (times and track marks).
  void StoreInto(TCusOutputOptions& record) const;
  void LoadFrom(const TCusOutputOptions& record);
  // After a task's settings were loaded: the cut controls, labels and column.
  void ShowLoadedClip();
  // The answer to KeyFrameWanted.
  void KeyFrameFound(qint64 start, qint64 keyFrame);

  // Handlers. The person ticked or cleared the cut check.
  void CheckBoxCutClick();
  void BtnSetStartClick();
  void BtnSetEndClick();
  void BtnGotoStartClick();
  void BtnGotoEndClick();
  void BtnAutoCutClick();

  // The current task's "Clip Time".
  void UpdateClipColumn();

  struct TAutoCutAnswer {
    bool Ok = false;
    int HeadSeconds = 0;
    int TailSeconds = 0;
    bool ApplyToAll = false;
  };
  TAutoCutAnswer ShowAutoCutDialog(const QString& caption);

  // One second in track steps.
  int OneSecondSteps() const;

 signals:
  // The preview shows the picture at target (accurate).
  void SeekWanted(qint64 target, bool movingBack, bool showMessage);
  // The key frame at or before a start that is none itself (KeyFrameFound).
  void KeyFrameWanted(qint64 start);
  void FocusWanted();
  // The panels into the item's record, and the record back into the panels,
  // around an auto cut that changes records.
  void RecordWanted(vc::TTaskItem* item);
  void RecordChanged(vc::TTaskItem* item);
  // The auto-cut dialog is about to run: the language file's texts (and
  // font) go on it here.
  void AutoCutFormOpening(QWidget* form);

 private:
  int64_t CurrentPTS() const;
  int64_t SourceDuration() const;
  // The track position of a picture's time.
  int PicturePosition(int64_t pts) const;
  void ShowStart();
  void ShowEnd();
  void SeekAndShow(int64_t target, bool showMessage);
  void ShowMarks(int start, int end);
  // Both clip times say N/A.
  void ShowNoTimes();

  TLinks FLinks;
  TClipState FClip;
  int FMarkStart = 0, FMarkEnd = 0;  // the span marked on the track bar
  // The clip times show (not N/A), so going to them means something.
  bool FStartShown = false, FEndShown = false;
  TTaskItem* FCurrentItem = nullptr;
  bool FCutPossible = false;
};

}  // namespace vc
