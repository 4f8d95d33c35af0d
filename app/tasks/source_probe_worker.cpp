#include "tasks/source_probe_worker.h"

#include <QThread>

#include "batch/source_probe.h"
#include "engine/decoder.h"
#include "tasks/folder_sources.h"
#include "core/regular_file.h"

namespace vc {

// Owned by TSourceProbes, used only on its thread: the decoder is this
// thread's own.
class TSourceProbeWorker final : public QObject {
 public:
  TProbedSource Probe(quint64 id, const QString& fileName) {
    TProbedSource result;
    result.Id = id;
    result.Source.FileName = fileName;
    // Checked again here: the name may have changed since it was added.
    if (FileTypeOf(fileName) == TFileType::NotRegular) {
      result.NotRegular = true;
      return result;
    }
    if (!FDecoder) FDecoder = std::make_unique<engine::TFFDecoder>();
    const TSourceProbe probe = ProbeSourceInto(*FDecoder, result.Source);
    result.FirstPTS = probe.FirstPTS;
    result.Unreadable = probe.Unreadable;
    if (probe.Opened)
      result.Kind = SourceKindOf(probe.HasVideo, probe.HasAudio, probe.Picture,
                                 QString::fromStdString(FDecoder->GetFormatName()));
    if (result.Kind == TProbedSource::skAudio) {
      // A cover picture is no video: an audio source has no picture size,
      // which is how its task tells it needs an audio profile.
      result.Source.SrcWidth = result.Source.SrcHeight = 0;
      result.Source.SrcFrameRate = 0;
      result.Source.SrcVideoBitRate = 0;
      result.Source.SrcRotation = 0;
    }
    FDecoder->CloseFile();  // no file stays open between probes
    return result;
  }

 private:
  std::unique_ptr<engine::TFFDecoder> FDecoder;
};

TProbedSource::TKind SourceKindOf(bool hasVideo, bool hasAudio, bool picture,
                                  const QString& formatName) {
  if (!hasVideo && !hasAudio) return TProbedSource::skUnreadable;
  if (picture) return TProbedSource::skPicture;
  if (formatName == QLatin1String("mp3") || !hasVideo) return TProbedSource::skAudio;
  return TProbedSource::skVideo;
}

TSourceProbes::TSourceProbes(QObject* parent)
    : QObject(parent), FThread(std::make_unique<QThread>()), FWorker(new TSourceProbeWorker) {
  FThread->setObjectName(QStringLiteral("source probes"));
  FWorker->moveToThread(FThread.get());
  FThread->start();
}

TSourceProbes::~TSourceProbes() {
  // Requests still queued are posted events of the worker: quitting drops
  // them; the one running ends first.
  FThread->requestInterruption();
  FThread->quit();
  FThread->wait();
  delete FWorker;
}

const QThread* TSourceProbes::WorkerThread() const { return FThread.get(); }

template <class TJob>
void TSourceProbes::OnWorker(TJob job) {
  QThread* thread = FThread.get();
  QMetaObject::invokeMethod(
      FWorker,
      [thread, job = std::move(job)] {
        if (!thread->isInterruptionRequested()) job();
      },
      Qt::QueuedConnection);
}

quint64 TSourceProbes::Request(const QString& fileName) {
  const quint64 id = FNextId++;
  ++FPending;
  TSourceProbeWorker* worker = FWorker;
  OnWorker([this, worker, id, fileName] {
    const TProbedSource result = worker->Probe(id, fileName);
    const QThread* ran = QThread::currentThread();
    // Back on the owner's thread; dropped with the owner if it is gone.
    QMetaObject::invokeMethod(
        this, [this, result, ran] { Deliver(result, ran); }, Qt::QueuedConnection);
  });
  return id;
}

void TSourceProbes::RequestListing(const QString& folder, bool withAudio) {
  ++FPending;
  OnWorker([this, folder, withAudio] {
    const QStringList files = SourceFilesInFolder(folder, withAudio);
    const QThread* ran = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, folder, files, ran] {
          FLastProbeThread = ran;
          --FPending;
          emit Listed(folder, files);
          if (FPending == 0) emit AllProbed();
        },
        Qt::QueuedConnection);
  });
}

void TSourceProbes::Deliver(const TProbedSource& result, const QThread* thread) {
  FLastProbeThread = thread;
  --FPending;
  emit Probed(result);
  if (FPending == 0) emit AllProbed();
}

}  // namespace vc
