/*
 * Keeps bytes in a ring between a writing and a reading thread, with all state guarded by one
 * mutex. Write copies a whole block in or nothing, waiting on FSpaceAvailable or growing the
 * memory through GrownCapacity and SetCapacityLocked. Read copies out what is waiting, waiting on
 * FDataAvailable when empty. Each side wakes the other after moving its position, and Close and
 * SetEndOfInput decide what a waiting call returns once it wakes.
 */
#include "preview/circular_buffer.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {

// Zero or less gives 0; otherwise the next multiple, e.g. 1 gives 8192 and 8193 gives 16384.
int64_t RoundUpToGranule(int64_t bytes) {
  const int64_t granule = TCircularBuffer::CapacityGranule;
  if (bytes <= 0) return 0;
  return (bytes + granule - 1) / granule * granule;
}

}  // namespace

TCircularBuffer::TCircularBuffer(int64_t capacity) { SetCapacityLocked(capacity); }

TCircularBuffer::~TCircularBuffer() = default;

// Adding FCapacity keeps the difference positive when the write position has wrapped: capacity
// 8192, read at 8000 and write at 100 give 292.
int64_t TCircularBuffer::DataLocked() const {
  if (FCapacity == 0) return 0;
  return (FCapacity + FWritePos - FReadPos) % FCapacity;
}

// One byte is held back so a full buffer never has equal positions: an empty 8192-byte buffer
// reports 8191.
int64_t TCircularBuffer::FreeLocked() const {
  if (FCapacity == 0) return 0;
  return (FCapacity + FReadPos - FWritePos - 1) % FCapacity;
}

// Example: capacity 8192 with 8191 free and a 10000-byte write needs 1809 more; one step of 2048
// covers it, giving 10240, which SetCapacityLocked later rounds up to 16384.
int64_t TCircularBuffer::GrownCapacity(int64_t length) const {
  const int64_t needed = length - FreeLocked();
  int64_t capacity = FCapacity;
  int64_t added = 0;
  // Small buffers grow by fixed steps, larger ones by a quarter at a time.
  while (added <= needed) {
    // Steps are 4 up to capacity 8, 16 up to 64, then a quarter of the capacity reached so far.
    const int64_t step = capacity > 64 ? capacity / 4 : capacity >= 9 ? 16 : 4;
    capacity += step;
    added += step;
  }
  return capacity;
}

int64_t TCircularBuffer::Write(const void* data, int64_t length) {
  std::unique_lock<std::mutex> lock(FLock);
  while (!FClosed) {
    if (length <= 0) return 0;
    if (FreeLocked() >= length) {
      const auto* bytes = static_cast<const uint8_t*>(data);
      const int64_t first = std::min(length, FCapacity - FWritePos);
      std::memcpy(FData.get() + FWritePos, bytes, size_t(first));
      // Copies the part that wrapped to the front; zero bytes when the block did not reach the
      // end.
      std::memcpy(FData.get(), bytes + first, size_t(length - first));
      FWritePos = (FWritePos + length) % FCapacity;
      FTotalWritten += length;
      FDataAvailable.notify_all();
      return length;
    }
    const bool mayGrow = FGrowable && FCapacity < FMaxCapacity;
    // Only a write shorter than the capacity can ever fit by waiting for the reader; a longer one
    // grows even when growth is off or the limit is reached.
    if (!mayGrow && length < FCapacity) {
      if (!FBlockingWrite) return 0;
      FSpaceAvailable.wait(lock);
      continue;
    }
    int64_t target = GrownCapacity(length);
    // Up to the limit while the bytes could fit within it; a write larger
    // than the whole buffer grows it regardless, since waiting could never
    // make room for it.
    if (mayGrow && length < FMaxCapacity) target = std::min(target, FMaxCapacity);
    // Rounds the target up to the granule and keeps the waiting bytes; the loop then checks the
    // space again.
    SetCapacityLocked(target);
  }
  return -1;
}

