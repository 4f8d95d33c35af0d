/*
 * Keeps a mutex-guarded ring of 128 slots, at most 127 of them in use. Each push sets NotEmpty,
 * and a pop or take that empties the ring resets it. TakeByThread pulls one thread's unfinished
 * line out of the middle.
 */
#include "log/log_queue.h"

namespace engine {

void TLogQueue::Push(TLogItem&& item) {
  std::lock_guard<std::mutex> guard(Mutex);
  const int slot = Tail;
  Tail = Next(Tail);
  // Advancing Tail onto Head means the ring was full, so the oldest item is cleared and dropped.
  if (Tail == Head) {
    Slots[Head].Clear();
    Head = Next(Head);
  }
  Slots[slot] = std::move(item);
  FNotEmpty.SetEvent();
}

bool TLogQueue::Pop(TLogItem& item) {
  std::lock_guard<std::mutex> guard(Mutex);
  if (Head == Tail) return false;
  item = std::move(Slots[Head]);
  Slots[Head].Clear();
  Head = Next(Head);
  if (Head == Tail) FNotEmpty.ResetEvent();
  return true;
}

bool TLogQueue::TakeByThread(uint32_t threadId, TLogItem& item) {
  std::lock_guard<std::mutex> guard(Mutex);
  for (int i = Head; i != Tail; i = Next(i)) {
    if (Slots[i].ThreadID != threadId) continue;
    item = std::move(Slots[i]);
    // Close the gap: later items move down one slot.
    for (int j = i, k = Next(i); k != Tail; j = k, k = Next(k)) Slots[j] = std::move(Slots[k]);
    // Tail steps back one slot with wraparound: 0 becomes (0 + 127) % 128 = 127.
    Tail = (Tail + Capacity - 1) % Capacity;
    Slots[Tail].Clear();
    if (Head == Tail) FNotEmpty.ResetEvent();
    return true;
  }
  return false;
}

void TLogQueue::Clear() {
  std::lock_guard<std::mutex> guard(Mutex);
  for (TLogItem& slot : Slots) slot.Clear();
  Head = Tail = 0;
  FNotEmpty.SetEvent();
}

int TLogQueue::Count() const {
  std::lock_guard<std::mutex> guard(Mutex);
  // Head 120 and Tail 5 give (5 - 120 + 128) % 128 = 13 items.
  return (Tail - Head + Capacity) % Capacity;
}

}  // namespace engine
