#pragma once
// Files becoming tasks: each added file (or an added folder's videos) is a
// task of the session with the settings the panel shows, and a pending row;
// its probe runs on a worker, and what it finds becomes the task's facts. A
// task probed while it is not shown is completed as if it had been shown
// and left.
#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/watermark_offset.h"
#include "session/task_session.h"

namespace vc {

class IOutputView;
class ITrackView;
class TSourceProbes;
class TTaskList;
class TWindowPrompts;
struct TProbedSource;

class TTaskSources final : public QObject {
  Q_OBJECT
 public:
  struct TLinks {
    TTaskList* Tasks = nullptr;
    const IOutputView* Output = nullptr;  // the settings a new task gets ...
    const ITrackView* Tracks = nullptr;   // ... and its track choices
    // Where the watermark lies on a source of that stored size and rotation.
    std::function<TWatermarkPlacement(int width, int height, int rotation)> Placement;
    const TWindowPrompts* Prompts = nullptr;
  };

  explicit TTaskSources(TLinks links, QObject* parent = nullptr);

  // Adds the files in this order (refusing what is not a regular file) and
  // selects selectRow of them; each is probed on the worker.
  void AddSources(const QStringList& fileNames, qsizetype selectRow);
  int PendingProbes() const;
  const TSourceProbes& Probes() const { return *FProbes; }
  // The window closes: nothing more is added.
  void Close() { FClosed = true; }
  // A probed task that was never shown: what showing and leaving it stores
  // (the track view unset, the picture at its first, the watermark's offset).
  void CompleteUnshownTask(TTaskId id, int64_t firstPts);

 signals:
  // A task's probe came back and its facts are in the session.
  void Probed(vc::TTaskId id, qint64 firstPts);

 private:
  void SourceProbed(const TProbedSource& result);
  // An added folder's files came back from the worker.
  void FolderListed(const QString& folder, const QStringList& files);

  TLinks FLinks;
  TSourceProbes* FProbes = nullptr;  // child; its thread ends with it
  bool FClosed = false;
};

}  // namespace vc
