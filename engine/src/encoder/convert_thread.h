#pragma once
// The worker thread that runs one task: it takes the wanted priority, runs
// the task's run body and is joined when the task goes.
#include "engine/encoder.h"
#include "runtime/owned_thread.h"

namespace engine {

class TFFmpeg;

class TConvertThread : public TOwnedThread {
public:
  // Starts at once.
  TConvertThread(TFFmpeg& task, TThreadPriority priority);
};

}  // namespace engine
