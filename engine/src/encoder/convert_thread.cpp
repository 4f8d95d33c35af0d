/*
 * Builds a task's worker thread, which sets the requested priority and then runs the task's
 * RunBody.
 */
#include "encoder/convert_thread.h"

#include "encoder/ffmpeg_task.h"
#include "encoder/thread_priority.h"

namespace engine {

TConvertThread::TConvertThread(TFFmpeg& task, TThreadPriority priority)
    : TOwnedThread([&task, priority] {
        ApplyThreadPriority(priority);
        task.RunBody();
      }) {}

}  // namespace engine
