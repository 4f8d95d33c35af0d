// Parsing one file's argument text against the task's option table.
#include <charconv>
#include <cstring>

#include "engine/error_text.h"
#include "engine/exceptions.h"
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "options/argument_text.h"
#include "task/ffmpeg_opt.h"
#include "util/format.h"

namespace engine {

namespace {

// Numbers in argument texts use "." whatever the user's locale.
template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // std::from_chars rejects a leading '+', so it is stepped over by hand; a lone "+" then leaves
  // an empty range and is refused by the next check.
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>)
    result = std::from_chars(first, last, value, std::chars_format::general);
  else
    result = std::from_chars(first, last, value, 10);
  // The whole text must be consumed and the value must fit: "12px" stops at 'p', "0x10" reads only
  // the "0" in base 10, and a number too large for T reports result_out_of_range, so all three
  // return false.
  return result.ec == std::errc() && result.ptr == last;
}

// Joins messages with CRLF so that several handler failures in one parse show as separate lines in
// ParseMessage.
void AppendMessage(std::string& message, const std::string& text) {
  if (message.empty()) message = text;
  else message += "\r\n" + text;
}

}  // namespace

const TOptionDef* TCustomFFmpegOpt::FindOption(const std::string& name) const {
  // Everything after the first ':' is a stream specifier, so "c:v" and "c:a:0" both look up the
  // definition named "c"; a name without ':' is compared whole.
  const std::string base = name.substr(0, name.find(':'));
  // Linear scan in table order, where the first definition with that name wins; nullptr sends
  // callers on to library options or the "no" prefix.
  for (const TOptionDef& def : OptionDefs)
    if (base == def.Name) return &def;
  return nullptr;
}

void TCustomFFmpegOpt::CheckPerFileRule() const {
  // Checks the option table itself on every parse and throws instead of returning a code, since no
  // user text can cause this failure.
  for (const TOptionDef& def : OptionDefs)
    if ((def.Flags & ofPerFile) && !(def.Flags & (ofInput | ofOutput)))
      throw EAssertionFailed(Format("Option %s is per-file but neither input nor output", def.Name));
}

int TCustomFFmpegOpt::ApplyLogLevelFirst(const std::vector<std::string>& tokens) {
  // locate returns the index of the token "-<wanted>" or -1; when it passes an option that takes
  // an argument it skips that argument, so a value that begins with '-' is not read as an option
  // name.
  auto locate = [&](const char* wanted) -> int {
    for (size_t i = 0; i < tokens.size(); ++i) {
      const std::string& token = tokens[i];
      if (token.size() < 2 || token[0] != '-') continue;
      const std::string name = token.substr(1);
      if (name == wanted) return static_cast<int>(i);
      const TOptionDef* def = FindOption(name);
      if (def && (def->Flags & ofHasArg)) ++i;
    }
    return -1;
  };
  // -loglevel is preferred over -v; with neither, or with the option as the last token and no
  // value after it, nothing is changed and 0 is returned.
  int at = locate("loglevel");
  if (at < 0) at = locate("v");
  if (at >= 0 && static_cast<size_t>(at) + 1 < tokens.size()) return LogLevelOption(tokens[at + 1]);
  return 0;
}

int TCustomFFmpegOpt::ParseOptions(TOptionsContext* o, const std::string& text, uint32_t fileFlags,
                                   const std::string& fileName, const char* fileKind,
                                   const std::string& presets) {
  const std::vector<std::string> tokens = SplitArgumentText(text);
  // The file's own -v comes first, so that it quiets this line too.
  ApplyLogLevelFirst(tokens);
  if (!text.empty()) FFLogger().LogFmt(this, llInfo, "ParseOptions for %s: %s", fileKind, text.c_str());
  CheckPerFileRule();
  ParseMessage.clear();

  // ParseArguments only sorts tokens into the global and current groups, and nothing is stored
  // until the groups are applied below. This fixes the order: global options, then presets, then
  // the file's own options, each able to override the one before.
  int result = ParseArguments(o, tokens, StrictOptions);
  if (result >= 0 && !Opts.GlobalGroup.Options.empty())
    // Global handlers that forward to per-file options (TimeStart, target)
    // need the file's context too.
    result = ParseOptionGroup(o, Opts.GlobalGroup, "global", 0, std::string());
  if (result >= 0) result = ParsePresets(o, presets, fileKind);
  // The current group is applied with the file's direction flags, so an input-only option on an
  // output file is rejected in ParseOptionGroup; the global group above passes 0 and skips that
  // check.
  if (result >= 0 && !Opts.CurrentGroup.Options.empty())
    result = ParseOptionGroup(o, Opts.CurrentGroup, fileKind, fileFlags, fileName);

  if (result < 0) {
    const std::string text2 = ErrorText(result);
    FFLogger().Log(this, llFatal, text2);
    // In strict mode the caller gets the negative code, and LastErrorText holds the collected
    // ParseMessage lines followed by the text for the code; in lenient mode the failure is only
    // logged.
    if (StrictOptions) {
      LastErrorText = ParseMessage.empty() ? text2 : ParseMessage + "\r\n" + text2;
      return result;
    }
  }
  // Lenient parsing reports success even when a step above returned a negative code.
  return StrictOptions ? result : 0;
}

