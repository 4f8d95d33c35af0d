#include "encoder/convert_thread.h"

#include "encoder/ffmpeg_task.h"
#include "encoder/thread_priority.h"

namespace engine {

TConvertThread::TConvertThread(TFFmpeg& task, TThreadPriority priority)
    : FThread([this, &task, priority] { Execute(task, priority); }) {}

TConvertThread::~TConvertThread() {
  if (!FThread.joinable()) return;
  if (IsCurrentThread())
    FThread.detach();
  else
    FThread.join();
}

bool TConvertThread::IsCurrentThread() const { return FThread.get_id() == std::this_thread::get_id(); }

void TConvertThread::Execute(TFFmpeg& task, TThreadPriority priority) {
  ApplyThreadPriority(priority);
  task.RunBody();
}

}  // namespace engine
