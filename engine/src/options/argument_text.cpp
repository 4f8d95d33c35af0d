#include "options/argument_text.h"

#include "engine/argument_quoting.h"

#include <cstddef>
#include <utility>

namespace engine {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitArgumentText(std::string_view text) {
  std::vector<std::string> tokens;
  const size_t length = text.size();
  size_t pos = 0;
  for (;;) {
    while (pos < length && IsBlank(text[pos])) ++pos;
    if (pos == length) break;

    std::string token;
    bool quoted = false;
    for (;;) {
      size_t backslashes = 0;
      while (pos < length && text[pos] == '\\') {
        ++backslashes;
        ++pos;
      }
      bool copy = true;
      if (pos < length && text[pos] == '"') {
        // An odd run escapes the quote; an even one leaves it acting.
        if (backslashes % 2 == 0) {
          if (quoted && pos + 1 < length && text[pos + 1] == '"')
            ++pos;  // the second quote of "" is copied below
          else
            copy = false;
          quoted = !quoted;
        }
        backslashes /= 2;
      }
      token.append(backslashes, '\\');
      if (pos == length || (!quoted && IsBlank(text[pos]))) break;
      if (copy) token.push_back(text[pos]);
      ++pos;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"\\") == std::string::npos) return argument;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there they are doubled, and the
    // quote itself is escaped.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    out.push_back(c);
    backslashes = 0;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

}  // namespace engine
