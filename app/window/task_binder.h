#pragma once
// Shows the session's current task in the panels and the preview, and puts
// what the panels show back into the session: the list's selection makes a
// task current, its source opens in the preview, its settings go into the
// panels; leaving it (or a batch, the crash copy, an auto cut) stores them.
#include <QObject>
#include <cstdint>

#include "core/task_record.h"
#include "session/task_session.h"

namespace vc {

class IOutputView;
class ISourceView;
class TClipController;
class TOutputSimulation;
class TSourcePreview;
class TTaskItem;
class TTaskList;
class TTaskSources;
class ITrackView;
struct TPreviewSource;

class TTaskBinder final : public QObject {
  Q_OBJECT
 public:
  struct TParts {
    ISourceView* Source = nullptr;
    IOutputView* Output = nullptr;
    ITrackView* Tracks = nullptr;
    TTaskList* Tasks = nullptr;
    TTaskSources* Sources = nullptr;
    TSourcePreview* Preview = nullptr;
    TClipController* Clip = nullptr;
    TOutputSimulation* Simulation = nullptr;
  };

  explicit TTaskBinder(TParts parts, QObject* parent = nullptr);

  // The current task's row; null when none is current.
  TTaskItem* Item() const;
  // The list's selection moved: the row leaving it is stored, the new one loaded.
  void SelectionChanged();
  // Rows and their tasks are gone: when the current one went with them the
  // panels reset.
  void AfterRemoval();
  // The person chose another format: the row names it, the preview follows.
  void FormatChanged();
  // The panels into the current task, when it was loaded.
  void StoreCurrentTask();
  // What the panels and the preview show, into record.
  void StoreTaskSettings(TCusOutputOptions& record);
  // The current task back into the panels, once its source is open.
  void ReloadCurrentTask();
  // A subtitle file the person chose becomes a track of the current task.
  void AddSubtitleFile(const QString& file);
  // The window closes: nothing is loaded or stored any more.
  void Close();

 signals:
  // The status line: a message, or (fileName) the name of the file shown.
  void StatusShown(const QString& text, bool fileName);

 private:
  void SourceProbed(TTaskId id, qint64 firstPts);
  void SetCurrent(TTaskItem* item);
  // Opens the row's source on the preview's thread; SourceOpened goes on.
  void LoadSelected(TTaskItem* item);
  void SourceOpened(const TPreviewSource& source);
  void ShowNoSource();
  void NothingSelected();
  void LoadTaskSettings(const TCusOutputOptions& record);

  TParts FParts;
  TTaskSession& FSession;
  // Its source is open and its settings are in the panels: only then do the
  // panels go back into it.
  bool FLoaded = false;
  int64_t FCurrentFirstPTS = UnsetTime;  // its probe's first picture
  bool FClosed = false;
};

}  // namespace vc
