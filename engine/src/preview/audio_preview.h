#pragma once
// The audio half of a task's live preview: the run thread converts every
// frame sent to an audio encoder into the player's format and writes it into
// a ring buffer; the player's queue thread takes it from there. When the
// encoder runs far ahead of real time, a backlog that outlasts eight player
// refills is dropped and nothing more is added until the player catches up,
// so what is heard stays close to what is being encoded.
#include <atomic>
#include <mutex>

#include "loader/ff_api.h"
#include "preview/circular_buffer.h"
#include "preview/player_audio_converter.h"
#include "preview/wave_player.h"

namespace engine {

class TCustomFFmpeg;

class TAudioPreview {
public:
  // Refills in a row that may leave a backlog before it is dropped.
  static constexpr int MaxBacklogRefills = 7;
  // Fewer bytes than this waiting is no backlog.
  static constexpr int64_t BacklogBytes = 8192;

  explicit TAudioPreview(TCustomFFmpeg& task);
  ~TAudioPreview();
  TAudioPreview(const TAudioPreview&) = delete;
  TAudioPreview& operator=(const TAudioPreview&) = delete;

  // Run thread, for every frame sent to the audio encoder enc. Opens the
  // player on the first frame while the task's PreviewAudio is on, closes it
  // once that is off; any failure only switches the task's PreviewAudio off.
  void FeedPreviewAudio(const AVFrame* frame, const AVCodecContext* enc);
  // The end of the run: no more audio comes; the player closes.
  void EndRun();
  // The task was paused or resumed (any thread).
  void Pause();
  void Resume();

  TCircularBuffer& AudioRing() { return FAudioRing; }
  TWavePlayer& WavePlayer() { return FWavePlayer; }
  // The format the player was last opened with.
  TAudioSpec PlayerSpec() const;
  int AudioBacklogCount() const { return FAudioBacklogCount.load(std::memory_order_relaxed); }

  // The player's fill callback (queue thread; userData is this object):
  // the waiting audio, silence once no more will come.
  static void PlayerFill(void* userData, uint8_t* buffer, int length);

private:
  void Fill(uint8_t* buffer, int length);
  // No audio will come for the player: the task stops, ended, or the
  // preview was switched off.
  bool NoMoreAudio() const;
  void ClosePlayer();

  TCustomFFmpeg& FTask;
  TCircularBuffer FAudioRing;
  TPlayerAudioConverter FConverter;
  // Shared by the run and queue threads with no ordering to other data.
  std::atomic<int> FAudioBacklogCount{0};
  std::atomic<bool> FRunEnded{false};
  // Keeps the task's pause and the run thread's resume of a fresh player
  // from crossing.
  mutable std::mutex FPauseLock;
  bool FTaskPaused = false;
  TAudioSpec FPlayerSpec;
  // Last: closed (and its queue thread joined) before the rest goes.
  TWavePlayer FWavePlayer;
};

}  // namespace engine
