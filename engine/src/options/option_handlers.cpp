// Handler rows of the option table: forwarding aliases, options that set
// library options for the file, and options with effects of their own.
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "engine/exceptions.h"
#include "engine/error_text.h"
#include "engine/logger.h"
#include "hw/hw_device.h"
#include "loader/ff_api.h"
#include "options/option_helpers.h"
#include "task/ffmpeg_opt.h"
#include "task/io_interrupt.h"
#include "util/format.h"

namespace engine {

namespace {

// ":v" from "b:v"; empty for "b".
std::string SpecifierOf(const std::string& opt) {
  // The specifier keeps its colon, so callers can append it straight to a new name, as in "q" +
  // ":a".
  const size_t colon = opt.find(':');
  return colon == std::string::npos ? std::string() : opt.substr(colon);
}

}  // namespace

// Returns 0, so parsing continues past the option with only a warning.
int TCustomFFmpegOpt::OptNotSupportedIgnore(TOptionsContext*, const std::string& opt, const std::string&) {
  FFLogger().LogFmt(this, llWarning, "options \"%s\" not supported, ignore", opt.c_str());
  return 0;
}

int TCustomFFmpegOpt::OptNotSupported(TOptionsContext*, const std::string& opt, const std::string&) {
  ParseMessage = Format("options \"%s\" not supported", opt.c_str());
  FFLogger().Log(this, llError, ParseMessage);
  return AVERROR(EINVAL);
}

// Logged as a warning, yet the EINVAL still fails the option.
int TCustomFFmpegOpt::OptRemoved(TOptionsContext*, const std::string& opt, const std::string&) {
  FFLogger().LogFmt(this, llWarning,
                    "Option \"%s\" was removed. If you are looking for an option to preserve the quality (which "
                    "is not what -%s was for), use -qscale 0 or an equivalent quality factor option.",
                    opt.c_str(), opt.c_str());
  return AVERROR(EINVAL);
}

int TCustomFFmpegOpt::OptLogLevel(TOptionsContext*, const std::string&, const std::string& arg) {
  return LogLevelOption(arg);
}

int TCustomFFmpegOpt::OptMaxAlloc(TOptionsContext*, const std::string&, const std::string& arg) {
  char* end = nullptr;
  errno = 0;
  // strtoull would accept a leading minus and wrap it to a large value, so arg[0] == '-' is
  // refused. errno catches values beyond unsigned long long, and end must reach the terminator.
  const unsigned long long size = std::strtoull(arg.c_str(), &end, 10);
  if (arg.empty() || arg[0] == '-' || errno != 0 || *end != '\0') {
    FFLogger().LogFmt(this, llFatal, "Invalid max_alloc \"%s\".", arg.c_str());
    return AVERROR(EINVAL);
  }
  ff::av_max_alloc(static_cast<size_t>(size));
  return 0;
}

int TCustomFFmpegOpt::OptCpuFlags(TOptionsContext*, const std::string&, const std::string& arg) {
  // Starts from the flags already in force, so the text can add to or remove from them rather than
  // list them all. Only a parse that succeeds forces the result.
  unsigned flags = static_cast<unsigned>(ff::av_get_cpu_flags());
  const int result = ff::av_parse_cpu_caps(&flags, arg.c_str());
  if (result < 0) {
    FFLogger().LogFmt(this, llFatal, "Failed to parse cpu flags \"%s\": %s", arg.c_str(),
                      ErrorText(result).c_str());
    return result;
  }
  ff::av_force_cpu_flags(static_cast<int>(flags));
  return 0;
}

// Each alias below rewrites its name to the general option with a stream specifier: -vcodec
// libx264 is parsed as -codec:v libx264.
int TCustomFFmpegOpt::OptVideoCodec(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "codec:v", arg);
}
int TCustomFFmpegOpt::OptAudioCodec(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "codec:a", arg);
}
int TCustomFFmpegOpt::OptSubtitleCodec(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "codec:s", arg);
}
int TCustomFFmpegOpt::OptDataCodec(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "codec:d", arg);
}
int TCustomFFmpegOpt::OptVideoFrames(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "frames:v", arg);
}
int TCustomFFmpegOpt::OptAudioFrames(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "frames:a", arg);
}
int TCustomFFmpegOpt::OptDataFrames(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "frames:d", arg);
}
int TCustomFFmpegOpt::OptVideoFilters(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "filter:v", arg);
}
int TCustomFFmpegOpt::OptAudioFilters(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "filter:a", arg);
}
int TCustomFFmpegOpt::OptAudioQScale(TOptionsContext* o, const std::string&, const std::string& arg) {
  return ParseOption(o, "q:a", arg);
}