int64_t TCircularBuffer::Read(void* data, int64_t length) {
  std::unique_lock<std::mutex> lock(FLock);
  while (!FClosed) {
    if (length <= 0) return 0;
    const int64_t waiting = DataLocked();
    if (waiting == 0) {
      // End of input is reported only once everything written before it has been read.
      if (FEndOfInput) return -1;
      if (!FBlockingRead) return 0;
      FDataAvailable.wait(lock);
      continue;
    }
    // Returns fewer bytes than asked when fewer are waiting, never blocking for the rest.
    const int64_t count = std::min(length, waiting);
    auto* bytes = static_cast<uint8_t*>(data);
    const int64_t first = std::min(count, FCapacity - FReadPos);
    std::memcpy(bytes, FData.get() + FReadPos, size_t(first));
    std::memcpy(bytes + first, FData.get(), size_t(count - first));
    FReadPos = (FReadPos + count) % FCapacity;
    FTotalRead += count;
    FSpaceAvailable.notify_all();
    return count;
  }
  return -1;
}

int64_t TCircularBuffer::Available() const {
  std::lock_guard<std::mutex> guard(FLock);
  return DataLocked();
}

int64_t TCircularBuffer::Free() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FreeLocked();
}

int64_t TCircularBuffer::Skip(int64_t length) {
  std::lock_guard<std::mutex> guard(FLock);
  // Moves only the read position; TotalRead is left as it was.
  const int64_t count = std::clamp<int64_t>(length, 0, DataLocked());
  if (count > 0) FReadPos = (FReadPos + count) % FCapacity;
  FSpaceAvailable.notify_all();
  return count;
}

void TCircularBuffer::Reset() {
  std::lock_guard<std::mutex> guard(FLock);
  // Capacity and the settings are kept.
  FReadPos = FWritePos = 0;
  FTotalRead = FTotalWritten = 0;
  FEndOfInput = false;
  FClosed = false;
  FSpaceAvailable.notify_all();
}

void TCircularBuffer::SetEndOfInput() {
  std::lock_guard<std::mutex> guard(FLock);
  FEndOfInput = true;
  FDataAvailable.notify_all();
}

bool TCircularBuffer::EndOfInput() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEndOfInput;
}

void TCircularBuffer::Close() {
  std::lock_guard<std::mutex> guard(FLock);
  FClosed = true;
  FDataAvailable.notify_all();
  FSpaceAvailable.notify_all();
}

bool TCircularBuffer::Closed() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FClosed;
}

void TCircularBuffer::SetCapacity(int64_t bytes) {
  std::lock_guard<std::mutex> guard(FLock);
  SetCapacityLocked(bytes);
}

void TCircularBuffer::SetCapacityLocked(int64_t bytes) {
  const int64_t capacity = RoundUpToGranule(bytes);
  if (capacity == FCapacity) return;
  if (capacity == 0) {
    FData.reset();
    FCapacity = FReadPos = FWritePos = 0;
    return;
  }
  // The waiting bytes move to the start of the new memory, oldest first, so
  // bytes that had wrapped around the old end stay behind the ones before
  // them.
  auto data = std::make_unique<uint8_t[]>(size_t(capacity));
  // When shrinking below the waiting data, the oldest bytes up to one under the new capacity are
  // kept and the newest are dropped.
  const int64_t kept = std::min(DataLocked(), capacity - 1);
  if (kept > 0) {
    const int64_t first = std::min(kept, FCapacity - FReadPos);
    std::memcpy(data.get(), FData.get() + FReadPos, size_t(first));
    std::memcpy(data.get() + first, FData.get(), size_t(kept - first));
  }
  FData = std::move(data);
  FCapacity = capacity;
  FReadPos = 0;
  FWritePos = kept;
  FSpaceAvailable.notify_all();
}

#define RING_GETTER(Name, Field)                 \
  int64_t TCircularBuffer::Name() const {        \
    std::lock_guard<std::mutex> guard(FLock);    \
    return Field;                                \
  }
RING_GETTER(Capacity, FCapacity)
RING_GETTER(ReadPos, FReadPos)
RING_GETTER(WritePos, FWritePos)
RING_GETTER(TotalRead, FTotalRead)
RING_GETTER(TotalWritten, FTotalWritten)
#undef RING_GETTER

void TCircularBuffer::SetGrowable(bool value) {
  std::lock_guard<std::mutex> guard(FLock);
  FGrowable = value;
}

void TCircularBuffer::SetMaxCapacity(int64_t bytes) {
  std::lock_guard<std::mutex> guard(FLock);
  FMaxCapacity = bytes;
}

void TCircularBuffer::SetBlockingRead(bool value) {
  std::lock_guard<std::mutex> guard(FLock);
  FBlockingRead = value;
}

void TCircularBuffer::SetBlockingWrite(bool value) {
  std::lock_guard<std::mutex> guard(FLock);
  FBlockingWrite = value;
}

}  // namespace engine
