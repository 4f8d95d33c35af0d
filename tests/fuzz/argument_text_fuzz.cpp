// libFuzzer target for SplitArgumentText: no crash, and invariants that hold
// for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "options/argument_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string Quote(const std::string& token) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : token) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out.push_back(c);
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  out.push_back('"');
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> tokens = engine::SplitArgumentText(text);

  // Each token consumes at least one byte and tokens are blank-separated.
  Check(tokens.size() <= (size + 1) / 2);
  size_t total = 0;
  for (const auto& token : tokens) total += token.size();
  Check(total <= size);

  // Without quotes the text splits at blanks and nothing else changes.
  if (text.find('"') == std::string_view::npos) {
    std::vector<std::string> plain;
    size_t pos = 0;
    while (pos < size) {
      while (pos < size && IsBlank(text[pos])) ++pos;
      if (pos == size) break;
      const size_t start = pos;
      while (pos < size && !IsBlank(text[pos])) ++pos;
      plain.emplace_back(text.substr(start, pos - start));
    }
    Check(tokens == plain);
  }

  // Quoting every token and splitting again gives the same tokens.
  std::string requoted;
  for (const auto& token : tokens) requoted += Quote(token) + " ";
  Check(engine::SplitArgumentText(requoted) == tokens);
  return 0;
}
