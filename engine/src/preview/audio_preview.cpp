#include "preview/audio_preview.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/logger.h"
#include "pipeline/custom_ffmpeg.h"

namespace engine {

namespace {

// The player takes 1, 2, 4 or 6 channels; anything else is heard as stereo.
int PlayerChannels(int channels) {
  return channels == 1 || channels == 2 || channels == 4 || channels == 6 ? channels : 2;
}

}  // namespace

TAudioPreview::TAudioPreview(TCustomFFmpeg& task) : FTask(task), FConverter(&task) {
  // The run thread never waits for the player: audio that does not fit is
  // not heard. The queue thread reads only what it has seen waiting.
  FAudioRing.SetBlockingWrite(false);
  FAudioRing.SetBlockingRead(false);
}

TAudioPreview::~TAudioPreview() {
  FRunEnded = true;
  FWavePlayer.Close();
}

TAudioSpec TAudioPreview::PlayerSpec() const {
  std::lock_guard<std::mutex> guard(FPauseLock);
  return FPlayerSpec;
}

void TAudioPreview::ClosePlayer() {
  FWavePlayer.Close();
  FAudioRing.Reset();
}

void TAudioPreview::FeedPreviewAudio(const AVFrame* frame, const AVCodecContext* enc) {
  if (!FTask.PreviewAudio) {
    if (FWavePlayer.IsOpen()) ClosePlayer();
    return;
  }
  if (!FWavePlayer.IsOpen()) {
    FAudioRing.Reset();
    TPlayerAudioFormat format;
    format.Rate = enc->sample_rate;
    format.Channels = PlayerChannels(enc->ch_layout.nb_channels);
    format.Format = AV_SAMPLE_FMT_S16;
    FConverter.SetPlayerFormat(format);
    TAudioSpec spec;
    spec.Freq = format.Rate;
    spec.Format = AudioS16;
    spec.Channels = static_cast<uint8_t>(format.Channels);
    spec.Callback = PlayerFill;
    spec.UserData = this;
    TAudioSpec obtained;
    if (FWavePlayer.Open(spec, &obtained)) {
      std::lock_guard<std::mutex> guard(FPauseLock);
      FPlayerSpec = obtained;
    } else {
      FFLogger().Log(&FTask, llError, "WaveOpen() failed: " + FWavePlayer.LastError());
      FTask.PreviewAudio = false;
    }
    FAudioBacklogCount.store(0, std::memory_order_relaxed);
  }
  if (!FWavePlayer.IsOpen()) return;

  const uint8_t* data = nullptr;
  const int bytes = FConverter.ConvertForPlayer(frame, enc->sample_rate, data);
  if (bytes < 0) {
    FTask.PreviewAudio = false;
    ClosePlayer();
    return;
  }
  // While the player works off a backlog, new audio would only make it
  // longer; an input read at its own pace never builds one for long.
  if (FAudioBacklogCount.load(std::memory_order_relaxed) == 0 || FTask.RateEmuUsed)
    FAudioRing.Write(data, bytes);
  std::lock_guard<std::mutex> guard(FPauseLock);
  if (!FTaskPaused && FWavePlayer.Paused()) FWavePlayer.Resume();
}

void TAudioPreview::EndRun() {
  FRunEnded = true;
  FAudioRing.SetEndOfInput();
  FWavePlayer.Close();
}

void TAudioPreview::Pause() {
  std::lock_guard<std::mutex> guard(FPauseLock);
  FTaskPaused = true;
  FWavePlayer.Pause();
}

void TAudioPreview::Resume() {
  std::lock_guard<std::mutex> guard(FPauseLock);
  FTaskPaused = false;
  FWavePlayer.Resume();
}

bool TAudioPreview::NoMoreAudio() const {
  return FRunEnded || FTask.StopRequested || FTask.Finished || !FTask.PreviewAudio || FWavePlayer.Closing();
}

void TAudioPreview::PlayerFill(void* userData, uint8_t* buffer, int length) {
  static_cast<TAudioPreview*>(userData)->Fill(buffer, length);
}

// The player's queue thread.
void TAudioPreview::Fill(uint8_t* buffer, int length) {
  int filled = 0;
  while (filled < length) {
    if (NoMoreAudio()) break;
    const int64_t count = FAudioRing.Read(buffer + filled, length - filled);
    if (count < 0) break;
    if (count == 0) {
      FAudioBacklogCount.store(0, std::memory_order_relaxed);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    filled += int(count);
  }
  if (filled < length) std::memset(buffer + filled, 0, size_t(length - filled));

  // A backlog that outlives several refills is stale: drop it, so what is
  // heard catches up with what is encoded.
  const int refills = FAudioBacklogCount.load(std::memory_order_relaxed) + 1;
  if (refills > MaxBacklogRefills) {
    FAudioRing.Skip(FAudioRing.Available());
    FAudioBacklogCount.store(0, std::memory_order_relaxed);
  } else if (FAudioRing.Available() < BacklogBytes) {
    FAudioBacklogCount.store(0, std::memory_order_relaxed);
  } else {
    FAudioBacklogCount.store(refills, std::memory_order_relaxed);
  }
}

}  // namespace engine
