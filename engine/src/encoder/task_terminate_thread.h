#pragma once
// Task side: the thread that gives a task which never ran its terminate
// notice when the encoder is stopped. TerminatedEvent is reset before the
// thread starts (so a waiter cannot pass too early) and set when it is done.
#include "encoder/ffmpeg_task.h"
#include "runtime/owned_thread.h"

namespace engine {

class TFFmpeg::TDoTerminateThread : public TOwnedThread {
public:
  explicit TDoTerminateThread(TFFmpeg& task);
};

}  // namespace engine
