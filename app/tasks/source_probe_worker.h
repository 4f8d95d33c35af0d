#pragma once
// Probes added files on a thread of its own, so that the window keeps
// answering while files are read (a slow disk, a large batch of files).
// Every request gets an id; the result comes back on the owner's thread as
// a queued signal carrying that id, so a row removed meanwhile simply finds
// no result taker.
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "core/task_record.h"

class QThread;

namespace vc {

// What a probe found; Kind says whether it is something to convert.
struct TProbedSource {
  enum TKind { skUnreadable = -1, skPicture = 0, skVideo = 1, skAudio = 2 };
  quint64 Id = 0;
  TKind Kind = skUnreadable;
  bool NotRegular = false;    // refused unopened
  bool Unreadable = false;    // a media file, damaged or cut off
  int64_t FirstPTS = UnsetTime;  // first picture, µs
  TCusOutputOptions Source;   // the Src* fields, as the probe filled them
};

class TSourceProbeWorker;

class TSourceProbes final : public QObject {
  Q_OBJECT
 public:
  explicit TSourceProbes(QObject* parent = nullptr);
  // Waits for the probe running now; queued ones are dropped.
  ~TSourceProbes() override;

  // Queues fileName; returns the id its result will carry (never 0).
  quint64 Request(const QString& fileName);
  // Queues the listing of an added folder (SourceFilesInFolder) behind the
  // probes asked before; Listed brings the files back.
  void RequestListing(const QString& folder, bool withAudio);
  int Pending() const { return FPending; }
  // The thread the probes run on (tests check it is not theirs).
  const QThread* WorkerThread() const;
  // Set by the worker when it has probed at least once: which thread did it.
  const QThread* LastProbeThread() const { return FLastProbeThread; }

 signals:
  void Probed(const vc::TProbedSource& result);
  void AllProbed();
  void Listed(const QString& folder, const QStringList& files);

 private:
  void Deliver(const TProbedSource& result, const QThread* thread);
  // Runs job on the worker unless it is shutting down.
  template <class TJob>
  void OnWorker(TJob job);

  std::unique_ptr<QThread> FThread;
  TSourceProbeWorker* FWorker = nullptr;  // lives on FThread
  quint64 FNextId = 1;
  int FPending = 0;
  const QThread* FLastProbeThread = nullptr;
};

// Classifies an open source as the window takes it: -1 nothing to read,
// picture, audio only (an MP3 with a cover picture counts as audio), video.
TProbedSource::TKind SourceKindOf(bool hasVideo, bool hasAudio, bool picture,
                                  const QString& formatName);

}  // namespace vc
