#pragma once
// Encoder side: a thread that delivers one terminate notice to the
// application, so that the task's worker never waits for the handler. The
// encoder keeps these threads and joins them once they are done.
#include <atomic>
#include <functional>
#include <thread>

#include "engine/encoder.h"

namespace engine {

class TCustomEncoder::TDoTerminateThread {
public:
  // Starts at once with body.
  explicit TDoTerminateThread(std::function<void()> body);
  ~TDoTerminateThread();  // joins
  TDoTerminateThread(const TDoTerminateThread&) = delete;
  TDoTerminateThread& operator=(const TDoTerminateThread&) = delete;

  // The body has returned (joining will not block for long).
  bool Done() const { return FDone; }

private:
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

}  // namespace engine
