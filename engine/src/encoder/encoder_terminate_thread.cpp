/*
 * Runs one body on a thread of its own and marks it done afterwards; destruction joins that
 * thread, or detaches it when destroyed on that very thread.
 */
#include "encoder/encoder_terminate_thread.h"

#include <utility>

namespace engine {

TCustomEncoder::TDoTerminateThread::TDoTerminateThread(std::function<void()> body)
    : FThread([this, body = std::move(body)] {
        body();
        FDone = true;
      }) {}

TCustomEncoder::TDoTerminateThread::~TDoTerminateThread() {
  if (!FThread.joinable()) return;
  // Joining its own thread would throw std::system_error, so the thread detaches instead.
  if (FThread.get_id() == std::this_thread::get_id())
    FThread.detach();
  else
    FThread.join();
}

}  // namespace engine
