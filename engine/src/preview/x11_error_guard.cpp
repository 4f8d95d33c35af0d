#include "preview/x11_error_guard.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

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
// An UnmapNotify event padded to the size of Xlib's event union.
struct TXUnmapEvent {
  int Type;
  unsigned long Serial;
  int SendEvent;
  void* Display;
  unsigned long Event;
  unsigned long Window;
  int FromConfigure;
};
union TXEvent {
  TXUnmapEvent Unmap;
  long Pad[24];
};
constexpr int UnmapNotify = 18;
using TXErrorHandler = int (*)(void* display, TXErrorEvent* event);
using TXPutBackEvent = int (*)(void* display, TXEvent* event);
using TXSetErrorHandler = TXErrorHandler (*)(TXErrorHandler handler);

std::atomic<int> ErrorCount{0};
// Resources the errors named (the window among them) and their display.
std::mutex FailedLock;
std::vector<unsigned long> FailedResources;
void* FailedDisplay = nullptr;
TXPutBackEvent PutBackEvent = nullptr;
std::atomic<int> LastErrorCode{0};
std::atomic<bool> Guarded{false};

int CountError(void*, TXErrorEvent* event) {
  // Xlib calls this while it reads replies: no Xlib calls in here.
  LastErrorCode = event ? event->ErrorCode : 0;
  if (event) {
    std::lock_guard<std::mutex> guard(FailedLock);
    FailedDisplay = event->Display;
    if (FailedResources.size() < 64) FailedResources.push_back(event->ResourceId);
  }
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
  PutBackEvent = reinterpret_cast<TXPutBackEvent>(dlsym(library, "XPutBackEvent"));
  if (setHandler) {
    // SDL's own handler only hands over to Xlib's default, which exits.
    setHandler(CountError);
    Guarded = true;
  }
  // The handle stays open while SDL holds the library; the count drops here.
  dlclose(library);
}

void ReleaseFailedPreviewWindows() {
  std::vector<unsigned long> resources;
  void* display = nullptr;
  {
    std::lock_guard<std::mutex> guard(FailedLock);
    resources.swap(FailedResources);
    display = FailedDisplay;
  }
  if (!display || !PutBackEvent) return;
  // Hiding a window waits for its UnmapNotify, which a window destroyed by
  // someone else never sends: one waits in the queue for each resource an
  // error named (those that are no window of SDL's are ignored by it).
  for (const unsigned long resource : resources) {
    TXEvent event{};
    event.Unmap.Type = UnmapNotify;
    event.Unmap.Display = display;
    event.Unmap.Event = resource;
    event.Unmap.Window = resource;
    PutBackEvent(display, &event);
  }
}

int TakePreviewX11Errors(int* lastCode) {
  if (lastCode) *lastCode = LastErrorCode;
  return ErrorCount.exchange(0);
}

}  // namespace engine
