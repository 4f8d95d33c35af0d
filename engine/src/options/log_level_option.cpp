// -loglevel / -v: optional flag words, then a level name or number.
#include <cstring>

#include "engine/logger.h"
#include "loader/ff_api.h"
#include "task/ffmpeg_opt.h"
#include "util/format.h"

namespace engine {

namespace {

struct TLevelName {
  const char* Name;
  int Level;
};
const TLevelName LevelNames[] = {{"quiet", AV_LOG_QUIET},     {"panic", AV_LOG_PANIC}, {"fatal", AV_LOG_FATAL},
                                 {"error", AV_LOG_ERROR},     {"warning", AV_LOG_WARNING},
                                 {"info", AV_LOG_INFO},       {"verbose", AV_LOG_VERBOSE},
                                 {"debug", AV_LOG_DEBUG},     {"trace", AV_LOG_TRACE}};

}  // namespace

int TCustomFFmpegOpt::LogLevelOption(const std::string& value) {
  int flags = ff::av_log_get_flags();
  const char* token = value.c_str();
  int words = 0;
  // Example: "+repeat+level+warning" clears the skip-repeated flag, sets the print-level flag and
  // leaves "+warning". Its '+' is skipped below, which gives AV_LOG_WARNING.
  for (;;) {
    const char sign = (*token == '+' || *token == '-') ? *token : 0;
    const char* word = sign ? token + 1 : token;
    // Words match by prefix, and the token moves past each one. A first word with no sign starts
    // from no flags, so "level+info" keeps only the print-level flag.
    if (std::strncmp(word, "repeat", 6) == 0) {
      if (words == 0 && !sign) flags = 0;
      // A minus before repeat sets the skip flag; a plain or plus repeat clears it.
      if (sign == '-') flags |= AV_LOG_SKIP_REPEATED;
      else flags &= ~AV_LOG_SKIP_REPEATED;
      token = word + 6;
    } else if (std::strncmp(word, "level", 5) == 0) {
      if (words == 0 && !sign) flags = 0;
      if (sign == '-') flags &= ~AV_LOG_PRINT_LEVEL;
      else flags |= AV_LOG_PRINT_LEVEL;
      token = word + 5;
    } else {
      break;
    }
    ++words;
  }

  int level = ff::av_log_get_level();
  if (*token != '\0') {
    if (*token == '+') ++token;
    else if (words == 0) flags = ff::av_log_get_flags();
    bool known = false;
    for (const TLevelName& name : LevelNames)
      if (std::strcmp(token, name.Name) == 0) {
        level = name.Level;
        known = true;
      }
    if (!known) {
      char* end = nullptr;
      const long number = std::strtol(token, &end, 10);
      // Rejects an empty remainder, such as the one "repeat+" leaves after its '+' is skipped, and
      // rejects trailing text. A bare number gets no range check here.
      if (*token == '\0' || end == nullptr || *end != '\0') {
        ParseMessage = Format("Invalid loglevel \"%s\". Possible levels are numbers or:\r\n", token);
        std::string logged = Format("Invalid loglevel \"%s\". Possible levels are numbers or:\n", token);
        for (const TLevelName& name : LevelNames) {
          ParseMessage += Format("\"%s\"\r\n", name.Name);
          logged += Format("\"%s\"\n", name.Name);
        }
        ff::av_log(nullptr, AV_LOG_ERROR, "%s", logged.c_str());
        return AVERROR(EINVAL);
      }
      level = static_cast<int>(number);
    }
  }
  // Reached only on success, so a rejected value leaves the logger's flags and level as they were.
  FFLogger().SetLogFlags(flags);
  FFLogger().SetLogLevel(FromLibraryLevel(level));
  return 0;
}

}  // namespace engine