int TCustomFFmpegOpt::ParseArguments(TOptionsContext* o, const std::vector<std::string>& tokens, bool strict) {
  ff::av_log(nullptr, AV_LOG_DEBUG, "Parsing the options.\n");
  TOptionGroup& global = Opts.GlobalGroup;
  TOptionGroup& current = Opts.CurrentGroup;
  (void)o;

  // Each pass consumes one token, or two when the option takes an argument or is accepted as a
  // library option; the body advances i for the second token.
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    ff::av_log(nullptr, AV_LOG_DEBUG, "Reading option \"%s\" ... ", token.c_str());
    // A token shorter than two characters or not starting with '-' cannot name an option, e.g. "-"
    // alone or a stray value such as "libx264".
    if (token.size() < 2 || token[0] != '-') {
      if (strict) {
        if (token.empty()) {
          ParseMessage = "Failed to parse options";
          ff::av_log(nullptr, AV_LOG_ERROR, "Failed to parse options\n");
        } else {
          ParseMessage = "Failed to parse options on \"" + token + "\"";
          ff::av_log(nullptr, AV_LOG_ERROR, "Failed to parse options on \"%s\"\n", token.c_str());
        }
        return AVERROR(EINVAL);
      }
      if (token.empty())
        ff::av_log(nullptr, AV_LOG_WARNING, "Invalid option found while parsing options, ignore\n");
      else
        ff::av_log(nullptr, AV_LOG_WARNING, "Invalid option \"%s\" found while parsing options, ignore\n",
                   token.c_str());
      continue;
    }

    const std::string name = token.substr(1);
    const bool hasNext = i + 1 < tokens.size();
    // Table options store "1" when they take no argument, so flags read as set; others take the
    // next token, e.g. "-c:v libx264" stores key "c:v" with value "libx264".
    if (const TOptionDef* def = FindOption(name)) {
      std::string arg = "1";
      if (def->Flags & ofHasArg) {
        if (!hasNext) {
          ff::av_log(nullptr, AV_LOG_ERROR, "Missing argument for option \"%s\".\n", name.c_str());
          return AVERROR(EINVAL);
        }
        arg = tokens[++i];
      }
      (def->IsGlobal() ? global : current).Options.push_back({def, name, arg});
      ff::av_log(nullptr, AV_LOG_DEBUG, "matched as option \"%s\" (%s) with argument \"%s\".\n", def->Name,
                 def->Help, arg.c_str());
      continue;
    }

    // Names missing from the table are offered to the library's option routing with the next token
    // as value. Only AVERROR_OPTION_NOT_FOUND falls through to the "no" prefix test, and any other
    // failure counts as a bad value.
    if (hasNext) {
      const int result = Opts.DefaultOption(name, tokens[i + 1], ParseMessage);
      if (result >= 0) {
        ff::av_log(nullptr, AV_LOG_DEBUG, "matched as AVOption \"%s\" with argument \"%s\".\n", name.c_str(),
                   tokens[i + 1].c_str());
        ++i;
        continue;
      }
      if (result != AVERROR_OPTION_NOT_FOUND) {
        ff::av_log(nullptr, AV_LOG_ERROR, "Error parsing option \"%s\" with argument \"%s\".\n", name.c_str(),
                   tokens[i + 1].c_str());
        if (strict) return result;
        ++i;  // lenient: drop the option and its argument
        continue;
      }
    }

    // A "no" prefix negates a boolean table option, e.g. "-noaudio" stores key "audio" with "0".
    // This is reached only when the library did not know the name or when no token followed.
    if (name.rfind("no", 0) == 0) {
      const TOptionDef* def = FindOption(name.substr(2));
      if (def && (def->Flags & ofBool)) {
        (def->IsGlobal() ? global : current).Options.push_back({def, name.substr(2), "0"});
        ff::av_log(nullptr, AV_LOG_DEBUG, "matched as option \"%s\" (%s) with argument 0.\n", def->Name,
                   def->Help);
        continue;
      }
    }

    // In lenient mode an unknown option is dropped alone, and the token after it is read as an
    // option on the next pass.
    ff::av_log(nullptr, AV_LOG_ERROR, "Unrecognized option \"%s\".\n", name.c_str());
    if (strict) return AVERROR_OPTION_NOT_FOUND;
  }

  // Reached only when the loop runs to its end; the early error returns above skip FinishGroup.
  Opts.FinishGroup();
  ff::av_log(nullptr, AV_LOG_DEBUG, "Finished parsing the options.\n");
  return 0;
}

