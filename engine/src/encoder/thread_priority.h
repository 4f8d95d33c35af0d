#pragma once
// Worker thread priorities as nice values of the calling thread.
#include "engine/encoder.h"

namespace engine {

// The nice value standing for a priority: tpIdle 19 ... tpTimeCritical -20.
int NiceValueOf(TThreadPriority priority);
// Gives the calling thread that nice value where the system permits it
// (raising a priority usually needs privileges); otherwise nothing changes.
// True when applied.
bool ApplyThreadPriority(TThreadPriority priority);

}  // namespace engine
