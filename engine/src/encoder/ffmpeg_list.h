#pragma once
// The encoder's list of tasks. A slot may be empty: freeing a task empties
// its slot, so the indexes of the other tasks stay valid; only Delete moves
// the following tasks down. Tasks are shared while an operation works on
// them, so a task freed meanwhile goes when that operation lets it go; a
// task is never destroyed with the list's lock held (destroying waits for
// its worker).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class TFFmpeg;

class TFFmpegList {
public:
  TFFmpegList() = default;
  ~TFFmpegList();
  TFFmpegList(const TFFmpegList&) = delete;
  TFFmpegList& operator=(const TFFmpegList&) = delete;

  // Appends the task and gives it its index.
  int Add(std::shared_ptr<TFFmpeg> task);
  int Count() const;
  // nullptr for an empty slot or an index out of range.
  TFFmpeg* Get(int index) const;
  std::shared_ptr<TFFmpeg> Ref(int index) const;
  // The tasks of all filled slots, in order.
  std::vector<std::shared_ptr<TFFmpeg>> Snapshot() const;
  // Frees the task in the slot (the slot stays, empty).
  void FreeSlot(int index);
  // The same, only while the slot still holds the task with that serial.
  void FreeSlotIf(int index, uint64_t taskSerial);
  // Frees the task and removes the slot.
  void Delete(int index);
  // Frees every task, in order, and empties the list.
  void Clear();

private:
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<TFFmpeg>> FItems;
};

}  // namespace engine
