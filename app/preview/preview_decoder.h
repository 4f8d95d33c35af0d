#pragma once
// The preview's decoder on a thread of its own, so that the window keeps
// answering while a source opens, seeks or decodes (a long run-up, a slow
// disk, a stalled mount). Requests go in from the window's thread; results
// come back as queued signals. A newer open, close or seek drops the
// requests still waiting (dragging the track bar does not pile up work);
// single steps queue behind each other. Results of a source that has since
// been replaced are dropped here.
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "preview/preview_results.h"

class QThread;

namespace engine {
class TFFDecoder;
}

namespace vc {

class TPreviewDecoderWorker;

class TPreviewDecoder final : public QObject {
  Q_OBJECT
 public:
  explicit TPreviewDecoder(QObject* parent = nullptr);
  // Drops the waiting requests and waits for the one running.
  ~TPreviewDecoder() override;

  // Opens the file and shows its first picture (Opened, then Picture).
  void Open(const QString& fileName);
  void Close();
  void Step(TPreviewStep step);
  // To the picture at target (accurate) or a key frame near it.
  void Seek(int64_t target, bool accurate, bool movingBack, bool showMessage);
  // The key frame at or before start (KeyFrameFound); the decoder then
  // stands on the picture at start again.
  void FindKeyFrame(int64_t start);
  // The filter that draws subtitles into the pictures (empty: none); the
  // picture shown comes again (Picture) when it changes.
  void BurnSubtitles(const QString& filter);

  // A request is waiting or running.
  bool Busy() const { return FDone < FPosted; }
  // The thread the decoder works on (tests check it is not theirs).
  const QThread* WorkerThread() const;
  // The decoder itself, for tests that watch it between requests (never
  // while Busy).
  engine::TFFDecoder& DecoderForTests();

 signals:
  void Opened(const vc::TPreviewSource& source);
  void Picture(const vc::TPreviewPicture& picture);
  void KeyFrameFound(qint64 start, qint64 keyFrame);
  // An accurate seek asked with a message found nothing at its time.
  void SeekFailed();
  void BusyChanged(bool busy);

 private:
  // Queues a request; superseding ones drop what waits.
  void Post(const TPreviewRequest& request);
  void Deliver(const TPreviewResult& result);

  std::unique_ptr<QThread> FThread;
  std::shared_ptr<TPreviewDecoderWorker> FWorker;  // used on FThread
  QObject* FAnchor = nullptr;  // lives on FThread; deleted once it ended
  quint64 FNextId = 1;
  quint64 FPosted = 0;
  quint64 FDone = 0;
  quint64 FSource = 0;  // the open the shown source came from
};

}  // namespace vc
