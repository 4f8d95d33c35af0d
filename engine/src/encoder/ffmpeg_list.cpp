/*
 * Guards a vector of shared task pointers with one mutex. Each freeing path moves the pointer into
 * a local under the lock, so the task's destructor, which stops and joins its worker, runs after
 * the guard is released.
 */
#include "encoder/ffmpeg_list.h"

#include <utility>

#include "encoder/ffmpeg_task.h"

namespace engine {

TFFmpegList::~TFFmpegList() { Clear(); }

int TFFmpegList::Add(std::shared_ptr<TFFmpeg> task) {
  std::lock_guard<std::mutex> guard(FLock);
  // The index is taken under the same lock as the push, so concurrent Adds never share one.
  const int index = static_cast<int>(FItems.size());
  task->TaskIndex = index;
  FItems.push_back(std::move(task));
  return index;
}

int TFFmpegList::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return static_cast<int>(FItems.size());
}

TFFmpeg* TFFmpegList::Get(int index) const {
  std::lock_guard<std::mutex> guard(FLock);
  // Unlike Ref, the raw pointer does not share ownership of the task.
  return index >= 0 && index < static_cast<int>(FItems.size()) ? FItems[index].get() : nullptr;
}

std::shared_ptr<TFFmpeg> TFFmpegList::Ref(int index) const {
  std::lock_guard<std::mutex> guard(FLock);
  return index >= 0 && index < static_cast<int>(FItems.size()) ? FItems[index] : nullptr;
}

std::vector<std::shared_ptr<TFFmpeg>> TFFmpegList::Snapshot() const {
  std::lock_guard<std::mutex> guard(FLock);
  std::vector<std::shared_ptr<TFFmpeg>> tasks;
  for (const auto& task : FItems)
    if (task) tasks.push_back(task);
  return tasks;
}

void TFFmpegList::FreeSlot(int index) {
  std::shared_ptr<TFFmpeg> freed;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    freed = std::move(FItems[index]);
  }
}

void TFFmpegList::FreeSlotIf(int index, uint64_t taskSerial) {
  std::shared_ptr<TFFmpeg> freed;
  {
    std::lock_guard<std::mutex> guard(FLock);
    // Skips the free when the slot is empty or Delete has since shifted another task into this
    // index.
    if (index < 0 || index >= static_cast<int>(FItems.size()) || !FItems[index] ||
        FItems[index]->Serial != taskSerial)
      return;
    freed = std::move(FItems[index]);
  }
}

void TFFmpegList::Delete(int index) {
  std::shared_ptr<TFFmpeg> freed;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (index < 0 || index >= static_cast<int>(FItems.size())) return;
    freed = std::move(FItems[index]);
    FItems.erase(FItems.begin() + index);
    // Renumbers the tasks after the removed slot; deleting index 1 of four moves tasks 2 and 3 to
    // 1 and 2.
    for (size_t i = index; i < FItems.size(); ++i)
      if (FItems[i]) FItems[i]->TaskIndex = static_cast<int>(i);
  }
}

void TFFmpegList::Clear() {
  std::vector<std::shared_ptr<TFFmpeg>> freed;
  {
    std::lock_guard<std::mutex> guard(FLock);
    freed.swap(FItems);
  }
  for (auto& task : freed) task.reset();
}

}  // namespace engine
