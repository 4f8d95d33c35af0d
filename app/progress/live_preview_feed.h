#pragma once
// The pictures and sound of the conversion being encoded, for the progress
// window's preview. While off, the encoder is asked for neither, so the
// conversion pays nothing for it.
#include <QImage>
#include <QObject>
#include <QSize>
#include <memory>
#include <mutex>

namespace engine {
class TFFEncoder;
}

namespace vc {

class TLivePreviewFeed final : public QObject {
  Q_OBJECT
 public:
  static constexpr int PictureIntervalMs = 200;

  // The encoder must outlive the feed; the feed owns its preview handler.
  TLivePreviewFeed(engine::TFFEncoder& encoder, QSize pictureSize, QObject* parent = nullptr);
  ~TLivePreviewFeed() override;

  // On: preview bitmaps and preview audio asked for, also from tasks that
  // already run; off: neither.
  void SetEnabled(bool on);
  bool Enabled() const { return FEnabled; }

 signals:
  // Coalesced: at most one delivery pending, the newest picture wins.
  void Picture(const QImage& picture);

 private:
  // The engine's worker reaches the feed through this link; the destructor
  // cuts it, waiting for a handler that is using it.
  struct TLink {
    std::mutex Lock;
    TLivePreviewFeed* Feed = nullptr;
    QSize Size;
    QImage Latest;
    bool Posted = false;
  };
  void Deliver();

  engine::TFFEncoder& FEncoder;
  std::shared_ptr<TLink> FLink;
  bool FEnabled = false;
};

}  // namespace vc
