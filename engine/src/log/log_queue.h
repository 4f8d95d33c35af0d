#pragma once
// A bounded ring of log items. When full, the oldest item is dropped: a
// caller never waits for the log thread.
#include <cstdint>
#include <mutex>

#include "engine/manual_reset_event.h"
#include "log/log_item.h"

namespace engine {

class TLogQueue {
public:
  static constexpr int Capacity = 128;

  // Moves item in; drops the oldest item when the ring is full.
  void Push(TLogItem&& item);
  // Moves the oldest item out; false when empty.
  bool Pop(TLogItem& item);
  // Moves out the first item of the given thread; false when it has none.
  bool TakeByThread(uint32_t threadId, TLogItem& item);
  void Clear();
  int Count() const;

  // Set while the queue holds items.
  const TManualResetEvent& NotEmpty() const { return FNotEmpty; }

private:
  int Next(int index) const { return (index + 1) % Capacity; }

  mutable std::mutex Mutex;
  TManualResetEvent FNotEmpty;
  // One slot stays free so that head == tail means empty.
  TLogItem Slots[Capacity];
  int Head = 0;
  int Tail = 0;
};

}  // namespace engine
