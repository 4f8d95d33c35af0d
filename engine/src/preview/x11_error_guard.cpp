#include "preview/x11_error_guard.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

#include "loader/ff_api.h"

namespace engine {

namespace {

// Xlib's error record, as its header lays it out (stable since X11R4); the
// engine only borrows the library SDL loaded, so it carries no X headers.
struct TXErrorEvent {
  int Type;
  void* Display;
  unsigned long ResourceId;
  unsigned long Serial;
  unsigned char ErrorCode;
  unsigned char RequestCode;
  unsigned char MinorCode;
};
using TXErrorHandler = int (*)(void* display, TXErrorEvent* event);
using TXSetErrorHandler = TXErrorHandler (*)(TXErrorHandler handler);

std::atomic<int> ErrorCount{0};
std::atomic<int> LastErrorCode{0};
std::atomic<bool> Guarded{false};

int CountError(void*, TXErrorEvent* event) {
  // Xlib calls this while it reads replies: no Xlib calls in here.
  LastErrorCode = event ? event->ErrorCode : 0;
  ++ErrorCount;
  return 0;
}

}  // namespace

void GuardPreviewX11Errors() {
  if (Guarded) return;
  const char* driver = ff::SDL_GetCurrentVideoDriver ? ff::SDL_GetCurrentVideoDriver() : nullptr;
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  // Only the copy SDL already loaded: the handler must sit on its connection.
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return;
  const auto setHandler = reinterpret_cast<TXSetErrorHandler>(dlsym(library, "XSetErrorHandler"));
  if (setHandler) {
    // SDL's own handler only hands over to Xlib's default, which exits.
    setHandler(CountError);
    Guarded = true;
  }
  // The handle stays open while SDL holds the library; the count drops here.
  dlclose(library);
}

int TakePreviewX11Errors(int* lastCode) {
  if (lastCode) *lastCode = LastErrorCode;
  return ErrorCount.exchange(0);
}

}  // namespace engine
