#pragma once
// The preview window: an SDL window that stays on top, has a tool window's
// frame, takes the picture's size, moves when dragged anywhere and keeps the
// last picture to paint it again when uncovered. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "loader/ff_api.h"

namespace engine {

class TPreviewWindow {
public:
  // A hidden window centred on the screen; nullptr with error set when SDL
  // has no video (library missing, no display).
  static std::unique_ptr<TPreviewWindow> Create(int width, int height, std::string& error);
  ~TPreviewWindow();
  TPreviewWindow(const TPreviewWindow&) = delete;
  TPreviewWindow& operator=(const TPreviewWindow&) = delete;

  void SetCaption(const std::string& caption);
  // Paints the bitmap at (0, 0), fitting the window to it; shows the window
  // on the first picture. False with error set when SDL cannot draw.
  bool Draw(const TBitmap& bitmap, std::string& error);
  // The user asked to close the window (it is hidden then).
  bool CloseRequested() const { return FCloseRequested; }
  uint32_t Id() const;

  // Handles one window event addressed to a preview window.
  static void Dispatch(const SDL_WindowEvent& event);

private:
  TPreviewWindow() = default;
  void Repaint();

  SDL_Window* FWindow = nullptr;
  SDL_Renderer* FRenderer = nullptr;
  SDL_Texture* FTexture = nullptr;
  int FTextureWidth = 0;
  int FTextureHeight = 0;
  uint32_t FTextureFormat = 0;
  bool FVideoInitialised = false;
  bool FCloseRequested = false;
  std::vector<uint8_t> FWidened;  // 8-bit pictures as 32-bit rows
};

// Number of preview windows created in this process (what tests count).
int PreviewWindowsCreated();
// Ids of the preview windows now open, oldest first.
std::vector<uint32_t> OpenPreviewWindowIds();

}  // namespace engine
