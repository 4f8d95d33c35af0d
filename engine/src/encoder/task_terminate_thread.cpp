#include "encoder/task_terminate_thread.h"

namespace engine {

TFFmpeg::TDoTerminateThread::TDoTerminateThread(TFFmpeg& task) : FThread([this, &task] { Execute(task); }) {}

TFFmpeg::TDoTerminateThread::~TDoTerminateThread() {
  if (!FThread.joinable()) return;
  if (FThread.get_id() == std::this_thread::get_id())
    FThread.detach();
  else
    FThread.join();
}

void TFFmpeg::TDoTerminateThread::Execute(TFFmpeg& task) {
  struct TSetOnExit {
    TManualResetEvent& Event;
    ~TSetOnExit() { Event.SetEvent(); }
  } done{task.TerminatedEvent};
  task.TerminateStep();
}

}  // namespace engine
