#pragma once
#include <QObject>
#include <cstdint>
#include <functional>

#include "clip/clip_state.h"

namespace engine {
class TFFDecoder;
}

namespace vc {

class TFrmAutoCut;
class TOutputPanel;
class TSourcePanel;
class TTaskItem;
class TTaskList;
class TTrackSelection;
struct TCusOutputOptions;

// Clip selection of the shown task: the cut check box, setting and going to
// start and end on the track bar, the "Clip Time" column and the auto cut.
// The preview supplies seeking and showing pictures; the window supplies the
// current task and storing/loading it.
class TClipController final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    TSourcePanel* Source = nullptr;
    TOutputPanel* Output = nullptr;
    engine::TFFDecoder* Decoder = nullptr;
    TTaskList* Tasks = nullptr;
    QWidget* DialogParent = nullptr;  // the main window
    std::function<bool()> SuppressUpdates;
    std::function<int64_t()> CurrentPTS;      // µs of the picture shown
    std::function<int64_t()> SourceDuration;  // µs
    // The preview's seek (accurate, show a message, moving back, target µs).
    std::function<bool(bool, bool, bool, int64_t)> SeekToTime;
    std::function<void()> ShowDecodedFrame;
    std::function<void()> FocusTrackBar;
    std::function<TTaskItem*()> CurrentItem;
    std::function<void(TCusOutputOptions&)> StoreTaskSettings;
    std::function<void(TCusOutputOptions&)> LoadTaskSettings;
    // Puts the language file's texts (and font) on the auto-cut dialog; none
    // keeps the built-in English texts.
    std::function<void(QWidget& form)> TranslateForm;
    // Runs the dialog modally; tests answer it here. None: QDialog::exec.
    std::function<int(TFrmAutoCut& form)> ExecAutoCut;
  };

  explicit TClipController(TLinks links, QObject* parent = nullptr);

  TClipState& Clip() { return FClip; }
  const TClipState& Clip() const { return FClip; }
  TTrackSelection& Selection() { return *FSelection; }

  // A source was opened or closed: no clip, nothing marked.
  void Reset();
  // Nothing marked on the track bar (the clip times stay).
  void ClearTrackSelection();
  // The clip into a record and back (times and track marks).
  void StoreInto(TCusOutputOptions& record) const;
  void LoadFrom(const TCusOutputOptions& record);
  // After a task's settings were loaded: the cut controls, labels and column.
  void ShowLoadedClip();

  // Handlers.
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

 private:
  bool Suppressed() const;
  int64_t CurrentPTS() const;
  int64_t SourceDuration() const;
  // The track position of a picture's time.
  int PicturePosition(int64_t pts) const;
  void ShowStart();
  void ShowEnd();
  void SeekAndShow(int64_t target, bool showMessage);
  void FocusTrackBar();

  TLinks FLinks;
  TClipState FClip;
  TTrackSelection* FSelection;
};

}  // namespace vc