int TCustomFFmpegOpt::ParseOptionGroup(TOptionsContext* o, TOptionGroup& group, const char* groupName,
                                       uint32_t fileFlags, const std::string& fileName) {
  ff::av_log(nullptr, AV_LOG_DEBUG, "Parsing a group of options: %s.\n", groupName);
  for (const TParsedOption& option : group.Options) {
    int result;
    // fileFlags 0 means no direction check; otherwise each option's flags must contain one of the
    // file's bits, e.g. ofOutput for an output file.
    if (fileFlags && !(option.Def->Flags & fileFlags)) {
      ff::av_log(nullptr, AV_LOG_ERROR,
                 "Option %s (%s) cannot be applied to %s %s -- you are trying to apply an input option to "
                 "an output file or vice versa. Move this option before the file it belongs to.\n",
                 option.Key.c_str(), option.Def->Help, groupName, fileName.c_str());
      result = AVERROR(EINVAL);
    } else {
      ff::av_log(nullptr, AV_LOG_DEBUG, "Applying option %s (%s) with argument %s.\n", option.Key.c_str(),
                 option.Def->Help, option.Value.c_str());
      result = WriteOption(o, *option.Def, option.Key, option.Value);
    }
    // Only negative codes are subject to StrictOptions; exceptions thrown by WriteOption for
    // malformed numbers are not caught here.
    if (result < 0 && StrictOptions) return result;  // lenient: go on with the rest
  }
  ff::av_log(nullptr, AV_LOG_DEBUG, "Successfully parsed a group of options.\n");
  // Also returned in lenient mode after failed options, so the result does not show that something
  // was skipped.
  return 0;
}

int TCustomFFmpegOpt::WriteOption(TOptionsContext* o, const TOptionDef& def, const std::string& key,
                                  const std::string& value) {
  // Offset and specifier options store into the per-file context, so o is required; other options
  // write through a pointer to a task variable.
  const bool inContext = (def.Flags & (ofOffset | ofSpec)) != 0;
  if (inContext && o == nullptr)
    throw EAssertionFailed(Format("Option %s needs an options context", def.Name));

  TSpecifierOpt* spec = nullptr;
  // Each specifier option appends a new element to its list, so "-c:v x -c:a y" keeps both values.
  // The text after the first ':' of the key becomes the element's Specifier, e.g. "v" for "c:v",
  // and a key without ':' leaves it unset.
  if (def.Flags & ofSpec) {
    TSpecList* list = nullptr;
    if (auto field = std::get_if<TSpecList TOptionsContext::*>(&def.Field)) list = &(o->**field);
    if (list == nullptr) throw EAssertionFailed(Format("Option %s has no list to store into", def.Name));
    TSpecifierOpt& added = list->emplace_back();
    const size_t colon = key.find(':');
    if (colon != std::string::npos) added.Specifier = key.substr(colon + 1);
    spec = &added;
  }

  // The storage slot: a spec element, a context field or a task variable.
  auto slot = [&]<typename T>(T TSpecifierOpt::*specMember) -> T* {
    if (spec) return &(spec->*specMember);
    if (inContext) {
      if (auto field = std::get_if<T TOptionsContext::*>(&def.Field)) return &(o->**field);
    } else if (auto variable = std::get_if<T*>(&def.Variable)) {
      return *variable;
    }
    throw EAssertionFailed(Format("Option %s stores into a target of another kind", def.Name));
  };

  // The flag tests run in this order, so a definition with several type bits is stored as the
  // first that matches; ofBool shares the integer path and keeps its "0" or "1" as an int.
  if (def.Flags & ofString) {
    *slot(&TSpecifierOpt::Str) = value;
  } else if (def.Flags & (ofBool | ofInt)) {
    int number = 0;
    if (!ParseNumber(value, number))
      throw FFmpegException(Format("Expected integer for \"%s\" but found \"%s\"", key.c_str(), value.c_str()));
    *slot(&TSpecifierOpt::I) = number;
  } else if (def.Flags & ofInt64) {
    int64_t number = 0;
    if (!ParseNumber(value, number))
      throw FFmpegException(Format("Expected int64 for \"%s\" but found \"%s\"", key.c_str(), value.c_str()));
    *slot(&TSpecifierOpt::I64) = number;
  } else if (def.Flags & ofTime) {
    int64_t us = 0;
    // The third argument asks av_parse_time for a duration rather than a date, stored in
    // microseconds: "1:30" gives 90000000 and "2.5" gives 2500000.
    if (ff::av_parse_time(&us, value.c_str(), 1) < 0)
      throw FFmpegException(Format("Invalid %s specification for \"%s\": \"%s\"", "duration", key.c_str(),
                                   value.c_str()));
    *slot(&TSpecifierOpt::I64) = us;
  } else if (def.Flags & ofFloat) {
    float number = 0;
    if (!ParseNumber(value, number))
      throw FFmpegException(Format("Expected float for \"%s\" but found \"%s\"", key.c_str(), value.c_str()));
    *slot(&TSpecifierOpt::F) = number;
  } else if (def.Flags & ofDouble) {
    double number = 0;
    if (!ParseNumber(value, number))
      throw FFmpegException(Format("Expected double for \"%s\" but found \"%s\"", key.c_str(), value.c_str()));
    *slot(&TSpecifierOpt::D) = number;
  } else if (def.Handler) {
    // Cleared so that a failing handler's own detail is the only text before the summary appended
    // below.
    ParseMessage.clear();
    const int result = (this->*def.Handler)(o, key, value);
    if (result < 0) {
      const std::string text = Format("Failed to set value \"%s\" for option \"%s\": %s", value.c_str(),
                                      key.c_str(), ErrorText(result).c_str());
      AppendMessage(ParseMessage, text);
      ff::av_log(nullptr, AV_LOG_ERROR, "%s\n", text.c_str());
      return result;
    }
  }
  // A definition with none of the type bits and no handler is accepted without storing anything.
  return 0;
}

