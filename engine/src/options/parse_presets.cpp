// Preset texts: lines of key=value applied to one file after its global
// options and before its own.
#include <algorithm>
#include <cctype>
#include <strings.h>

#include "engine/logger.h"
#include "loader/ff_api.h"
#include "task/ffmpeg_opt.h"
#include "util/format.h"

namespace engine {

namespace {

std::string Trim(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  // Example: "  a b \n" gives first 2 and last 4, so the result is "a b"; text made only of blanks
  // yields an empty string.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  // The search resumes after the inserted text, so replacing "\n" with "\r\n" does not find the
  // new "\n" again and cannot loop.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

int TCustomFFmpegOpt::ParsePresets(TOptionsContext* o, const std::string& presets, const char* fileKind,
                                   const std::string& sourceName) {
  if (presets.empty()) return 0;
  // Error texts of preset files carry the file's name.
  const std::string lead = sourceName.empty() ? std::string() : sourceName + ": ";
  if (sourceName.empty())
    FFLogger().LogFmt(this, llInfo, "ParsePresets for %s:\r\n%s", fileKind,
                      ReplaceAll(ReplaceAll(presets, "\r\n", "\n"), "\n", "\r\n").c_str());

  // After trimming, CRLF and lone CR both become "\n", and the literal marker "<CRLF>" also splits
  // lines, so presets passed as a single line can still hold several entries.
  std::string text = ReplaceAll(ReplaceAll(Trim(presets), "\r\n", "\n"), "\r", "\n");
  text = ReplaceAll(text, "<CRLF>", "\n");

  size_t start = 0;
  // The bound uses <= so that the last line, which has no "\n" after it, is read; start then
  // passes the end and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;

    const size_t equals = line.find('=');
    // Split at the first '=': "b:v=1M" gives key "b:v" and value "1M"; a line without '=' has an
    // empty value and is reported as invalid syntax.
    const std::string key = equals == std::string::npos ? line : line.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
    if (key.empty() || value.empty()) {
      const std::string message = lead + Format("Invalid syntax: \"%s\"", line.c_str());
      FFLogger().Log(this, llError, message);
      if (StrictOptions) {
        ParseMessage = message;
        return AVERROR(EINVAL);
      }
    }
    ff::av_log(nullptr, AV_LOG_DEBUG, "Applying preset %s with argument %s.\n", key.c_str(), value.c_str());
    ParseMessage.clear();
    int result;
    // The four codec keys, matched regardless of case, go to the codec handlers; every other key
    // goes through DefaultOptionNew into the current file's group.
    if (strcasecmp(key.c_str(), "acodec") == 0) result = OptAudioCodec(o, key, value);
    else if (strcasecmp(key.c_str(), "vcodec") == 0) result = OptVideoCodec(o, key, value);
    else if (strcasecmp(key.c_str(), "scodec") == 0) result = OptSubtitleCodec(o, key, value);
    else if (strcasecmp(key.c_str(), "dcodec") == 0) result = OptDataCodec(o, key, value);
    else result = DefaultOptionNew(key, value);
    if (result < 0) {
      const std::string message = lead + Format("Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                                                line.c_str(), key.c_str(), value.c_str());
      FFLogger().Log(this, llError, message);
      if (StrictOptions) {
        if (ParseMessage.empty()) ParseMessage = message;
        else ParseMessage += "\r\n" + message;
        return result;
      }
    }
  }
  return 0;
}

}  // namespace engine
