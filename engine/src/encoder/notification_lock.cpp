#include "encoder/notification_lock.h"

#include <chrono>

namespace engine {

void TNotificationLock::lock() {
  std::unique_lock<std::mutex> guard(FMutex);
  FReleased.wait(guard, [this] { return !FHeld; });
  FHeld = true;
}

void TNotificationLock::unlock() {
  {
    std::lock_guard<std::mutex> guard(FMutex);
    FHeld = false;
  }
  FReleased.notify_one();
}

bool TNotificationLock::LockUnlessStopping(const std::atomic<bool>& stopRequested) {
  std::unique_lock<std::mutex> guard(FMutex);
  // The stop flag is no condition of this lock: look at it every few ms.
  while (FHeld) {
    if (stopRequested) return false;
    FReleased.wait_for(guard, std::chrono::milliseconds(10));
  }
  FHeld = true;
  return true;
}

}  // namespace engine
