#pragma once
// The pictures decoded since the last seek, in presentation order, with the
// one shown marked. Stepping back inside this run needs no decoding, and
// stepping forward after a step back replays it. Memory is bounded: the
// oldest pictures go first, but the one shown and its predecessor stay.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "util/media_ptr.h"

namespace engine {

struct THeldPicture {
  TFramePtr Frame;
  int64_t PTS = 0;  // FramePTS given to the picture, µs
  size_t Bytes = 0;
};

class TPictureHistory {
public:
  TPictureHistory() = default;
  ~TPictureHistory() { Clear(); }
  TPictureHistory(const TPictureHistory&) = delete;
  TPictureHistory& operator=(const TPictureHistory&) = delete;

  void Clear();
  bool Empty() const { return Items.empty(); }
  size_t Count() const { return Items.size(); }
  size_t Bytes() const { return FBytes; }
  size_t Limit() const { return FLimit; }
  void SetLimit(size_t bytes);

  // Index of the picture shown; meaningless when empty.
  size_t Cursor() const { return FCursor; }
  bool AtEnd() const { return Items.empty() || FCursor + 1 == Items.size(); }
  const THeldPicture* Current() const { return Items.empty() ? nullptr : &Items[FCursor]; }
  const THeldPicture& At(size_t index) const { return Items[index]; }
  void MoveTo(size_t index) { FCursor = index; }

  // Appends the picture after the last one and shows it; frees the oldest
  // pictures beyond the limit.
  void Append(TFramePtr frame, int64_t pts);
  // Forgets the pictures after the one shown.
  void DropAfterCursor();

private:
  void Trim();
  static size_t FrameBytes(const AVFrame* frame);

  std::deque<THeldPicture> Items;
  size_t FCursor = 0;
  size_t FBytes = 0;
  size_t FLimit = 0;
};

}  // namespace engine
