/*
 * Frees the subtitles and hardware frames reference an input stream still holds.
 */
#include "task/task_records.h"

namespace engine {

TInputStream::~TInputStream() {
  if (PrevSubGot) ff::avsubtitle_free(&PrevSub);
  for (AVSubtitle& sub : SubQueue) ff::avsubtitle_free(&sub);
  ff::av_buffer_unref(&HwFramesCtx);
}

}  // namespace engine