// vtag, atag, stag, absf, vbsf: the first letter becomes the specifier.
int TCustomFFmpegOpt::OptOldToNew(TOptionsContext* o, const std::string& opt, const std::string& arg) {
  // "vtag" gives base "vtag" and the new name "tag:v"; "absf" gives "bsf:a". Any specifier written
  // on the old name is dropped when the base is cut at the colon.
  const std::string base = opt.substr(0, opt.find(':'));
  return ParseOption(o, base.substr(1) + ":" + base.substr(0, 1), arg);
}

int TCustomFFmpegOpt::OptRecordingTimestamp(TOptionsContext* o, const std::string& opt, const std::string& arg) {
  int64_t us = 0;
  // The text is read as a date, not a duration (last argument 0). A bad date throws rather than
  // returning a code.
  if (ff::av_parse_time(&us, arg.c_str(), 0) < 0)
    throw FFmpegException(Format("Invalid %s specification for \"%s\": \"%s\"", "date", opt.c_str(), arg.c_str()));
  // The microseconds are cut to whole seconds before local-time formatting, so any fraction is
  // lost.
  const std::time_t seconds = static_cast<std::time_t>(us / 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char when[64];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  const int result = ParseOption(o, "metadata", std::string("creation_time=") + when + " " + TimeZoneText());
  // The warning is logged even when the metadata option failed. A positive result is reported as
  // 0.
  FFLogger().LogFmt(this, llWarning, "%s is deprecated, set the \"creation_time\" metadata tag instead.",
                    opt.c_str());
  return result < 0 ? result : 0;
}

int TCustomFFmpegOpt::OptProgress(TOptionsContext*, const std::string&, const std::string& arg) {
  // The argument "-" is turned into the library's pipe: URL.
  const std::string url = arg == "-" ? "pipe:" : arg;
  // A second -progress closes the first output before opening its own, so at most one progress
  // output is open.
  if (ProgressAvio) ff::avio_closep(&ProgressAvio);
  const AVIOInterruptCB callback = OutputInterruptCallback(this);
  LastWriteTime = ff::av_gettime_relative();
  const int result = ff::avio_open2(&ProgressAvio, url.c_str(), AVIO_FLAG_WRITE, &callback, nullptr);
  if (result < 0) {
    ParseMessage = Format("Failed to open progress URL \"%s\": %s", url.c_str(), ErrorText(result).c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return result;
  }
  return 0;
}

int TCustomFFmpegOpt::OptVsync(TOptionsContext*, const std::string& opt, const std::string& arg) {
  struct TName {
    const char* Name;
    int Method;
  };
  // Names match case-insensitively, so "VFR" gives 2. Numbers from -1 to 2, and 255, are taken as
  // written. Anything else, such as "3", falls through to the report below.
  static const TName names[] = {{"cfr", 1}, {"vfr", 2}, {"passthrough", 0}, {"drop", 255}};
  for (const TName& name : names)
    if (strcasecmp(arg.c_str(), name.Name) == 0) {
      VideoSyncMethod = name.Method;
      return 0;
    }
  char* end = nullptr;
  const long number = std::strtol(arg.c_str(), &end, 10);
  if (!arg.empty() && *end == '\0' && ((number >= -1 && number <= 2) || number == 255)) {
    VideoSyncMethod = static_cast<int>(number);
    return 0;
  }
  // Reported, not fatal: the task goes on with its current method.
  FFLogger().LogFmt(this, llError, "The value for \"%s\" was \"%s\" which is invalid", opt.c_str(), arg.c_str());
  return 0;
}

int TCustomFFmpegOpt::OptQScale(TOptionsContext* o, const std::string& opt, const std::string& arg) {
  const std::string spec = SpecifierOf(opt);
  // "qscale:a" becomes "q:a"; a bare "qscale" becomes "q:v" after a warning.
  if (!spec.empty()) return ParseOption(o, "q" + spec, arg);
  FFLogger().Log(this, llWarning, "Please use -q:a or -q:v, -qscale is ambiguous");
  return ParseOption(o, "q:v", arg);
}

int TCustomFFmpegOpt::OptProfile(TOptionsContext* o, const std::string& opt, const std::string& arg) {
  std::string name = opt;
  if (SpecifierOf(opt).empty()) {
    FFLogger().Log(this, llWarning, "Please use -profile:a or -profile:v, -profile is ambiguous");
    name = "profile:v";
  }
  // Stored directly in the group's codec dictionary under the name as written, specifier included,
  // without going through ParseOption. Both o and its Group must be non-null.
  o->Group->CodecOpts.Set(name, arg);
  return 0;
}

int TCustomFFmpegOpt::OptBitrate(TOptionsContext* o, const std::string& opt, const std::string& arg) {
  std::string name = opt;
  // Only the exact names "ab" and "b" are rewritten. Names such as "b:v" or "ab:1" pass into the
  // codec dictionary unchanged.
  if (opt == "ab") {
    name = "b:a";
  } else if (opt == "b") {
    FFLogger().Log(this, llWarning, "Please use -b:a or -b:v, -b is ambiguous");
    name = "b:v";
  }
  o->Group->CodecOpts.Set(name, arg);
  return 0;
}

int TCustomFFmpegOpt::OptFilterComplex(TOptionsContext*, const std::string&, const std::string& arg) {
  // Bound to streams when the next output is opened.
  auto graph = std::make_unique<TFilterGraph>();
  // The index is the count before the push, so graphs are numbered 0, 1, 2 in the order given.
  graph->Index = static_cast<int>(FilterGraphs.size());
  graph->GraphDesc = arg;
  FilterGraphs.push_back(std::move(graph));
  return 0;
}

int TCustomFFmpegOpt::OptFilterComplexScript(TOptionsContext*, const std::string&, const std::string& arg) {
  // Binary mode keeps the script's bytes as they are. The whole text becomes one graph
  // description, as if it had been passed to -filter_complex.
  std::ifstream in(arg, std::ios::binary);
  if (!in) {
    ParseMessage = Format("Cannot read filter graph script \"%s\"", arg.c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(ENOENT);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return OptFilterComplex(nullptr, "filter_complex", text.str());
}

int TCustomFFmpegOpt::OptAttach(TOptionsContext* o, const std::string&, const std::string& arg) {
  // Files accumulate in the options context; each -attach adds one.
  o->AttachmentFiles.push_back(arg);
  return 0;
}

int TCustomFFmpegOpt::OptTimecode(TOptionsContext* o, const std::string&, const std::string& arg) {
  // Sets the global metadata entry timecode=<arg>. Only if that succeeds is gop_timecode also
  // given to the codec options, with the same text.
  const int result = ParseOption(o, "metadata:g", "timecode=" + arg);
  if (result >= 0) o->Group->CodecOpts.Set("gop_timecode", arg);
  return result < 0 ? result : 0;
}

int TCustomFFmpegOpt::OptVstats(TOptionsContext*, const std::string&, const std::string&) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The argument is ignored. At 14:05:09 local time the name is vstats_140509.log.
  VstatsFileName = Format("vstats_%.2d%.2d%.2d.log", local.tm_hour, local.tm_min, local.tm_sec);
  return 0;
}

int TCustomFFmpegOpt::OptVstatsFile(TOptionsContext*, const std::string&, const std::string& arg) {
  VstatsFileName = arg;
  return 0;
}

int TCustomFFmpegOpt::OptStreamId(TOptionsContext*, const std::string& opt, const std::string& arg) {
  const size_t colon = arg.find(':');
  char* end = nullptr;
  // strtol must read the index text up to exactly the first colon, and the index must lie in
  // 0..19999. "1x:5" fails because end stops at 'x'.
  const long index = colon == std::string::npos ? -1 : std::strtol(arg.c_str(), &end, 10);
  if (colon == std::string::npos || end != arg.c_str() + colon || index < 0 || index >= 20000) {
    ParseMessage = Format("Invalid value '%s' for option '%s', required syntax is 'index:value'", arg.c_str(),
                          opt.c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(EINVAL);
  }
  const long value = std::strtol(arg.c_str() + colon + 1, &end, 10);
  // The value must be an integer that runs to the end of the text. An empty value such as "3:" is
  // refused explicitly, because strtol would stop at the terminator and pass the first test.
  if (*end != '\0' || colon + 1 == arg.size()) {
    ParseMessage = Format("Expected integer for \"%s\" but found \"%s\"", opt.c_str(), arg.c_str() + colon + 1);
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(EINVAL);
  }
  // The map grows on demand, with new slots filled with -1: "3:301" on an empty map gives {-1, -1,
  // -1, 301}.
  if (StreamIdMap.size() <= static_cast<size_t>(index)) StreamIdMap.resize(index + 1, -1);
  StreamIdMap[index] = static_cast<int>(value);
  return 0;
}

int TCustomFFmpegOpt::OptChannelLayout(TOptionsContext* o, const std::string& opt, const std::string& arg) {
  AVChannelLayout layout{};
  // Only native-order layouts carry a channel mask, which is what gets passed on; layouts in any
  // other order are refused.
  if (ff::av_channel_layout_from_string(&layout, arg.c_str()) < 0 || layout.order != AV_CHANNEL_ORDER_NATIVE) {
    ff::av_channel_layout_uninit(&layout);
    ParseMessage = Format("Unknown channel layout: %s", arg.c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(EINVAL);
  }
  const uint64_t mask = layout.u.mask;
  const int channels = layout.nb_channels;
  // The mask and channel count are read before the layout is uninitialised.
  ff::av_channel_layout_uninit(&layout);
  // The layout is passed on as its mask in decimal, under the name as written. Its channel count
  // then goes to "ac" with the same specifier, so a ":a" name with stereo sets "ac:a" to 2. Any
  // failure there is reported as EINVAL.
  const int result = DefaultOptionNew(opt, std::to_string(mask));
  if (result < 0) return result;
  return ParseOption(o, "ac" + SpecifierOf(opt), std::to_string(channels)) < 0 ? AVERROR(EINVAL) : 0;
}

int TCustomFFmpegOpt::OptDeprecatedChannel(TOptionsContext*, const std::string&, const std::string& arg) {
  FFLogger().Log(this, llWarning, "This option is deprecated, use -channel.");
  return DefaultOptionNew("channel", arg);
}

int TCustomFFmpegOpt::OptDeprecatedStandard(TOptionsContext*, const std::string&, const std::string& arg) {
  FFLogger().Log(this, llWarning, "This option is deprecated, use -standard.");
  return DefaultOptionNew("standard", arg);
}

int TCustomFFmpegOpt::OptPresetFile(TOptionsContext* o, const std::string&, const std::string& arg) {
  std::ifstream in(arg, std::ios::binary);
  if (!in) {
    ParseMessage = Format("Preset file \"%s\" not found", arg.c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(ENOENT);
  }
  FFLogger().LogFmt(this, llInfo, "Parse preset file: %s", arg.c_str());
  std::ostringstream text;
  text << in.rdbuf();
  // Only the part after the last '/' is passed as the name: "/p/x.ffpreset" gives "x.ffpreset".
  // Backslash separators are not split.
  const size_t slash = arg.rfind('/');
  return ParsePresets(o, text.str(), "preset file", slash == std::string::npos ? arg : arg.substr(slash + 1));
}

int TCustomFFmpegOpt::OptSdpFile(TOptionsContext*, const std::string&, const std::string& arg) {
  SdpFileName = arg;
  return 0;
}

int TCustomFFmpegOpt::OptInitHwDevice(TOptionsContext*, const std::string&, const std::string& arg) {
  // On failure ParseMessage is set but not logged here.
  const int result = HwDeviceInitFromString(arg, nullptr, &HwDevices);
  if (result < 0) {
    ParseMessage = Format("Failed to set value '%s' for option 'init_hw_device'", arg.c_str());
    return result;
  }
  return 0;
}

int TCustomFFmpegOpt::OptFilterHwDevice(TOptionsContext*, const std::string&, const std::string& arg) {
  // Only one filter device is allowed per task; a second -filter_hw_device fails even if it gives
  // the same name.
  if (!FilterHwDeviceName.empty()) {
    ParseMessage = "Only one filter device can be used.";
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(EINVAL);
  }
  // The name must already be in HwDevices, so the -init_hw_device that creates it has to come
  // earlier in the text.
  if (HwDeviceGetByName(arg, &HwDevices) == nullptr) {
    ParseMessage = Format("Invalid filter device %s.", arg.c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(EINVAL);
  }
  FilterHwDeviceName = arg;
  return 0;
}

void TCustomFFmpegOpt::SetVideoHookBitsPixel(int bits) {
  // Accepts only 8, 15, 16, 24 and 32; any other depth throws, and the handler below turns the
  // throw into a logged error.
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
    throw Exception(Format("Invalid BitsPixel %d", bits));
}

int TCustomFFmpegOpt::OptVideoHookBitsPixel(TOptionsContext*, const std::string&, const std::string& arg) {
  // A bad depth is reported but does not fail the file.
  try {
    char* end = nullptr;
    const long bits = std::strtol(arg.c_str(), &end, 10);
    // Non-numeric or trailing text throws the same Exception type, so it too is only logged.
    if (arg.empty() || *end != '\0') throw Exception(Format("\"%s\" is not a valid integer value", arg.c_str()));
    SetVideoHookBitsPixel(static_cast<int>(bits));
  } catch (const Exception& e) {
    FFLogger().Log(this, llError, e.what());
  }
  return 0;
}

namespace {

// Decimal seconds ("." whatever the locale) to whole microseconds, ties to even.
bool SecondsToMicroseconds(const std::string& text, std::string& us) {
  std::istringstream in(text);
  // The classic locale makes '.' the decimal point whatever the global locale is. Leading and
  // trailing whitespace are allowed; any other leftover text fails.
  in.imbue(std::locale::classic());
  double seconds = 0;
  if (!(in >> seconds) || !(in >> std::ws).eof() || !std::isfinite(seconds)) return false;
  // Only what fits a 64-bit microsecond count is a time.
  const double rounded = std::nearbyint(seconds * 1000000.0);
  // The bounds are -2^63 and 2^63, both exact as doubles, so the cast to long long below stays in
  // range. Example: "1.5" gives "1500000".
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) return false;
  us = std::to_string(static_cast<long long>(rounded));
  return true;
}

}  // namespace

int TCustomFFmpegOpt::OptTimeStart(TOptionsContext* o, const std::string&, const std::string& arg) {
  std::string us;
  if (!SecondsToMicroseconds(arg, us)) {
    ParseMessage = Format("\"%s\" is not a valid floating point value", arg.c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(EINVAL);
  }
  // The converted microseconds go on as ss_microsecond, and any failure there becomes EINVAL.
  return ParseOption(o, "ss_microsecond", us) < 0 ? AVERROR(EINVAL) : 0;
}

int TCustomFFmpegOpt::OptTimeLength(TOptionsContext* o, const std::string&, const std::string& arg) {
  std::string us;
  if (!SecondsToMicroseconds(arg, us)) {
    ParseMessage = Format("\"%s\" is not a valid floating point value", arg.c_str());
    FFLogger().Log(this, llError, ParseMessage);
    return AVERROR(EINVAL);
  }
  // Uses the same conversion as OptTimeStart, stored as t_microsecond.
  return ParseOption(o, "t_microsecond", us) < 0 ? AVERROR(EINVAL) : 0;
}

// Accepts the option and ignores its argument, so it parses without effect.
int TCustomFFmpegOpt::OptHookName(TOptionsContext*, const std::string&, const std::string&) { return 0; }

}  // namespace engine
