#include "preview/preview_window.h"

#include <algorithm>
#include <atomic>

#include "engine/loader.h"
#include "engine/main_thread.h"
#include "engine/preview_windows.h"
#include "loader/sdl_state.h"
#include "preview/preview_library.h"
#include "preview/x11_error_guard.h"

namespace engine {

namespace {

// Main thread only, like the windows themselves.
std::vector<TPreviewWindow*>& OpenWindows() {
  static std::vector<TPreviewWindow*> windows;
  return windows;
}

std::atomic<int> WindowsCreated{0};

SDL_HitTestResult DragAnywhere(SDL_Window*, const SDL_Point*, void*) { return SDL_HITTEST_DRAGGABLE; }

std::string SdlError() {
  const char* text = ff::SDL_GetError ? ff::SDL_GetError() : nullptr;
  return text && *text ? text : "unknown SDL error";
}

// The SDL layout matching each bitmap depth; 8-bit pictures are widened
// first (SDL has no 3-3-2 layout with blue in the high bits).
uint32_t TextureFormatFor(TPixelFormat format) {
  switch (format) {
    case pf15bit: return SDL_PIXELFORMAT_RGB555;
    case pf16bit: return SDL_PIXELFORMAT_RGB565;
    case pf24bit: return SDL_PIXELFORMAT_BGR24;
    case pf8bit:
    case pf32bit: break;
  }
  // The alpha byte of a bitmap is no transparency: ignore it.
  return SDL_PIXELFORMAT_RGB888;
}

}  // namespace

std::unique_ptr<TPreviewWindow> TPreviewWindow::Create(int width, int height, std::string& error) {
  // Loaded on demand: a program that never previews never needs it.
  if (!LoadPreviewLibrary()) {
    error = FFLoader().LoadErrorText();
    return nullptr;
  }
  // The program keeps its own Ctrl-C handling, runs on when the last preview
  // closes, and lets the screen saver work.
  ff::SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ff::SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
  ff::SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  std::unique_ptr<TPreviewWindow> window(new TPreviewWindow());
  // Through the loader: the audio preview starts its part of SDL on the run
  // thread.
  if (!SDLLoader().InitSubSystem(SDL_INIT_VIDEO, error)) return nullptr;
  window->FVideoInitialised = true;
  GuardPreviewX11Errors();
  // Errors of a window given up before are no fault of this one.
  TakePreviewX11Errors();
  window->FWindow = ff::SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(width, 1),
                                         std::max(height, 1),
                                         SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY);
  if (!window->FWindow) {
    error = SdlError();
    return nullptr;
  }
  // Not every driver can (dummy, some Wayland compositors); moving by the
  // frame still works then.
  ff::SDL_SetWindowHitTest(window->FWindow, DragAnywhere, nullptr);
  OpenWindows().push_back(window.get());
  ++WindowsCreated;
  return window;
}

TPreviewWindow::~TPreviewWindow() {
  auto& windows = OpenWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  if (FTexture) ff::SDL_DestroyTexture(FTexture);
  if (FRenderer) ff::SDL_DestroyRenderer(FRenderer);
  ReleaseFailedPreviewWindows();
  if (FWindow) ff::SDL_DestroyWindow(FWindow);
  if (FVideoInitialised) SDLLoader().QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t TPreviewWindow::Id() const { return ff::SDL_GetWindowID(FWindow); }

void TPreviewWindow::SetCaption(const std::string& caption) { ff::SDL_SetWindowTitle(FWindow, caption.c_str()); }

bool TPreviewWindow::Draw(const TBitmap& bitmap, std::string& error) {
  if (bitmap.Empty()) return true;
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  if (!FRenderer) {
    // A few pictures a second need no GPU; the software renderer works on
    // every driver, a virtual display included.
    FRenderer = ff::SDL_CreateRenderer(FWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!FRenderer) {
      error = SdlError();
      return false;
    }
  }
  const uint32_t format = TextureFormatFor(bitmap.PixelFormat());
  if (!FTexture || FTextureWidth != width || FTextureHeight != height || FTextureFormat != format) {
    if (FTexture) ff::SDL_DestroyTexture(FTexture);
    FTexture = ff::SDL_CreateTexture(FRenderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!FTexture) {
      error = SdlError();
      return false;
    }
    FTextureWidth = width;
    FTextureHeight = height;
    FTextureFormat = format;
    int windowWidth = 0, windowHeight = 0;
    ff::SDL_GetWindowSize(FWindow, &windowWidth, &windowHeight);
    if (windowWidth != width || windowHeight != height) ff::SDL_SetWindowSize(FWindow, width, height);
  }

  const void* pixels = bitmap.Bits();
  int pitch = bitmap.BytesPerLine();
  if (bitmap.PixelFormat() == pf8bit) {
    FWidened.resize(size_t(width) * 4 * height);
    for (int y = 0; y < height; ++y) {
      const uint8_t* in = bitmap.ScanLine(y);
      uint8_t* out = FWidened.data() + size_t(y) * width * 4;
      for (int x = 0; x < width; ++x, out += 4) {
        const uint8_t v = in[x];
        // Blue 7-6, green 5-3, red 2-0, each stretched to 8 bits.
        out[0] = uint8_t(((v >> 6) & 3) * 255 / 3);
        out[1] = uint8_t(((v >> 3) & 7) * 255 / 7);
        out[2] = uint8_t((v & 7) * 255 / 7);
        out[3] = 255;
      }
    }
    pixels = FWidened.data();
    pitch = width * 4;
  }
  if (ff::SDL_UpdateTexture(FTexture, nullptr, pixels, pitch) != 0) {
    error = SdlError();
    return false;
  }
  Repaint();
  if (!FCloseRequested) ff::SDL_ShowWindow(FWindow);
  return true;
}

void TPreviewWindow::Repaint() {
  if (!FRenderer || !FTexture) return;
  ff::SDL_RenderClear(FRenderer);
  ff::SDL_RenderCopy(FRenderer, FTexture, nullptr, nullptr);
  ff::SDL_RenderPresent(FRenderer);
}

void TPreviewWindow::Dispatch(const SDL_WindowEvent& event) {
  for (TPreviewWindow* window : OpenWindows()) {
    if (window->Id() != event.windowID) continue;
    switch (event.event) {
      case SDL_WINDOWEVENT_CLOSE:
        window->FCloseRequested = true;
        ff::SDL_HideWindow(window->FWindow);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        window->Repaint();
        break;
      default:
        break;
    }
    return;
  }
}

int PreviewWindowsCreated() { return WindowsCreated; }

std::vector<uint32_t> OpenPreviewWindowIds() {
  std::vector<uint32_t> ids;
  for (const TPreviewWindow* window : OpenWindows()) ids.push_back(window->Id());
  return ids;
}

void PumpPreviewWindows() {
  if (!IsMainThread() || OpenWindows().empty() || !ff::SDL_PollEvent) return;
  // The preview windows are the only SDL windows of the process: what is not
  // theirs (keys, mouse moves) has no reader and is dropped.
  SDL_Event event;
  while (ff::SDL_PollEvent(&event))
    if (event.type == SDL_WINDOWEVENT) TPreviewWindow::Dispatch(event.window);
}

}  // namespace engine
