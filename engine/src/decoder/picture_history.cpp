#include "decoder/picture_history.h"

namespace engine {

void TPictureHistory::Clear() {
  // Without the library the frames cannot be released; keeping them is the
  // lesser evil at process end.
  if (!ff::av_frame_free)
    for (THeldPicture& item : Items) (void)item.Frame.release();
  Items.clear();
  FCursor = 0;
  FBytes = 0;
}

void TPictureHistory::SetLimit(size_t bytes) {
  FLimit = bytes;
  Trim();
}

size_t TPictureHistory::FrameBytes(const AVFrame* frame) {
  size_t bytes = 0;
  for (const AVBufferRef* buffer : frame->buf)
    if (buffer) bytes += buffer->size;
  for (int i = 0; i < frame->nb_extended_buf; ++i)
    if (frame->extended_buf[i]) bytes += frame->extended_buf[i]->size;
  return bytes;
}

void TPictureHistory::Append(TFramePtr frame, int64_t pts) {
  THeldPicture item;
  item.Bytes = FrameBytes(frame.get());
  item.Frame = std::move(frame);
  item.PTS = pts;
  FBytes += item.Bytes;
  Items.push_back(std::move(item));
  FCursor = Items.size() - 1;
  Trim();
}

void TPictureHistory::DropAfterCursor() {
  while (!Items.empty() && Items.size() > FCursor + 1) {
    FBytes -= Items.back().Bytes;
    Items.pop_back();
  }
}

void TPictureHistory::Trim() {
  // The picture shown and the one before it are what stepping needs at
  // least; everything older may go.
  while (FBytes > FLimit && FCursor >= 2) {
    FBytes -= Items.front().Bytes;
    Items.pop_front();
    --FCursor;
  }
}

}  // namespace engine
