#pragma once
// The tasks of one window: for each, what its probe found (read-only to
// everyone else), what the user chose, and the part of the source to
// convert; and which task is current. Every change is announced, so the
// rows, the panels, the crash copy and the batch follow the session rather
// than each other. No widget here: the window's views show it, a command
// line can fill it.
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

#include "core/task_record.h"

namespace vc {

// A task's id: given once, never reused while the session lives; 0 is none.
using TTaskId = quint64;

struct TSessionTask {
  TTaskId Id = 0;
  TSourceFacts Facts;
  TTaskSettings Settings;
  TClipChoice Clip;
  // Its settings were stored from the panels (or completed for a task never
  // shown); the batch converts no other task.
  bool SettingsSaved = false;
  // Its probe found a damaged or cut-off media file.
  bool Unreadable = false;
};

class TTaskSession final : public QObject {
  Q_OBJECT
 public:
  explicit TTaskSession(QObject* parent = nullptr);

  // A new task for fileName with the settings chosen for it; its facts are
  // unknown (not valid) until SetProbed.
  TTaskId Add(const QString& fileName, const TTaskSettings& settings);
  // A task whose parts are all known (a restored list, a probed file of a
  // command line); the record's track view is not the session's and is dropped.
  TTaskId AddRecord(const TCusOutputOptions& record);
  // Removing the current task leaves none current (CurrentChanged(0) first).
  void Remove(TTaskId id);
  void Clear();

  int Count() const { return int(FTasks.size()); }
  bool Contains(TTaskId id) const { return Task(id) != nullptr; }
  // In the order they were added.
  QList<TTaskId> Ids() const;
  // nullptr once removed (or never there).
  const TSessionTask* Task(TTaskId id) const;
  // The task as one record for the batch and the argument texts (its track
  // view at the defaults); a default record for an unknown id.
  TCusOutputOptions Record(TTaskId id) const;

  // The probe's findings replace the facts; the file name stays the task's,
  // and the settings and the clip are not touched.
  void SetProbed(TTaskId id, const TSourceFacts& facts, bool unreadable = false);
  // A subtitle file the person added becomes one more subtitle track of the
  // source (once: a file already there is not added again); announced as
  // the facts changing. False for an unknown or unprobed task.
  bool AddSubtitleTrack(TTaskId id, const TSourceTrack& track);
  // The user's settings (or those completed for a task never shown); marks
  // them stored. Announced only when something changed.
  void SetSettings(TTaskId id, const TTaskSettings& settings);
  void SetClip(TTaskId id, const TClipChoice& clip);
  // The settings and the clip parts of record, together (the panels stored).
  void Store(TTaskId id, const TCusOutputOptions& record);
  // A chosen folder becomes the output folder of every task.
  void SetOutputFolderOfAll(const QString& folder);

  TTaskId Current() const { return FCurrent; }
  // An unknown id makes none current.
  void SetCurrent(TTaskId id);

 signals:
  void TaskAdded(vc::TTaskId id);
  void TaskRemoved(vc::TTaskId id);
  void SourceProbed(vc::TTaskId id);
  void SettingsChanged(vc::TTaskId id);
  void ClipChanged(vc::TTaskId id);
  void CurrentChanged(vc::TTaskId id);

 private:
  TSessionTask* Find(TTaskId id);
  TTaskId Append(TSessionTask task);

  std::vector<TSessionTask> FTasks;
  TTaskId FNextId = 1;
  TTaskId FCurrent = 0;
};

}  // namespace vc
