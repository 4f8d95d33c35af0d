#pragma once
// Plays PCM audio on the default SDL2 audio output device. The device is
// fed from four buffers of BufferSize bytes: whenever the device has played
// one, the player's queue thread refills it through the fill callback and
// queues it again, so the callback may take its time (it runs on the queue
// thread, never on SDL's audio thread). A buffer that is not ready when the
// device needs it plays as silence.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// Fills length bytes of buffer (already set to silence); queue thread.
using TAudioFillCallback = void (*)(void* userData, uint8_t* buffer, int length);

// Sample formats: low byte bits per sample, bit 15 signed (SDL's encoding).
constexpr uint16_t AudioU8 = 0x0008;
constexpr uint16_t AudioS16 = 0x8010;

// A format request (fields left 0 take the defaults) and what was obtained.
struct TAudioSpec {
  int Freq = 0;          // samples per second; default 22050
  uint16_t Format = 0;   // default AudioS16
  uint8_t Channels = 0;  // 1, 2, 4 or 6; default 2
  uint8_t Silence = 0;   // the byte value of silence (obtained)
  // Sample frames per buffer; default: the smallest power of two not below
  // Freq / 1000 * 46 (about 46 ms).
  int Samples = 0;
  int Size = 0;  // bytes per buffer (obtained)
  TAudioFillCallback Callback = nullptr;
  void* UserData = nullptr;
};

class TWavePlayer {
public:
  static constexpr int BufferCount = 4;

  TWavePlayer();
  ~TWavePlayer();  // closes
  TWavePlayer(const TWavePlayer&) = delete;
  TWavePlayer& operator=(const TWavePlayer&) = delete;

  // Closes the current device, then opens the default one paused, with four
  // silent buffers queued. False with LastError set on failure.
  bool Open(const TAudioSpec& spec, TAudioSpec* obtained = nullptr);
  // Stops the queue thread and closes the device; a fill callback still
  // running sees Closing() and should return at once.
  void Close();
  void Pause();
  void Resume();
  bool IsOpen() const;
  bool Paused() const;
  bool Closing() const { return FClosing; }
  std::string LastError() const;
  int BufferSize() const;
  // Bytes the device has taken from the buffers since Open.
  int64_t BytesPlayed() const;

private:
  static void DeviceCallback(void* userData, uint8_t* stream, int length);
  void Play(uint8_t* stream, int length);
  void QueueThreadBody();
  void CloseLocked();

  // Open, Close, Pause and Resume one at a time (run and main thread).
  mutable std::mutex FControlLock;
  uint32_t FDevice = 0;  // 0: closed
  bool FPaused = false;
  std::string FLastError;
  std::atomic<bool> FClosing{false};
  TAudioFillCallback FCallback = nullptr;
  void* FUserData = nullptr;
  uint8_t FSilence = 0;
  int FBufferSize = 0;

  // The buffers between the queue thread and SDL's audio thread.
  mutable std::mutex FBufferLock;
  std::condition_variable FWake;  // a buffer was played, or the thread should end
  bool FWakeSignalled = false;
  bool FTerminate = false;
  std::unique_ptr<uint8_t[]> FBuffers[BufferCount];
  bool FQueued[BufferCount] = {};
  int FNextBuffer = 0;  // the next one the queue thread refills
  int FPlayBuffer = 0;  // the one the device plays
  int FPlayOffset = 0;
  int64_t FBytesPlayed = 0;
  std::thread FQueueThread;
};

}  // namespace engine
