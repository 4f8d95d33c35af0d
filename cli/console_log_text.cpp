#include "console_log_text.h"

#include <cctype>

namespace {

bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool HexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Length of a leading "HH:MM:SS.mmm [xxxxxxxx] " or "...[xxxxxxxx]* ", else 0.
size_t StampLength(const std::string& line) {
  static const char pattern[] = "99:99:99.999 [";
  size_t i = 0;
  for (; pattern[i] != '\0'; ++i) {
    if (i >= line.size()) return 0;
    if (pattern[i] == '9' ? !Digit(line[i]) : line[i] != pattern[i]) return 0;
  }
  const size_t hexStart = i;
  while (i < line.size() && HexDigit(line[i])) ++i;
  if (i == hexStart || i >= line.size() || line[i] != ']') return 0;
  ++i;
  if (i < line.size() && line[i] == '*') ++i;
  if (i >= line.size() || line[i] != ' ') return 0;
  return i + 1;
}

// Length of a leading "[TClassName] " naming one of our own objects (the
// libraries' "[name @ address] " stays: it says which stream spoke), else 0.
size_t SenderLength(const std::string& text) {
  if (text.size() < 4 || text[0] != '[' || text[1] != 'T') return 0;
  size_t i = 2;
  while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
  if (i + 1 >= text.size() || text[i] != ']' || text[i + 1] != ' ') return 0;
  return i + 2;
}

}  // namespace

std::string ConsoleLogText(const std::string& line, bool keepStampAndThread) {
  std::string text = line;
  if (!keepStampAndThread) {
    text.erase(0, StampLength(text));
    text.erase(0, SenderLength(text));
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}
