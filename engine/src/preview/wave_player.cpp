#include "preview/wave_player.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "encoder/thread_priority.h"
#include "engine/main_thread.h"
#include "loader/ff_api.h"
#include "loader/sdl_state.h"

namespace engine {

namespace {

constexpr const char* NoDevicesText = "No wave audio playing devices found.";
constexpr int DefaultFreq = 22050;
constexpr int MaxSamples = 32768;  // SDL counts sample frames in 16 bits

// SDL keeps per-thread data (its error text) for every thread that calls
// it and frees it only for threads of its own: a run thread that opened a
// player leaves it behind unless it cleans up. The main thread keeps its
// data, which its windows may still use.
void ReleaseThreadData() {
  if (!IsMainThread() && ff::SDL_TLSCleanup) ff::SDL_TLSCleanup();
}

int DefaultSamples(int freq) {
  const int wanted = freq / 1000 * 46;
  int samples = 1;
  while (samples < wanted && samples < MaxSamples) samples <<= 1;
  return samples;
}

}  // namespace

TWavePlayer::TWavePlayer() = default;

TWavePlayer::~TWavePlayer() { Close(); }

bool TWavePlayer::Open(const TAudioSpec& spec, TAudioSpec* obtained) {
  std::lock_guard<std::mutex> guard(FControlLock);
  CloseLocked();
  FLastError.clear();

  std::string sdlError;
  if (!SDLLoader().InitSubSystem(SDL_INIT_AUDIO, sdlError)) {
    FLastError = NoDevicesText;
    ReleaseThreadData();
    return false;
  }
  // Some back ends cannot count their devices (-1) but still have a
  // default one; only a count of 0 means there is none.
  if (ff::SDL_GetNumAudioDevices(0) == 0) {
    SDLLoader().QuitSubSystem(SDL_INIT_AUDIO);
    FLastError = NoDevicesText;
    ReleaseThreadData();
    return false;
  }

  TAudioSpec actual = spec;
  if (actual.Freq <= 0) actual.Freq = DefaultFreq;
  if (actual.Format == 0) actual.Format = AudioS16;
  if (actual.Channels == 0) actual.Channels = 2;
  const bool validChannels =
      actual.Channels == 1 || actual.Channels == 2 || actual.Channels == 4 || actual.Channels == 6;
  const int bits = actual.Format & 0xFF;
  if (!validChannels || (actual.Format != AudioU8 && actual.Format != AudioS16)) {
    SDLLoader().QuitSubSystem(SDL_INIT_AUDIO);
    FLastError = validChannels ? "Unsupported audio sample format."
                               : std::to_string(actual.Channels) + " channels not support.";
    return false;
  }
  if (actual.Samples <= 0) actual.Samples = DefaultSamples(actual.Freq);
  actual.Samples = std::min(actual.Samples, MaxSamples);
  actual.Silence = actual.Format == AudioU8 ? 0x80 : 0;
  const int blockAlign = std::max(1, actual.Channels * bits / 8);
  actual.Size = actual.Samples * blockAlign;

  FCallback = actual.Callback;
  FUserData = actual.UserData;
  FSilence = actual.Silence;
  FBufferSize = actual.Size / blockAlign * blockAlign;

  for (auto& buffer : FBuffers) {
    buffer.reset(new (std::nothrow) uint8_t[size_t(FBufferSize)]);
    if (!buffer) {
      for (auto& allocated : FBuffers) allocated.reset();
      SDLLoader().QuitSubSystem(SDL_INIT_AUDIO);
      FLastError = "Error allocating wave buffer memory.";
      return false;
    }
    std::memset(buffer.get(), FSilence, size_t(FBufferSize));
  }

  SDL_AudioSpec want{};
  want.freq = actual.Freq;
  want.format = actual.Format;
  want.channels = actual.Channels;
  want.samples = static_cast<Uint16>(actual.Samples);
  want.callback = DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes, so the
  // buffers hold exactly the format asked for.
  const SDL_AudioDeviceID device = ff::SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    const char* text = ff::SDL_GetError();
    FLastError = text && *text ? text : "SDL_OpenAudioDevice() failed";
    for (auto& buffer : FBuffers) buffer.reset();
    SDLLoader().QuitSubSystem(SDL_INIT_AUDIO);
    ReleaseThreadData();
    return false;
  }

