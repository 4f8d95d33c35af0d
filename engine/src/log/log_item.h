#pragma once
// One log message on its way to the log thread: a fixed-size record with an
// inline text buffer, and a heap buffer only for texts that outgrow it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/logger.h"

namespace engine {

constexpr int LogTextSize = 2048;
constexpr int LogPrefixSize = 260;
constexpr int LogPrefixMax = 255;

struct TLogItem {
  std::chrono::system_clock::time_point Time;
  int FromObject = 0;               // 1: logged by an engine object; 0: library callback
  const void* Context = nullptr;    // the logging object or the library's context
  TObject* Sender = nullptr;        // the logging object (object items only)
  std::shared_ptr<TObjectLife> SenderLife;  // whether Sender still exists
  uint32_t ThreadID = 0;
  TLogLevel Level = llInfo;
  int RepeatCount = 0;
  std::unique_ptr<char[]> HeapText;
  int HeapSize = 0;
  char Text[LogTextSize] = {};
  char Prefix[LogPrefixSize] = {};

  TLogItem() = default;
  TLogItem(TLogItem&&) = default;
  TLogItem& operator=(TLogItem&&) = default;
  TLogItem(const TLogItem&) = delete;
  TLogItem& operator=(const TLogItem&) = delete;

  // A copy with its own heap text.
  TLogItem Clone() const;
  // Back to the all-zero state, releasing any heap text.
  void Clear();

  const char* TextPtr() const { return HeapText ? HeapText.get() : Text; }
  char* TextPtr() { return HeapText ? HeapText.get() : Text; }
  int Capacity() const { return HeapText ? HeapSize : LogTextSize; }
};

// Zeroes the item and fills in origin, thread, level, time and prefix.
void StartItem(TLogItem& item, int fromObject, const void* context, TObject* sender, TLogLevel level);

// Stores an engine object's text: inline when shorter than the inline
// buffer, else in a heap buffer of the length + 1 rounded up to the next
// multiple of 16.
void StoreObjectText(TLogItem& item, std::string_view text);

// Stores the rest of a library line that follows its last line feed: inline
// when shorter than the inline buffer, else in a heap buffer sized to the
// next multiple of the inline size above the length.
void StoreRestText(TLogItem& item, std::string_view text);

}  // namespace engine
