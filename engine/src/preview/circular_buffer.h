#pragma once
// A byte ring buffer between one producer and one consumer on different
// threads: the run thread writes encoded audio, the player's queue thread
// reads it. Reads and writes block by default (each side can be made to
// return 0 instead); a write that does not fit grows the buffer in steps up
// to MaxCapacity, keeping the waiting bytes in order. One byte always stays
// free, so equal positions mean empty.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace engine {

class TCircularBuffer {
public:
  static constexpr int64_t DefaultCapacity = 1048576;
  static constexpr int64_t DefaultMaxCapacity = 16777216;
  // Every capacity is a multiple of this.
  static constexpr int64_t CapacityGranule = 8192;

  explicit TCircularBuffer(int64_t capacity = DefaultCapacity);
  ~TCircularBuffer();
  TCircularBuffer(const TCircularBuffer&) = delete;
  TCircularBuffer& operator=(const TCircularBuffer&) = delete;

  // All of data, or nothing: the length written; 0 when the bytes do not fit
  // and the buffer may neither grow nor wait (non-blocking); -1 once closed.
  int64_t Write(const void* data, int64_t length);
  // Up to length bytes: the count read; 0 when empty and non-blocking; -1
  // once closed, or when empty after the end of input.
  int64_t Read(void* data, int64_t length);
  // Bytes waiting to be read.
  int64_t Available() const;
  // Bytes that fit without growing.
  int64_t Free() const;
  // Drops up to length waiting bytes; the count dropped.
  int64_t Skip(int64_t length);
  // Empty again, open, end of input cleared, totals zeroed.
  void Reset();
  // No more writes will come: a reader finding the buffer empty gets -1.
  void SetEndOfInput();
  bool EndOfInput() const;
  // Wakes every waiting reader and writer; both get -1 from now on.
  void Close();
  bool Closed() const;
  // Rounded up to a multiple of CapacityGranule; 0 frees the memory. The
  // oldest waiting bytes that fit are kept, in order.
  void SetCapacity(int64_t bytes);

  int64_t Capacity() const;
  int64_t ReadPos() const;
  int64_t WritePos() const;
  int64_t TotalRead() const;
  int64_t TotalWritten() const;

  // Settings; change them while no reader or writer waits.
  void SetGrowable(bool value);
  void SetMaxCapacity(int64_t bytes);
  void SetBlockingRead(bool value);
  void SetBlockingWrite(bool value);

private:
  int64_t DataLocked() const;
  int64_t FreeLocked() const;
  void SetCapacityLocked(int64_t bytes);
  // The capacity a write of length bytes grows the buffer to.
  int64_t GrownCapacity(int64_t length) const;

  mutable std::mutex FLock;
  std::condition_variable FDataAvailable;
  std::condition_variable FSpaceAvailable;
  std::unique_ptr<uint8_t[]> FData;
  int64_t FCapacity = 0;
  int64_t FReadPos = 0;
  int64_t FWritePos = 0;
  int64_t FTotalRead = 0;
  int64_t FTotalWritten = 0;
  bool FGrowable = true;
  int64_t FMaxCapacity = DefaultMaxCapacity;
  bool FBlockingRead = true;
  bool FBlockingWrite = true;
  bool FEndOfInput = false;
  bool FClosed = false;
};

}  // namespace engine
