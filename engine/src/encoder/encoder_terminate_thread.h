#pragma once
// Encoder side: a thread that delivers one terminate notice to the
// application, so that the task's worker never waits for the handler. The
// encoder keeps these threads and joins them once they are done.
#include <functional>

#include "engine/encoder.h"
#include "runtime/owned_thread.h"

namespace engine {

class TCustomEncoder::TDoTerminateThread : public TOwnedThread {
public:
  using TOwnedThread::TOwnedThread;
};

}  // namespace engine
