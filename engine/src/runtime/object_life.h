#pragma once
// Whether an object still exists, for whoever holds on to a pointer to it
// across threads (the log thread hands a line's sender to OnLog later).
// Holding the lock keeps the object from ending its life meanwhile; the
// lock is recursive so that a handler may free the very object it was given.
#include <mutex>

#include "engine/object.h"

namespace engine {

class TObjectLife {
public:
  std::recursive_mutex Lock;
  bool Alive = true;  // guarded by Lock
};

}  // namespace engine
