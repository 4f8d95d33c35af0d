/*
 * Runs each request on the decoder's own thread. Post stamps a rising id, queues the request in
 * the worker and posts a lambda to the anchor living on that thread. The lambda takes the oldest
 * waiting request, or nothing when a newer one dropped it, runs it, and queues the result back to
 * Deliver on the owner's thread. The posted and done ids make Busy, and FSource marks the latest
 * open or close so that results of older sources are ignored.
 */
#include "preview/preview_decoder.h"

#include <QThread>
#include <algorithm>

#include "preview/preview_decoder_worker.h"

namespace vc {

namespace {

// Gives the worker's requests a thread: the object the work is posted to.
class TWorkerAnchor final : public QObject {};

}  // namespace

TPreviewDecoder::TPreviewDecoder(QObject* parent)
    : QObject(parent), FThread(std::make_unique<QThread>()),
      FWorker(std::make_shared<TPreviewDecoderWorker>()) {
  // Registering these types lets the queued Opened and Picture signals carry them across threads.
  qRegisterMetaType<vc::TPreviewSource>();
  qRegisterMetaType<vc::TPreviewPicture>();
  FThread->setObjectName(QStringLiteral("preview decoder"));
  // The anchor has no parent so it can move to the thread; it is deleted only after the thread has
  // ended.
  auto* anchor = new TWorkerAnchor;
  anchor->moveToThread(FThread.get());
  FThread->start();
  FAnchor = anchor;
}

TPreviewDecoder::~TPreviewDecoder() {
  // What waits is dropped; the request running ends first.
  FWorker->DropWaiting();
  FThread->quit();
  FThread->wait();
  delete FAnchor;
}

const QThread* TPreviewDecoder::WorkerThread() const { return FThread.get(); }

engine::TFFDecoder& TPreviewDecoder::DecoderForTests() { return FWorker->Decoder(); }

void TPreviewDecoder::Open(const QString& fileName) {
  TPreviewRequest request;
  request.Kind = TPreviewRequest::rkOpen;
  request.FileName = fileName;
  Post(request);
}

void TPreviewDecoder::Close() {
  TPreviewRequest request;
  request.Kind = TPreviewRequest::rkClose;
  Post(request);
}

void TPreviewDecoder::Step(TPreviewStep step) {
  TPreviewRequest request;
  request.Kind = TPreviewRequest::rkStep;
  request.Step = step;
  Post(request);
}

void TPreviewDecoder::Seek(int64_t target, bool accurate, bool movingBack, bool showMessage) {
  TPreviewRequest request;
  request.Kind = TPreviewRequest::rkSeek;
  request.Target = target;
  request.Accurate = accurate;
  request.MovingBack = movingBack;
  request.ShowMessage = showMessage;
  Post(request);
}

void TPreviewDecoder::FindKeyFrame(int64_t start) {
  TPreviewRequest request;
  request.Kind = TPreviewRequest::rkFindKeyFrame;
  request.Target = start;
  Post(request);
}

void TPreviewDecoder::BurnSubtitles(const QString& filter) {
  TPreviewRequest request;
  request.Kind = TPreviewRequest::rkSubtitles;
  request.Subtitles = filter;
  Post(request);
}

void TPreviewDecoder::Post(const TPreviewRequest& posted) {
  TPreviewRequest request = posted;
  // Ids start at 1, so with nothing posted FDone (0) equals FPosted and Busy is false.
  request.Id = FNextId++;
  if (request.Kind == TPreviewRequest::rkOpen || request.Kind == TPreviewRequest::rkClose)
    FSource = request.Id;
  // Read before FPosted moves, so BusyChanged(true) fires only when going from idle to busy.
  const bool wasBusy = Busy();
  FPosted = request.Id;
  FWorker->Queue(request);
  // The worker holds itself alive while it runs: a request running as the
  // owner goes finds its decoder still there.
  std::shared_ptr<TPreviewDecoderWorker> worker = FWorker;
  QMetaObject::invokeMethod(
      FAnchor,
      [this, worker] {
        const std::optional<TPreviewRequest> next = worker->Take();
        if (!next) return;  // dropped for a newer one
        const TPreviewResult result = worker->Run(*next);
        QMetaObject::invokeMethod(this, [this, result] { Deliver(result); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  if (!wasBusy) emit BusyChanged(true);
}

void TPreviewDecoder::Deliver(const TPreviewResult& result) {
  // Dropped requests never deliver; a later id covers them. Example: ids 1 to 3 posted, 2 dropped:
  // delivering 1 then 3 leaves FDone at 3, not busy.
  FDone = std::max(FDone, result.Id);
  // A source replaced meanwhile: what it found is of no use any more.
  if (result.SourceId == FSource) {
    if (result.Opened) emit Opened(result.Source);
    if (result.HasPicture) emit Picture(result.Picture);
    if (result.SeekFailed) emit SeekFailed();
    if (result.KeyFrameSearched) emit KeyFrameFound(result.SearchStart, result.KeyFrame);
  }
  if (!Busy()) emit BusyChanged(false);
}

}  // namespace vc
