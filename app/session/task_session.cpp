/*
 * Keeps the session's tasks in a vector in the order they were added, each under an id from a
 * counter that only goes up, and tracks which one is current. Every setter finds the task by a
 * linear search, changes it, and emits a signal naming the task's id, only when something changed
 * where the code checks. Record puts a task's facts, settings and clip back together into one
 * record; AddRecord splits one record into those parts.
 */
#include "session/task_session.h"

#include <algorithm>

namespace vc {

TTaskSession::TTaskSession(QObject* parent) : QObject(parent) {}

TSessionTask* TTaskSession::Find(TTaskId id) {
  const auto it = std::find_if(FTasks.begin(), FTasks.end(), [id](const TSessionTask& t) { return t.Id == id; });
  return it == FTasks.end() ? nullptr : &*it;
}

// Shares Find's search; the const_cast only lets the const and non-const lookups use one body.
const TSessionTask* TTaskSession::Task(TTaskId id) const {
  return const_cast<TTaskSession*>(this)->Find(id);
}

// TaskAdded is emitted after the push, so its handlers can already look the task up.
TTaskId TTaskSession::Append(TSessionTask task) {
  task.Id = FNextId++;
  FTasks.push_back(std::move(task));
  emit TaskAdded(FTasks.back().Id);
  return FTasks.back().Id;
}

TTaskId TTaskSession::Add(const QString& fileName, const TTaskSettings& settings) {
  TSessionTask task;
  task.Facts.FileName = fileName;
  task.Facts.Valid = false;  // nothing is known of it before its probe
  task.Settings = settings;
  return Append(std::move(task));
}

TTaskId TTaskSession::AddRecord(const TCusOutputOptions& record) {
  TSessionTask task;
  // Each assignment copies only the record's part of that type.
  task.Facts = record;
  task.Settings = record;
  task.Clip = record;
  task.SettingsSaved = record.SettingsSaved;
  return Append(std::move(task));
}

void TTaskSession::Remove(TTaskId id) {
  const auto it = std::find_if(FTasks.begin(), FTasks.end(), [id](const TSessionTask& t) { return t.Id == id; });
  if (it == FTasks.end()) return;
  // CurrentChanged(0) runs while the task is still in the session; TaskRemoved follows the erase.
  if (FCurrent == id) SetCurrent(0);
  FTasks.erase(it);
  emit TaskRemoved(id);
}

// Removes from the back, so each task is announced as removed one at a time.
void TTaskSession::Clear() {
  while (!FTasks.empty()) Remove(FTasks.back().Id);
}

QList<TTaskId> TTaskSession::Ids() const {
  QList<TTaskId> ids;
  ids.reserve(qsizetype(FTasks.size()));
  for (const TSessionTask& task : FTasks) ids << task.Id;
  return ids;
}

TCusOutputOptions TTaskSession::Record(TTaskId id) const {
  TCusOutputOptions record;
  const TSessionTask* task = Task(id);
  if (!task) return record;
  static_cast<TSourceFacts&>(record) = task->Facts;
  static_cast<TTaskSettings&>(record) = task->Settings;
  static_cast<TClipChoice&>(record) = task->Clip;
  record.SettingsSaved = task->SettingsSaved;
  return record;
}

void TTaskSession::SetProbed(TTaskId id, const TSourceFacts& facts, bool unreadable) {
  TSessionTask* task = Find(id);
  if (!task) return;
  const QString fileName = task->Facts.FileName;
  task->Facts = facts;
  // The probe's file name is overwritten by the task's own.
  task->Facts.FileName = fileName;
  task->Unreadable = unreadable;
  emit SourceProbed(id);
}

bool TTaskSession::AddSubtitleTrack(TTaskId id, const TSourceTrack& track) {
  TSessionTask* task = Find(id);
  if (!task || !task->Facts.Valid) return false;
  for (const TSourceTrack& known : task->Facts.SrcSubtitleTracks)
    if (!track.File.isEmpty() && known.File == track.File) return true;
  task->Facts.SrcSubtitleTracks.append(track);
  emit SourceProbed(id);
  return true;
}

void TTaskSession::SetSettings(TTaskId id, const TTaskSettings& settings) {
  TSessionTask* task = Find(id);
  if (!task) return;
  // A first store is always announced, even when the settings equal the defaults.
  const bool changed = !task->SettingsSaved || !(task->Settings == settings);
  task->Settings = settings;
  task->SettingsSaved = true;
  if (changed) emit SettingsChanged(id);
}

void TTaskSession::SetClip(TTaskId id, const TClipChoice& clip) {
  TSessionTask* task = Find(id);
  if (!task || task->Clip == clip) return;
  task->Clip = clip;
  emit ClipChanged(id);
}

void TTaskSession::Store(TTaskId id, const TCusOutputOptions& record) {
  SetSettings(id, record);
  SetClip(id, record);
}

void TTaskSession::SetOutputFolderOfAll(const QString& folder) {
  // Every task gets the same trimmed text with a trailing slash; tasks already holding it are not
  // announced.
  const QString withSlash = WithTrailingSlash(folder.trimmed());
  for (TSessionTask& task : FTasks) {
    if (task.Settings.OutputFolder == withSlash) continue;
    task.Settings.OutputFolder = withSlash;
    emit SettingsChanged(task.Id);
  }
}

void TTaskSession::SetCurrent(TTaskId id) {
  // An id not in the session becomes 0, so SetCurrent(999) with no such task clears the current
  // task.
  if (!Find(id)) id = 0;
  if (id == FCurrent) return;
  FCurrent = id;
  emit CurrentChanged(id);
}

}  // namespace vc
