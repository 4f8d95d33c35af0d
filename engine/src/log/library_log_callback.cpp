// The media libraries' log output: fragments are joined per thread into
// whole lines, repeated lines are folded, and finished lines are queued for
// the log thread.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/main_thread.h"
#include "log/log_unit.h"

namespace engine {

namespace {

// Appends the formatted text after what the item already holds, moving it
// to (and growing) a heap buffer when the inline one is too small.
void AppendFormatted(TLogItem& item, const char* format, va_list args) {
  for (;;) {
    char* text = item.TextPtr();
    const size_t used = std::strlen(text);
    const size_t room = static_cast<size_t>(item.Capacity()) - used;
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(text + used, room, format, copy);
    va_end(copy);
    if (needed < 0) {
      text[used] = '\0';
      return;
    }
    if (static_cast<size_t>(needed) < room) return;
    const int newSize = item.HeapText ? item.HeapSize + LogTextSize : 2 * LogTextSize;
    auto grown = std::make_unique<char[]>(newSize);
    std::memcpy(grown.get(), text, used);
    item.HeapText = std::move(grown);
    item.HeapSize = newSize;
  }
}

// Tab, line feed, vertical tab, form feed, carriage return and backspace
// pass; every other control character would garble a log line.
void MaskControlCharacters(char* text) {
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
    if (*p < 8 || (*p >= 14 && *p < 32)) *p = '?';
}

bool SameLine(const TLogItem& a, const TLogItem& b) {
  return a.ThreadID == b.ThreadID && a.Context == b.Context &&
         std::strcmp(a.TextPtr(), b.TextPtr()) == 0;
}

void HandleLibraryMessage(TLogUnit* unit, void* context, int level, const char* format, va_list args) {
  std::lock_guard<std::mutex> guard(unit->CallbackLock);
  TFFLogger* logger = unit->Current;
  if (logger == nullptr || logger->Silent()) return;

  TLogItem item;
  if (!unit->PendingQueue.TakeByThread(CurrentThreadId(), item))
    StartItem(item, 0, context, nullptr, FromLibraryLevel(level));
  AppendFormatted(item, format, args);
  char* text = item.TextPtr();
  MaskControlCharacters(text);

  char* lastFeed = std::strrchr(text, '\n');
  if (lastFeed == nullptr) {
    unit->PendingQueue.Push(std::move(item));
    return;
  }
  if (lastFeed[1] != '\0') {
    TLogItem rest;
    StartItem(rest, 0, item.Context, nullptr, item.Level);
    StoreRestText(rest, std::string_view(lastFeed + 1));
    unit->PendingQueue.Push(std::move(rest));
  }
  *lastFeed = '\0';

  const bool foldRepeats = (unit->LogFlags & 1) != 0;
  TLogItem& last = unit->LastItem;
  if (foldRepeats && SameLine(item, last)) {
    ++last.RepeatCount;
    last.Time = std::chrono::system_clock::now();
    return;
  }
  if (last.RepeatCount > 0) {
    unit->Output(std::move(last));
    last.Clear();
  }
  if (foldRepeats) last = item.Clone();
  unit->Output(std::move(item));
}

}  // namespace

void LibraryLogCallback(void* context, int level, const char* format, va_list args) noexcept {
  TLogUnit* unit = LiveLogUnit();
  if (unit == nullptr || level > unit->CurrentLevel) return;
  // Called from C, on any of the libraries' threads: nothing may be thrown
  // through it. A line that cannot be stored (no memory, no log thread) is
  // dropped.
  try {
    HandleLibraryMessage(unit, context, level, format, args);
  } catch (...) {
  }
}

}  // namespace engine
