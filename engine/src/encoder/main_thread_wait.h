#pragma once
// Waiting for a worker from a thread it may need: on the main thread the
// wait goes in short slices and serves the queued main-thread calls between
// them, so a worker blocked in a synchronised event can still finish.
#include <functional>

#include "engine/manual_reset_event.h"

namespace engine {

// Slice length of such waits, in milliseconds.
constexpr int MainThreadWaitSliceMs = 20;

// Returns once event is set.
void WaitServingMainThread(const TManualResetEvent& event);
// Returns once done() holds; done is called without any lock held.
void WaitServingMainThread(const std::function<bool()>& done);

}  // namespace engine