// Applies one option by name outside token parsing, as OptTarget does; the result 1 or 0 tells
// whether the option consumes an argument.
int TCustomFFmpegOpt::ParseOption(TOptionsContext* o, const std::string& name, const std::string& value) {
  const TOptionDef* def = FindOption(name);
  std::string key = name;
  std::string arg = value;
  // "noX" is rewritten to X with "0" only when X is boolean, and a boolean given directly is
  // forced to "1" whatever value was passed.
  if (def == nullptr && name.rfind("no", 0) == 0) {
    const TOptionDef* positive = FindOption(name.substr(2));
    if (positive && (positive->Flags & ofBool)) {
      def = positive;
      key = name.substr(2);
      arg = "0";
    }
  } else if (def && (def->Flags & ofBool)) {
    arg = "1";
  }
  if (def == nullptr) {
    ParseMessage = Format("Unrecognized option \"%s\"", name.c_str());
    ff::av_log(nullptr, AV_LOG_ERROR, "%s\n", ParseMessage.c_str());
    return AVERROR(EINVAL);
  }
  // The emptiness check uses the caller's value, so an argument-taking option called with "" is
  // refused before WriteOption.
  if ((def->Flags & ofHasArg) && value.empty()) {
    ParseMessage = Format("Missing argument for option \"%s\"", name.c_str());
    ff::av_log(nullptr, AV_LOG_ERROR, "%s\n", ParseMessage.c_str());
    return AVERROR(EINVAL);
  }
  const int result = WriteOption(o, *def, key, arg);
  if (result < 0) return result;
  return (def->Flags & ofHasArg) ? 1 : 0;
}

int TCustomFFmpegOpt::DefaultOptionNew(const std::string& name, const std::string& value) {
  // Run the routing into empty working dictionaries so that what it adds can
  // be told apart, then hand that to the current file's group.
  TDictionary savedCodec = std::move(Opts.CodecOpts);
  TDictionary savedFormat = std::move(Opts.FormatOpts);
  const int result = Opts.DefaultOption(name, value, ParseMessage);
  // Entries produced by the routing are copied into the current file's group dictionaries.
  for (const AVDictionaryEntry* e = Opts.CodecOpts.Next(nullptr); e; e = Opts.CodecOpts.Next(e))
    Opts.CurrentGroup.CodecOpts.Set(e->key, e->value);
  for (const AVDictionaryEntry* e = Opts.FormatOpts.Next(nullptr); e; e = Opts.FormatOpts.Next(e))
    Opts.CurrentGroup.FormatOpts.Set(e->key, e->value);
  // Move-assigning the saved dictionaries back drops whatever the routing put into the working
  // ones, so they end as they were before the call.
  Opts.CodecOpts = std::move(savedCodec);
  Opts.FormatOpts = std::move(savedFormat);
  return result;
}

}  // namespace engine
