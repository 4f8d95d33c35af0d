#include "engine/notice.h"

#include <cstdio>
#include <mutex>

namespace engine {

namespace {

std::mutex HandlerMutex;
TNoticeHandler Handler;

void PrintToStderr(TNoticeKind, const std::string& caption, const std::string& text) {
  if (caption.empty())
    std::fprintf(stderr, "%s\n", text.c_str());
  else
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

}  // namespace

void SetNoticeHandler(TNoticeHandler handler) {
  std::lock_guard lock(HandlerMutex);
  Handler = std::move(handler);
}

void ShowNotice(TNoticeKind kind, const std::string& caption, const std::string& text) {
  TNoticeHandler handler;
  {
    std::lock_guard lock(HandlerMutex);
    handler = Handler;
  }
  // Called outside the lock: a handler may block on a GUI or set another handler.
  if (handler)
    handler(kind, caption, text);
  else
    PrintToStderr(kind, caption, text);
}

}  // namespace engine
