/*
 * printf-style text into a std::string; Format packs its arguments for FormatV, which formats at
 * most twice.
 */
#include "util/format.h"

#include <cstdio>

namespace engine {

std::string FormatV(const char* format, va_list args) {
  char small[256];
  va_list copy;
  // Formatting consumes a va_list, so the copy leaves args intact for the second pass when 256
  // bytes are too few.
  va_copy(copy, args);
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return std::string();
  if (static_cast<size_t>(length) < sizeof small) return std::string(small, length);
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatV(format, args);
  va_end(args);
  return text;
}

}  // namespace engine
