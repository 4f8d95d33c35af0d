#pragma once
// One task's preview window holder. The run thread hands it pictures; the
// window is made and painted on the main thread, and the run thread waits
// for that. Once the user closed the window, no picture is shown any more.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/bitmap.h"
#include "engine/object.h"

namespace engine {

class TPreviewWindow;

class TPreviewer {
public:
  // owner: the sender of the log lines.
  explicit TPreviewer(TObject* owner);
  // Frees the window on the main thread (waiting for it when called elsewhere).
  ~TPreviewer();
  TPreviewer(const TPreviewer&) = delete;
  TPreviewer& operator=(const TPreviewer&) = delete;

  // Shows the bitmap with the picture's time as caption; the bitmap is read
  // only during the call. False once the window was closed (or could not be
  // made).
  bool ShowFrame(const TBitmap& bitmap, int frameNumber, int64_t pts);
  bool Closed() const { return FClosed; }
  // Preview video was switched off: no more pictures; on the main thread
  // the window goes at once (a picture on its way may still hold this).
  void Discard();

  // The caption for a PTS in µs: "hh:mm:ss.mmm", "N/A" when unset.
  static std::string Caption(int64_t pts);

private:
  void Display();  // main thread
  // An X error since the last look: logged, and the window given up.
  bool WindowFailed();

  TObject* FOwner;
  std::atomic<bool> FClosed{false};
  // Valid while ShowFrame waits for Display.
  const TBitmap* FBitmap = nullptr;
  int FFrameNumber = 0;
  int64_t FPts = 0;
  std::unique_ptr<TPreviewWindow> FWindow;  // main thread only
};

}  // namespace engine
