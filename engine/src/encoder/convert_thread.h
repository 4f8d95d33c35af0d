#pragma once
// The worker thread that runs one task: it takes the wanted priority, runs
// the task's run body and is joined when the task goes.
#include <atomic>
#include <cstdint>
#include <thread>

#include "engine/encoder.h"

namespace engine {

class TFFmpeg;

class TConvertThread {
public:
  // Starts at once.
  TConvertThread(TFFmpeg& task, TThreadPriority priority);
  // Joins (or, on the thread itself, lets it finish on its own).
  ~TConvertThread();
  TConvertThread(const TConvertThread&) = delete;
  TConvertThread& operator=(const TConvertThread&) = delete;

  bool IsCurrentThread() const;

private:
  void Execute(TFFmpeg& task, TThreadPriority priority);

  std::thread FThread;
};

}  // namespace engine
