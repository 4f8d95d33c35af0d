/*
 * Runs the task's terminate step on its own thread; the guard sets TerminatedEvent even if
 * TerminateStep throws.
 */
#include "encoder/task_terminate_thread.h"

namespace engine {

TFFmpeg::TDoTerminateThread::TDoTerminateThread(TFFmpeg& task)
    : TOwnedThread([&task] {
        struct TSetOnExit {
          TManualResetEvent& Event;
          ~TSetOnExit() { Event.SetEvent(); }
        } done{task.TerminatedEvent};
        task.TerminateStep();
      }) {}

}  // namespace engine
