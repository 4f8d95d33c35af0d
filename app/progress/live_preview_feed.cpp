#include "progress/live_preview_feed.h"

#include <QMetaObject>

#include "engine/bitmap.h"
#include "engine/encoder.h"

namespace vc {

namespace {

// The engine's 32-bit bitmap (bytes B, G, R, A per pixel) is a QImage RGB32
// on a little-endian machine; the other depths are not asked for.
QImage SmallCopy(const engine::TBitmap& bitmap, QSize size) {
  if (bitmap.Empty() || bitmap.PixelFormat() != engine::pf32bit) return QImage();
  const QImage over(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.BytesPerLine(), QImage::Format_RGB32);
  // Scaled here, on the worker, into a copy: the bitmap is reused after the
  // handler returns, and the window only paints a small picture.
  return over.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation);
}

}  // namespace

TLivePreviewFeed::TLivePreviewFeed(engine::TFFEncoder& encoder, QSize pictureSize, QObject* parent)
    : QObject(parent), FEncoder(encoder), FLink(std::make_shared<TLink>()) {
  FLink->Feed = this;
  FLink->Size = pictureSize;
  FEncoder.SetOnPreviewBitmap([link = FLink](engine::TObject*, const engine::TPreviewInfo& info) {
    if (!info.Bitmap) return;
    QImage picture = SmallCopy(*info.Bitmap, link->Size);
    std::lock_guard<std::mutex> lock(link->Lock);
    if (!link->Feed || picture.isNull()) return;
    link->Latest = std::move(picture);
    if (link->Posted) return;
    link->Posted = true;
    QMetaObject::invokeMethod(link->Feed, &TLivePreviewFeed::Deliver, Qt::QueuedConnection);
  });
  SetEnabled(false);
}

TLivePreviewFeed::~TLivePreviewFeed() {
  SetEnabled(false);
  FEncoder.SetOnPreviewBitmap(nullptr);
  std::lock_guard<std::mutex> lock(FLink->Lock);
  FLink->Feed = nullptr;
}

void TLivePreviewFeed::SetEnabled(bool on) {
  FEnabled = on;
  // Five pictures a second are plenty for a small view, at half the cost
  // of the engine's default ten.
  if (on) FEncoder.SetPreviewInterval(PictureIntervalMs);
  FEncoder.SetPreviewBitmap(on);
  FEncoder.SetPreviewAudio(on);
}

void TLivePreviewFeed::Deliver() {
  QImage picture;
  {
    std::lock_guard<std::mutex> lock(FLink->Lock);
    FLink->Posted = false;
    picture = std::move(FLink->Latest);
    FLink->Latest = QImage();
  }
  if (FEnabled && !picture.isNull()) emit Picture(picture);
}

}  // namespace vc