  {
    std::lock_guard<std::mutex> buffers(FBufferLock);
    // The four silent buffers are queued from the start.
    std::fill(std::begin(FQueued), std::end(FQueued), true);
    FNextBuffer = FPlayBuffer = FPlayOffset = 0;
    FBytesPlayed = 0;
    FWakeSignalled = false;
    FTerminate = false;
  }
  FDevice = device;
  FPaused = true;  // a device opens paused
  FQueueThread = std::thread([this] { QueueThreadBody(); });
  if (obtained) *obtained = actual;
  return true;
}

void TWavePlayer::Close() {
  std::lock_guard<std::mutex> guard(FControlLock);
  CloseLocked();
}

void TWavePlayer::CloseLocked() {
  if (FDevice == 0) return;
  FClosing = true;
  {
    std::lock_guard<std::mutex> buffers(FBufferLock);
    FTerminate = true;
  }
  FWake.notify_all();
  if (FQueueThread.joinable()) FQueueThread.join();
  // Returns once SDL's audio thread has left the device callback.
  ff::SDL_CloseAudioDevice(FDevice);
  FDevice = 0;
  SDLLoader().QuitSubSystem(SDL_INIT_AUDIO);
  ReleaseThreadData();
  for (auto& buffer : FBuffers) buffer.reset();
  FPaused = false;
  FClosing = false;
}

void TWavePlayer::Pause() {
  std::lock_guard<std::mutex> guard(FControlLock);
  if (FDevice == 0 || FPaused) return;
  ff::SDL_PauseAudioDevice(FDevice, 1);
  FPaused = true;
}

void TWavePlayer::Resume() {
  std::lock_guard<std::mutex> guard(FControlLock);
  if (FDevice == 0 || !FPaused) return;
  ff::SDL_PauseAudioDevice(FDevice, 0);
  FPaused = false;
}

bool TWavePlayer::IsOpen() const {
  std::lock_guard<std::mutex> guard(FControlLock);
  return FDevice != 0;
}

bool TWavePlayer::Paused() const {
  std::lock_guard<std::mutex> guard(FControlLock);
  return FPaused;
}

std::string TWavePlayer::LastError() const {
  std::lock_guard<std::mutex> guard(FControlLock);
  return FLastError;
}

int TWavePlayer::BufferSize() const {
  std::lock_guard<std::mutex> guard(FControlLock);
  return FBufferSize;
}

int64_t TWavePlayer::BytesPlayed() const {
  std::lock_guard<std::mutex> guard(FBufferLock);
  return FBytesPlayed;
}

void TWavePlayer::DeviceCallback(void* userData, uint8_t* stream, int length) {
  static_cast<TWavePlayer*>(userData)->Play(stream, length);
}

// SDL's audio thread: must never wait for the fill callback.
void TWavePlayer::Play(uint8_t* stream, int length) {
  bool played = false;
  {
    std::lock_guard<std::mutex> buffers(FBufferLock);
    while (length > 0) {
      if (!FQueued[FPlayBuffer]) {
        std::memset(stream, FSilence, size_t(length));
        break;
      }
      const int count = std::min(length, FBufferSize - FPlayOffset);
      std::memcpy(stream, FBuffers[FPlayBuffer].get() + FPlayOffset, size_t(count));
      stream += count;
      length -= count;
      FPlayOffset += count;
      FBytesPlayed += count;
      if (FPlayOffset == FBufferSize) {
        FQueued[FPlayBuffer] = false;
        FPlayBuffer = (FPlayBuffer + 1) % BufferCount;
        FPlayOffset = 0;
        FWakeSignalled = true;
        played = true;
      }
    }
  }
  if (played) FWake.notify_one();
}

void TWavePlayer::QueueThreadBody() {
  // Refills must keep up with the device even while the encoder is busy.
  ApplyThreadPriority(tpHighest);
  std::unique_lock<std::mutex> lock(FBufferLock);
  while (!FTerminate) {
    // In slices, like the wait for a device notice it stands for.
    if (!FWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return FWakeSignalled || FTerminate; }))
      continue;
    FWakeSignalled = false;
    while (!FTerminate && !FQueued[FNextBuffer]) {
      const int index = FNextBuffer;
      lock.unlock();
      // The device leaves this buffer alone until it is queued again.
      uint8_t* buffer = FBuffers[index].get();
      std::memset(buffer, FSilence, size_t(FBufferSize));
      if (FCallback) FCallback(FUserData, buffer, FBufferSize);
      lock.lock();
      FQueued[index] = true;
      FNextBuffer = (index + 1) % BufferCount;
    }
  }
}

}  // namespace engine
