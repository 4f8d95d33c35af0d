/*
 * Builds the records that travel through the log queues. StartItem stamps origin, thread, time and
 * a name prefix, then one of the two Store functions places the text inline or in a zero-filled
 * heap buffer. Library prefixes come from the context's class record and from its parent's, when
 * it has one.
 */
#include "log/log_item.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/main_thread.h"
#include "loader/media_headers.h"

namespace engine {

TLogItem TLogItem::Clone() const {
  TLogItem copy;
  copy.Time = Time;
  copy.FromObject = FromObject;
  copy.Context = Context;
  copy.Sender = Sender;
  copy.SenderLife = SenderLife;
  copy.ThreadID = ThreadID;
  copy.Level = Level;
  copy.RepeatCount = RepeatCount;
  // Copy construction is deleted, so Clone copies the inline arrays whole and gives the copy its
  // own heap buffer of the same size.
  std::memcpy(copy.Text, Text, sizeof Text);
  std::memcpy(copy.Prefix, Prefix, sizeof Prefix);
  if (HeapText) {
    copy.HeapText = std::make_unique<char[]>(HeapSize);
    std::memcpy(copy.HeapText.get(), HeapText.get(), HeapSize);
    copy.HeapSize = HeapSize;
  }
  return copy;
}

void TLogItem::Clear() { *this = TLogItem(); }

namespace {

// "[name @ ADDRESS] " for one library context.
std::string ContextPrefix(const void* context) {
  // A library context begins with a pointer to its class record; without one there is no prefix.
  // The class's item_name callback is preferred over the plain class name.
  const AVClass* cls = *static_cast<const AVClass* const*>(context);
  if (cls == nullptr) return std::string();
  const char* name = cls->item_name ? cls->item_name(const_cast<void*>(context)) : cls->class_name;
  char text[LogPrefixSize];
  std::snprintf(text, sizeof text, "[%s @ %08" PRIXPTR "] ", name ? name : "",
                reinterpret_cast<uintptr_t>(context));
  return text;
}

std::string LibraryPrefix(const void* context) {
  std::string prefix;
  const AVClass* cls = *static_cast<const AVClass* const*>(context);
  // A nonzero offset locates a pointer to the parent context inside this one. The parent's prefix
  // comes first, so the result reads "[parent @ ADDR] [child @ ADDR] ".
  if (cls != nullptr && cls->parent_log_context_offset != 0) {
    const void* parent = *reinterpret_cast<const void* const*>(
        static_cast<const uint8_t*>(context) + cls->parent_log_context_offset);
    if (parent != nullptr && *static_cast<const AVClass* const*>(parent) != nullptr)
      prefix = ContextPrefix(parent);
  }
  return prefix + ContextPrefix(context);
}

}  // namespace

void StartItem(TLogItem& item, int fromObject, const void* context, TObject* sender, TLogLevel level) {
  item.Clear();
  item.FromObject = fromObject;
  item.Context = context;
  item.Sender = fromObject ? sender : nullptr;
  if (item.Sender != nullptr) item.SenderLife = sender->Life();
  item.ThreadID = CurrentThreadId();
  item.Level = level;
  item.Time = std::chrono::system_clock::now();
  std::string prefix;
  if (fromObject && sender != nullptr)
    prefix = sender->LogPrefix();
  else if (!fromObject && context != nullptr)
    prefix = LibraryPrefix(context);
  // Prefix holds 260 bytes, so a prefix cut to 255 still has room for its terminator.
  const size_t length = std::min<size_t>(prefix.size(), LogPrefixMax);
  std::memcpy(item.Prefix, prefix.data(), length);
  item.Prefix[length] = '\0';
}

void StoreObjectText(TLogItem& item, std::string_view text) {
  if (text.size() < static_cast<size_t>(LogTextSize)) {
    std::memcpy(item.Text, text.data(), text.size());
    item.Text[text.size()] = '\0';
    return;
  }
  // Length 2048 gives (2049 / 16) * 16 + 16 = 2064 bytes. The buffer starts zeroed, so the copied
  // text ends with a terminator without writing one.
  const int size = static_cast<int>((text.size() + 1) / 16 * 16 + 16);
  item.HeapText = std::make_unique<char[]>(size);  // zero-filled
  item.HeapSize = size;
  std::memcpy(item.HeapText.get(), text.data(), text.size());
}

void StoreRestText(TLogItem& item, std::string_view text) {
  if (text.size() < static_cast<size_t>(LogTextSize)) {
    std::memcpy(item.Text, text.data(), text.size());
    item.Text[text.size()] = '\0';
    return;
  }
  // Length 3000 gives (3000 / 2048 + 1) * 2048 = 4096 bytes, a multiple of the inline size like
  // the buffers AppendFormatted grows into.
  const int size = static_cast<int>((text.size() / LogTextSize + 1) * LogTextSize);
  item.HeapText = std::make_unique<char[]>(size);
  item.HeapSize = size;
  std::memcpy(item.HeapText.get(), text.data(), text.size());
}

}  // namespace engine
