// The preview's byte ring buffer: capacities, the one free byte, growth that
// keeps bytes in order across the wrap, blocking and non-blocking ends,
// end of input, close, skip and reset.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

#include "preview/circular_buffer.h"

using engine::TCircularBuffer;

namespace {

// Bytes counting up from start, so order and gaps show.
std::vector<uint8_t> Sequence(size_t length, unsigned start) {
  // Bytes wrap at 256 through the uint8_t cast, so a start of 15000 % 256 continues a sequence
  // that began at 0 and reached byte 15000.
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = uint8_t(start + i);
  return bytes;
}

// Takes exactly Available() bytes in one Read and expects all of them back. An empty ring skips
// the call, because a blocking read on an empty ring would wait instead of returning.
std::vector<uint8_t> ReadAll(TCircularBuffer& ring) {
  std::vector<uint8_t> bytes(size_t(ring.Available()));
  if (!bytes.empty()) {
    EXPECT_EQ(ring.Read(bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
  }
  return bytes;
}

// Waits (with a budget) until a call that should block has returned.
template <typename T>
bool ReturnsWithin(std::future<T>& result, int milliseconds) {
  // A short budget is used to show a call is still waiting, and a long one to show it has woken
  // up.
  return result.wait_for(std::chrono::milliseconds(milliseconds)) == std::future_status::ready;
}

}  // namespace

TEST(CircularBuffer, CapacityIsRoundedUpToWholeUnitsOf8192) {
  const struct {
    int64_t Asked, Got;
  } cases[] = {{1, 8192}, {8191, 8192}, {8192, 8192}, {8193, 16384}, {100000, 106496}, {0, 0}};
  for (const auto& c : cases) {
    TCircularBuffer ring(c.Asked);
    EXPECT_EQ(ring.Capacity(), c.Got) << c.Asked;
    ring.SetCapacity(c.Asked + 8192);
    EXPECT_EQ(ring.Capacity(), c.Got + 8192) << c.Asked;
  }
  // 1048576 is 128 units, which is 1 MiB.
  EXPECT_EQ(TCircularBuffer().Capacity(), 1048576);
}

TEST(CircularBuffer, DataAndFreeSpaceFollowThePositionsWithOneByteKeptFree) {
  TCircularBuffer ring(8192);
  ring.SetGrowable(false);
  ring.SetBlockingWrite(false);
  std::vector<uint8_t> scratch(8192);
  // (write, read) steps that walk the positions round the end several times.
  const struct {
    int64_t Write, Read;
  } steps[] = {{100, 0}, {0, 100}, {8191, 0}, {0, 5000}, {4000, 0}, {0, 7191}, {8000, 3000}, {0, 5000}, {1, 1}};
  int64_t written = 0, read = 0;
  for (const auto& step : steps) {
    if (step.Write) {
      ASSERT_EQ(ring.Write(scratch.data(), step.Write), step.Write);
    }
    if (step.Read) {
      ASSERT_EQ(ring.Read(scratch.data(), step.Read), step.Read);
    }
    written += step.Write;
    read += step.Read;
    const int64_t cap = ring.Capacity();
    ASSERT_EQ(cap, 8192);
    // Adding cap before the modulo keeps the sum non-negative when the write position is behind
    // the read position after a wrap.
    EXPECT_EQ(ring.Available(), (cap + ring.WritePos() - ring.ReadPos()) % cap);
    EXPECT_EQ(ring.Free(), (cap + ring.ReadPos() - ring.WritePos() - 1) % cap);
    // One byte is never used, so equal positions can only mean empty. A full ring has its write
    // position one byte behind its read position.
    EXPECT_EQ(ring.Available() + ring.Free(), cap - 1);
    EXPECT_EQ(ring.Available(), written - read);
    EXPECT_EQ(ring.TotalWritten(), written);
    EXPECT_EQ(ring.TotalRead(), read);
  }
  // Full at capacity - 1: one more byte neither fits nor may grow the buffer.
  TCircularBuffer full(8192);
  full.SetGrowable(false);
  full.SetBlockingWrite(false);
  EXPECT_EQ(full.Write(scratch.data(), 8191), 8191);
  EXPECT_EQ(full.Free(), 0);
  // A non-growable, non-blocking ring refuses the whole write with 0 rather than waiting or
  // growing.
  EXPECT_EQ(full.Write(scratch.data(), 1), 0);
  EXPECT_EQ(full.Available(), 8191);
}

TEST(CircularBuffer, GrowingKeepsBytesInOrderAcrossTheWrap) {
  TCircularBuffer ring(8192);
  ASSERT_EQ(ring.Write(Sequence(6000, 0).data(), 6000), 6000);
  std::vector<uint8_t> first(5000);
  ASSERT_EQ(ring.Read(first.data(), 5000), 5000);
  EXPECT_EQ(first, Sequence(5000, 0));
  // These bytes wrap round the end: the write position falls behind the read one.
  ASSERT_EQ(ring.Write(Sequence(6000, 6000).data(), 6000), 6000);
  // After reading 5000 of 6000 bytes, the read position is 5000. The next 6000 bytes end at 12000
  // - 8192 = 3808, which is behind it, and 7000 bytes wait.
  ASSERT_LT(ring.WritePos(), ring.ReadPos());
  // Does not fit: the buffer grows by quarters (8192 -> 10240 -> 12800),
  // rounded up to 16384.
  ASSERT_EQ(ring.Write(Sequence(5000, 12000).data(), 5000), 5000);
  EXPECT_EQ(ring.Capacity(), 16384);
  // The first 5000 bytes were already read, so what remains starts at byte value 5000.
  EXPECT_EQ(ReadAll(ring), Sequence(12000, 5000));
  EXPECT_EQ(ring.TotalWritten(), 17000);
  EXPECT_EQ(ring.TotalRead(), 17000);
}

TEST(CircularBuffer, GrowsInStepsUpTo16MiBThenWaitsOrRefuses) {
  TCircularBuffer ring(8192);
  ring.SetBlockingWrite(false);
  // Fifteen 1 MiB chunks, plus one chunk short by a byte, fill a 16 MiB limit up to capacity minus
  // one.
  const std::vector<uint8_t> chunk = Sequence(1 << 20, 7);
  int64_t capacity = ring.Capacity();
  int growths = 0;
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(ring.Write(chunk.data(), int64_t(chunk.size())), int64_t(chunk.size())) << i;
    if (ring.Capacity() == capacity) continue;
    ++growths;
    capacity = ring.Capacity();
    EXPECT_EQ(capacity % 8192, 0);
    // Steps of a quarter: the growth overshoots what the data needs by less
    // than one step (plus the rounding).
    EXPECT_LE(capacity, (ring.Available() + 1) * 5 / 4 + 8192) << i;
  }
  // Climbing from 8192 to megabytes in quarter steps takes many growths.
  EXPECT_GT(growths, 5);
  EXPECT_LE(ring.Capacity(), TCircularBuffer::DefaultMaxCapacity);
  ASSERT_EQ(ring.Write(chunk.data(), int64_t(chunk.size()) - 1), int64_t(chunk.size()) - 1);
  EXPECT_EQ(ring.Capacity(), TCircularBuffer::DefaultMaxCapacity);
  EXPECT_EQ(ring.Free(), 0);
  // At the limit a write that could fit later is refused (non-blocking).
  EXPECT_EQ(ring.Write(chunk.data(), 1), 0);
  EXPECT_EQ(ring.Capacity(), TCircularBuffer::DefaultMaxCapacity);
  // Everything came through in order.
  std::vector<uint8_t> back(chunk.size());
  for (int i = 0; i < 15; ++i) {
    ASSERT_EQ(ring.Read(back.data(), int64_t(back.size())), int64_t(back.size()));
    ASSERT_EQ(back, chunk) << i;
  }
}

TEST(CircularBuffer, AWriteLargerThanAFixedBufferGrowsItInsteadOfWaitingForEver) {
  TCircularBuffer ring(8192);
  ring.SetGrowable(false);
  const std::vector<uint8_t> bytes = Sequence(20000, 3);
  ASSERT_EQ(ring.Write(bytes.data(), 20000), 20000);
  // A write that could never fit even in an empty fixed ring grows it to at least 20000 bytes plus
  // the free byte.
  EXPECT_GE(ring.Capacity(), 20001);
  EXPECT_EQ(ReadAll(ring), bytes);
}

TEST(CircularBuffer, BlockingReadIsWokenByAWriteByEndOfInputAndByClose) {
  enum TWake { ByWrite, ByEnd, ByClose };
  for (const TWake wake : {ByWrite, ByEnd, ByClose}) {
    TCircularBuffer ring(8192);
    std::vector<uint8_t> target(64);
    // The reader runs on its own thread. The test only resumes after ReturnsWithin confirms the
    // read is blocked.
    std::future<int64_t> read = std::async(std::launch::async, [&] { return ring.Read(target.data(), 64); });
    EXPECT_FALSE(ReturnsWithin(read, 100)) << "an empty buffer must make the reader wait";
    if (wake == ByWrite) ring.Write(Sequence(10, 40).data(), 10);
    if (wake == ByEnd) ring.SetEndOfInput();
    if (wake == ByClose) ring.Close();
    ASSERT_TRUE(ReturnsWithin(read, 10000)) << int(wake);
    // A write of 10 bytes wakes the read with those 10, even though 64 were asked for. On an empty
    // ring, end of input and close both make the read return -1.
    EXPECT_EQ(read.get(), wake == ByWrite ? 10 : -1) << int(wake);
    if (wake == ByWrite) {
      EXPECT_EQ(std::vector<uint8_t>(target.begin(), target.begin() + 10), Sequence(10, 40));
    }
  }
}

TEST(CircularBuffer, BlockingWriteIntoAFullFixedBufferIsWokenByAReadAndByClose) {
  for (const bool byClose : {false, true}) {
    TCircularBuffer ring(8192);
    ring.SetGrowable(false);
    // 8000 of the 8191 usable bytes leave 191 free, so the 1000-byte write must wait. 8000 % 256
    // continues the byte sequence.
    ASSERT_EQ(ring.Write(Sequence(8000, 0).data(), 8000), 8000);
    const std::vector<uint8_t> more = Sequence(1000, 8000 % 256);
    std::future<int64_t> write = std::async(std::launch::async, [&] { return ring.Write(more.data(), 1000); });
    EXPECT_FALSE(ReturnsWithin(write, 100)) << "a full buffer that may not grow makes the writer wait";
    std::vector<uint8_t> head(2000);
    if (byClose) {
      ring.Close();
    } else {
      // Reading 2000 bytes frees 2191, enough for the waiting 1000-byte write to finish whole.
      ASSERT_EQ(ring.Read(head.data(), 2000), 2000);
    }
    ASSERT_TRUE(ReturnsWithin(write, 10000));
    EXPECT_EQ(write.get(), byClose ? -1 : 1000);
    if (!byClose) {
      std::vector<uint8_t> expected = Sequence(8000, 0);
      expected.insert(expected.end(), more.begin(), more.end());
      // The expected bytes are the old and new bytes in order, minus the 2000 already read.
      expected.erase(expected.begin(), expected.begin() + 2000);
      EXPECT_EQ(ReadAll(ring), expected);
    }
  }
}

TEST(CircularBuffer, NonBlockingEndsReturnZeroInsteadOfWaiting) {
  TCircularBuffer ring(8192);
  ring.SetBlockingRead(false);
  ring.SetBlockingWrite(false);
  ring.SetGrowable(false);
  uint8_t byte = 0;
  // An empty ring that neither blocks nor is ended gives 0. The value -1 is kept for end of input
  // and close.
  EXPECT_EQ(ring.Read(&byte, 1), 0);
  std::vector<uint8_t> bytes(8191);
  EXPECT_EQ(ring.Write(bytes.data(), 8191), 8191);
  EXPECT_EQ(ring.Write(bytes.data(), 1), 0);
  // Nothing was half written.
  EXPECT_EQ(ring.Available(), 8191);
  EXPECT_EQ(ring.TotalWritten(), 8191);
}

TEST(CircularBuffer, EndOfInputLetsTheRestBeReadThenReportsTheEnd) {
  TCircularBuffer ring(8192);
  ring.Write(Sequence(10, 0).data(), 10);
  ring.SetEndOfInput();
  EXPECT_TRUE(ring.EndOfInput());
  std::vector<uint8_t> target(6);
  EXPECT_EQ(ring.Read(target.data(), 6), 6);
  EXPECT_EQ(ring.Read(target.data(), 6), 4);
  // Ten bytes come out as 6 then 4. Only when nothing is left does end of input give -1.
  EXPECT_EQ(ring.Read(target.data(), 6), -1);
}

TEST(CircularBuffer, SkipDropsAtMostWhatWaitsAndResetOpensAnEmptyBufferAgain) {
  TCircularBuffer ring(8192);
  ring.Write(Sequence(100, 0).data(), 100);
  EXPECT_EQ(ring.Skip(30), 30);
  EXPECT_EQ(ring.Available(), 70);
  std::vector<uint8_t> target(5);
  ASSERT_EQ(ring.Read(target.data(), 5), 5);
  EXPECT_EQ(target, Sequence(5, 30));
  // After skipping 30 and reading 5, 65 bytes remain. Skip drops only those and reports 65.
  EXPECT_EQ(ring.Skip(1000), 65);
  EXPECT_EQ(ring.Available(), 0);
  EXPECT_EQ(ring.Skip(1), 0);

  ring.Write(Sequence(10, 0).data(), 10);
  ring.SetEndOfInput();
  ring.Close();
  // Once the ring is closed, both ends give -1 even though 10 bytes are still unread.
  EXPECT_EQ(ring.Write(target.data(), 1), -1);
  EXPECT_EQ(ring.Read(target.data(), 1), -1);
  ring.Reset();
  EXPECT_FALSE(ring.Closed());
  EXPECT_FALSE(ring.EndOfInput());
  EXPECT_EQ(ring.Available(), 0);
  // Reset clears close, end of input, both positions and both totals. The next write then starts
  // at position 0.
  EXPECT_EQ(ring.ReadPos(), 0);
  EXPECT_EQ(ring.WritePos(), 0);
  EXPECT_EQ(ring.TotalRead(), 0);
  EXPECT_EQ(ring.TotalWritten(), 0);
  EXPECT_EQ(ring.Write(Sequence(3, 9).data(), 3), 3);
  EXPECT_EQ(ReadAll(ring), Sequence(3, 9));
}

TEST(CircularBuffer, SettingTheCapacityKeepsTheOldestBytesInOrder) {
  TCircularBuffer ring(16384);
  ring.Write(Sequence(15000, 0).data(), 15000);
  std::vector<uint8_t> head(10000);
  ring.Read(head.data(), 10000);
  // 5000 unread bytes (values 10000 onward) plus 8000 more make 13000 waiting, past the 16384 end.
  ring.Write(Sequence(8000, 15000 % 256).data(), 8000);  // wraps
  // Shrinking below what waits keeps what fits, oldest first.
  ring.SetCapacity(8192);
  EXPECT_EQ(ring.Capacity(), 8192);
  // Only 8191 of the 13000 waiting bytes fit in 8192 with the free byte. The oldest are kept, so
  // the newest are lost.
  EXPECT_EQ(ReadAll(ring), Sequence(8191, 10000 % 256));
  // 0 frees the memory; the next write brings it back.
  ring.SetCapacity(0);
  EXPECT_EQ(ring.Capacity(), 0);
  EXPECT_EQ(ring.Available(), 0);
  EXPECT_EQ(ring.Write(Sequence(5, 1).data(), 5), 5);
  // The write brings back one unit.
  EXPECT_EQ(ring.Capacity(), 8192);
  EXPECT_EQ(ReadAll(ring), Sequence(5, 1));
}

TEST(CircularBuffer, OneWriterAndOneReaderPassEveryByteInOrder) {
  TCircularBuffer ring(8192);
  ring.SetGrowable(false);
  // 3 MiB is not a multiple of 1500, so the writer sends 2098 whole chunks, which is 3147000
  // bytes. That total is what the final check expects.
  constexpr int64_t total = 3 << 20;
  std::thread writer([&] {
    std::vector<uint8_t> chunk(1500);
    for (int64_t sent = 0; sent < total; sent += int64_t(chunk.size())) {
      // A period of 251 divides neither the chunk sizes nor the ring size, so a byte out of place
      // or missing changes the value seen.
      for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = uint8_t((sent + int64_t(i)) % 251);
      ASSERT_EQ(ring.Write(chunk.data(), int64_t(chunk.size())), int64_t(chunk.size()));
    }
    ring.SetEndOfInput();
  });
  std::vector<uint8_t> target(1000);
  int64_t received = 0;
  bool inOrder = true;
  for (;;) {
    const int64_t count = ring.Read(target.data(), int64_t(target.size()));
    // With blocking reads, -1 comes only after end of input and once every byte has been read, so
    // the loop ends with the full count received.
    if (count < 0) break;
    for (int64_t i = 0; i < count; ++i) inOrder &= target[size_t(i)] == uint8_t((received + i) % 251);
    received += count;
  }
  writer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, (total + 1499) / 1500 * 1500);
}
