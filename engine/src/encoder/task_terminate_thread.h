#pragma once
// Task side: the thread that gives a task which never ran its terminate
// notice when the encoder is stopped. TerminatedEvent is reset before the
// thread starts (so a waiter cannot pass too early) and set when it is done.
#include <thread>

#include "encoder/ffmpeg_task.h"

namespace engine {

class TFFmpeg::TDoTerminateThread {
public:
  explicit TDoTerminateThread(TFFmpeg& task);
  ~TDoTerminateThread();  // joins
  TDoTerminateThread(const TDoTerminateThread&) = delete;
  TDoTerminateThread& operator=(const TDoTerminateThread&) = delete;

private:
  void Execute(TFFmpeg& task);

  std::thread FThread;
};

}  // namespace engine
