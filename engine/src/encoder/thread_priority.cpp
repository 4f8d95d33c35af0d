#include "encoder/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include "engine/main_thread.h"

namespace engine {

int NiceValueOf(TThreadPriority priority) {
  switch (priority) {
    case tpIdle: return 19;
    case tpLowest: return 10;
    case tpLower: return 5;
    case tpNormal: return 0;
    case tpHigher: return -5;
    case tpHighest: return -10;
    case tpTimeCritical: return -20;
  }
  return 0;
}

bool ApplyThreadPriority(TThreadPriority priority) {
  // On Linux a thread id names one thread for setpriority: only this one
  // changes, and threads it creates later inherit the value.
  const int nice = NiceValueOf(priority);
  const id_t thread = static_cast<id_t>(CurrentThreadId());
  if (getpriority(PRIO_PROCESS, thread) == nice) return true;
  return setpriority(PRIO_PROCESS, thread, nice) == 0;
}

}  // namespace engine
