#pragma once
// The decoding half of the preview, run on the preview's own thread: it
// owns the decoder, opens the shown source and finds the pictures asked
// for. Nothing here touches a widget.
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core/task_record.h"
#include "preview/preview_results.h"

namespace engine {
class TFFDecoder;
}

namespace vc {

class TPreviewDecoderWorker {
 public:
  TPreviewDecoderWorker();
  ~TPreviewDecoderWorker();
  TPreviewDecoderWorker(const TPreviewDecoderWorker&) = delete;
  TPreviewDecoderWorker& operator=(const TPreviewDecoderWorker&) = delete;

  // The window's thread queues; a superseding request drops those waiting.
  void Queue(const TPreviewRequest& request);
  // Everything waiting goes (the owner is closing).
  void DropWaiting();
  // The worker's thread takes the oldest request; none when dropped.
  std::optional<TPreviewRequest> Take();
  TPreviewResult Run(const TPreviewRequest& request);

  engine::TFFDecoder& Decoder() { return *FDecoder; }

 private:
  TPreviewResult OpenSource(const TPreviewRequest& request);
  void CloseSource();
  bool StepTo(TPreviewStep step);
  bool ToPreviousKeyFrame();
  // The window's seek: fast to a key frame near target, or accurate to the
  // picture at target (the first picture for a time before it).
  bool SeekTo(int64_t target, bool accurate, bool movingBack);
  int64_t KeyFrameBefore(int64_t start);
  // The source's own chain, then the subtitles burned in, for the decoder.
  void ApplyFilter();
  void BurnSubtitles(const QString& filter, TPreviewResult& result);
  // The current picture into result.
  void TakePicture(TPreviewResult& result);

  std::unique_ptr<engine::TFFDecoder> FDecoder;
  quint64 FSourceId = 0;
  int64_t FFirstPTS = UnsetTime;
  QString FSourceFilter;  // tone mapping, square pixels
  QString FSubtitles;     // the subtitles drawn in (libass works here, never on the window's thread)

  std::mutex FLock;
  std::deque<TPreviewRequest> FWaiting;
};

}  // namespace vc
