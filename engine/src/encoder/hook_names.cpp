#include "encoder/hook_names.h"

#include <strings.h>

#include <cstddef>

namespace engine {

namespace {

const char* const HookOptions[] = {"-AudioInputHook", "-AudioOutputHook", "-VideoInputHook",
                                   "-VideoOutputHook", "-FrameInputHook", "-FrameOutputHook"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The spelling the parser knows for a raw argument, or nullptr.
const char* HookOptionFor(const std::string& text, size_t begin, size_t end) {
  for (const char* name : HookOptions) {
    const size_t length = std::char_traits<char>::length(name);
    if (end - begin == length && strncasecmp(text.c_str() + begin, name, length) == 0) return name;
  }
  return nullptr;
}

}  // namespace

std::string NormaliseHookNames(const std::string& options) {
  std::string result = options;
  const size_t length = result.size();
  size_t pos = 0;
  while (pos < length) {
    while (pos < length && IsBlank(result[pos])) ++pos;
    if (pos == length) break;
    // One argument, with the splitter's quoting: blanks inside quotes belong
    // to it, and an argument that holds a quote is a value, never an option.
    const size_t begin = pos;
    bool quoted = false;
    bool sawQuote = false;
    size_t backslashes = 0;
    for (; pos < length && (quoted || !IsBlank(result[pos])); ++pos) {
      if (result[pos] == '"' && backslashes % 2 == 0) {
        quoted = !quoted;
        sawQuote = true;
      }
      backslashes = result[pos] == '\\' ? backslashes + 1 : 0;
    }
    if (sawQuote) continue;
    if (const char* name = HookOptionFor(result, begin, pos)) result.replace(begin, pos - begin, name);
  }
  const size_t first = result.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = result.find_last_not_of(" \t");
  return result.substr(first, last - first + 1);
}

}  // namespace engine
