#pragma once
// The lock of one notification kind. A task's worker takes it unless the
// task is asked to stop meanwhile: a handler of another task may hold it
// while it stops and waits for this worker, and the worker then gives the
// notification up instead of waiting for ever.
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace engine {

class TNotificationLock {
public:
  TNotificationLock() = default;
  TNotificationLock(const TNotificationLock&) = delete;
  TNotificationLock& operator=(const TNotificationLock&) = delete;

  void lock();
  void unlock();
  // False, without the lock, once stopRequested is seen set while waiting.
  bool LockUnlessStopping(const std::atomic<bool>& stopRequested);

private:
  std::mutex FMutex;
  std::condition_variable FReleased;
  bool FHeld = false;
};

// Holds a notification lock for a worker, if it got it.
class TWorkerNotificationGuard {
public:
  TWorkerNotificationGuard(TNotificationLock& lock, const std::atomic<bool>& stopRequested)
      : FLock(lock), FOwns(lock.LockUnlessStopping(stopRequested)) {}
  ~TWorkerNotificationGuard() {
    if (FOwns) FLock.unlock();
  }
  TWorkerNotificationGuard(const TWorkerNotificationGuard&) = delete;
  TWorkerNotificationGuard& operator=(const TWorkerNotificationGuard&) = delete;

  bool OwnsLock() const { return FOwns; }

private:
  TNotificationLock& FLock;
  bool FOwns;
};

}  // namespace engine
