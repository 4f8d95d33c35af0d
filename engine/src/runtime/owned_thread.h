#pragma once
// A thread that runs one body and belongs to an object that joins it when
// it goes. When that object goes on the thread itself (a task freed from
// within its own run or notice), the thread is let go and ends on its own.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace engine {

class TOwnedThread {
public:
  // Starts at once with body.
  explicit TOwnedThread(std::function<void()> body);
  // Joins, unless called on the thread itself.
  ~TOwnedThread();
  TOwnedThread(const TOwnedThread&) = delete;
  TOwnedThread& operator=(const TOwnedThread&) = delete;

  // The body has returned (joining will not block for long).
  bool Done() const { return FDone->load(); }
  bool IsCurrentThread() const { return FThread.get_id() == std::this_thread::get_id(); }

private:
  // Shared with the thread, which may outlive this object when let go.
  std::shared_ptr<std::atomic<bool>> FDone;
  std::thread FThread;
};

}  // namespace engine
