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

int InputInterrupt(void* opaque) {
  auto* task = static_cast<TCustomFFmpegOpt*>(opaque);
  if (task->StopRequested) {
    FFLogger().Log(task, llInfo, "reading/writing broken");
    return 1;
  }
  return TimedOut(task, task->LastReadTime, task->ReadTimeout, "connecting/reading timeout",
                  "connecting/reading canceled");
}

int OutputInterrupt(void* opaque) {
  auto* task = static_cast<TCustomFFmpegOpt*>(opaque);
  return TimedOut(task, task->LastWriteTime, task->WriteTimeout, "connecting/writing timeout",
                  "connecting/writing canceled");
}

}  // namespace

AVIOInterruptCB InputInterruptCallback(TCustomFFmpegOpt* task) { return {InputInterrupt, task}; }
AVIOInterruptCB OutputInterruptCallback(TCustomFFmpegOpt* task) { return {OutputInterrupt, task}; }

}  // namespace engine
