#include "task/io_interrupt.h"

#include "engine/logger.h"
#include "task/ffmpeg_opt.h"

namespace engine {

namespace {

// 1 when more than timeoutMs passed since the last I/O start.
int TimedOut(TCustomFFmpegOpt* task, int64_t lastTime, int timeoutMs, const char* timeoutText,
             const char* canceledText) {
  if (lastTime == NoTime || timeoutMs <= 0) return 0;
  if (ff::av_gettime_relative() - lastTime <= static_cast<int64_t>(timeoutMs) * 1000) return 0;
  FFLogger().Log(task, llInfo, lastTime == 0 ? canceledText : timeoutText);
  return 1;
}

int64_t BytesWritten(const TCustomFFmpegOpt* task) {
  int64_t total = 0;
  for (const auto& file : task->OutputFiles)
    if (file && file->Ctx && file->Ctx->pb) total += file->Ctx->pb->bytes_written;
  return total;
}

// After a stop: 1 once the current write has moved no byte for the grace
// period. Slow encoding between writes is no stall: each write starts its
// own grace. An output found stalled stays cut while it moves nothing, so
// the writes that follow (flush, trailer) end at once.
int StalledAfterStop(TCustomFFmpegOpt* task) {
  TOutputStallWatch& watch = task->OutputStall;
  const int64_t bytes = BytesWritten(task);
  const int64_t now = ff::av_gettime_relative();
  if (bytes != watch.Bytes) {
    watch.Bytes = bytes;
    watch.Since = now;
    watch.Broken = false;
    return 0;
  }
  if (watch.Broken) return 1;
  const int64_t lastWrite = task->LastWriteTime;
  const int64_t since = lastWrite != NoTime && lastWrite > watch.Since ? lastWrite : watch.Since;
  if (now - since <= static_cast<int64_t>(OutputStopGraceMs) * 1000) return 0;
  watch.Broken = true;
  FFLogger().Log(task, llInfo, "reading/writing broken");
  return 1;
}

// The libraries call these from C: nothing may be thrown through them.
int InputInterrupt(void* opaque) noexcept {
  auto* task = static_cast<TCustomFFmpegOpt*>(opaque);
  try {
    if (task->StopRequested) {
      FFLogger().Log(task, llInfo, "reading/writing broken");
      return 1;
    }
    return TimedOut(task, task->LastReadTime, task->ReadTimeout, "connecting/reading timeout",
                    "connecting/reading canceled");
  } catch (...) {
    // The check itself failed (no memory for the log line): a stop or a
    // time-out may be due, and cutting the I/O is the answer that cannot hang.
    return 1;
  }
}

int OutputInterrupt(void* opaque) noexcept {
  auto* task = static_cast<TCustomFFmpegOpt*>(opaque);
  try {
    if (task->StopRequested && StalledAfterStop(task)) return 1;
    return TimedOut(task, task->LastWriteTime, task->WriteTimeout, "connecting/writing timeout",
                    "connecting/writing canceled");
  } catch (...) {
    return 1;
  }
}

}  // namespace

AVIOInterruptCB InputInterruptCallback(TCustomFFmpegOpt* task) { return {InputInterrupt, task}; }
AVIOInterruptCB OutputInterruptCallback(TCustomFFmpegOpt* task) { return {OutputInterrupt, task}; }

}  // namespace engine
