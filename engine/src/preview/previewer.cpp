#include "preview/previewer.h"

#include <cinttypes>
#include <cstdio>

#include "engine/logger.h"
#include "engine/main_thread.h"
#include "engine/preview_windows.h"
#include "preview/preview_window.h"
#include "preview/x11_error_guard.h"

namespace engine {

TPreviewer::TPreviewer(TObject* owner) : FOwner(owner) {}

TPreviewer::~TPreviewer() {
  if (!FWindow) return;
  if (IsMainThread()) {
    FWindow.reset();
    return;
  }
  try {
    Synchronize([this] { FWindow.reset(); });
  } catch (...) {
    // Nothing throws in there; a window that cannot be reached stays leaked
    // rather than freed off the main thread.
    (void)FWindow.release();
  }
}

void TPreviewer::Discard() {
  FClosed = true;
  if (IsMainThread()) FWindow.reset();
}

std::string TPreviewer::Caption(int64_t pts) {
  if (pts == AV_NOPTS_VALUE) return "N/A";
  // Rounded to the displayed hundredths.
  const int64_t total = pts + 5000;
  const bool negative = total < 0;
  const uint64_t magnitude = negative ? uint64_t(0) - uint64_t(total) : uint64_t(total);
  const uint64_t ms = magnitude / 1000 % 1000;
  const uint64_t seconds = magnitude / 1000000;
  char text[64];
  std::snprintf(text, sizeof text, "%s%.2" PRIu64 ":%.2" PRIu64 ":%.2" PRIu64 ".%.3" PRIu64, negative ? "-" : "",
                seconds / 3600, seconds / 60 % 60, seconds % 60, ms);
  return text;
}

bool TPreviewer::ShowFrame(const TBitmap& bitmap, int frameNumber, int64_t pts) {
  if (FClosed) return false;
  FBitmap = &bitmap;
  FFrameNumber = frameNumber;
  FPts = pts;
  try {
    Synchronize([this] { Display(); });
  } catch (const std::exception& e) {
    FFLogger().Log(FOwner, llError, std::string("Preview window: ") + e.what());
    FClosed = true;
  }
  FBitmap = nullptr;
  return !FClosed;
}

bool TPreviewer::WindowFailed() {
  int code = 0;
  if (TakePreviewX11Errors(&code) == 0) return false;
  // Destroyed by another program, or its display gone: the conversion goes
  // on without the preview.
  FFLogger().LogFmt(FOwner, llError, "Preview window: X error %d; the preview window is closed", code);
  FClosed = true;
  return true;
}

void TPreviewer::Display() {
  // A close request waiting in the queue counts before this picture.
  PumpPreviewWindows();
  if (FWindow && FWindow->CloseRequested()) FClosed = true;
  if (FWindow && WindowFailed()) return;
  if (FClosed || !FBitmap) return;
  std::string error;
  if (!FWindow) {
    FWindow = TPreviewWindow::Create(FBitmap->Width(), FBitmap->Height(), error);
    if (!FWindow) {
      FFLogger().Log(FOwner, llError, "Cannot open the preview window: " + error);
      FClosed = true;
      return;
    }
  }
  FWindow->SetCaption(Caption(FPts));
  if (!FWindow->Draw(*FBitmap, error)) {
    FFLogger().Log(FOwner, llError, "Cannot draw the preview picture: " + error);
    FClosed = true;
    return;
  }
  WindowFailed();
}

}  // namespace engine
