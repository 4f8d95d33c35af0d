/*
 * Collects library options for one task while argument text is parsed. Names the engine's own
 * option table does not know arrive at DefaultOption, which files each one into one of the working
 * dictionaries according to the library class that declares it. FinishGroup then moves those
 * dictionaries into CurrentGroup and starts a fresh set, so each group holds only what was given
 * since the previous group ended. InitParseContext runs before parsing and UninitParseContext
 * frees everything afterwards.
 */
#include "options/ff_options.h"

#include <cstring>

#include "engine/logger.h"
#include "loader/ff_api.h"
#include "util/format.h"

namespace engine {

TFFOptions::TFFOptions() : SwsFlags(SWS_BICUBIC) {}

void TFFOptions::ResetWorkingSet() {
  SwsOpts.Free();
  SwrOpts.Free();
  FormatOpts.Free();
  CodecOpts.Free();
  ResampleOpts.Free();
  // Seeded after the frees so that every new working set, including the one started by
  // FinishGroup, begins with bicubic scaling. A later scaler "flags" option replaces this value
  // unless it is written with a leading + or -, which appends to it instead.
  SwsOpts.Set("flags", "bicubic");
}

void TFFOptions::InitParseContext() {
  GlobalGroup.Clear();
  CurrentGroup.Clear();
  ResetWorkingSet();
}

void TFFOptions::UninitParseContext() {
  GlobalGroup.Clear();
  CurrentGroup.Clear();
  SwsOpts.Free();
  SwrOpts.Free();
  FormatOpts.Free();
  CodecOpts.Free();
  ResampleOpts.Free();
}

void TFFOptions::FinishGroup() {
  // Each move assignment frees the group's previous dictionary and leaves the working one empty.
  // The moves must come before ResetWorkingSet, or the gathered options would be freed.
  CurrentGroup.CodecOpts = std::move(CodecOpts);
  CurrentGroup.FormatOpts = std::move(FormatOpts);
  CurrentGroup.ResampleOpts = std::move(ResampleOpts);
  CurrentGroup.SwsOpts = std::move(SwsOpts);
  CurrentGroup.SwrOpts = std::move(SwrOpts);
  ResetWorkingSet();
}

namespace {

// A library option of the given class (children included, no object needed).
const AVOption* FindClassOption(const AVClass* cls, const char* name) {
  return ff::av_opt_find(&cls, name, nullptr, 0, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ);
}

// Flags options given as "+flag" or "-flag" add to what is already there.
int DictFlags(const AVOption* option, const std::string& value) {
  // For an empty string, value[0] is the terminating '\0', so an empty value gives 0. A value such
  // as "+x" for a flags-type option is appended to what is already stored under that key rather
  // than replacing it.
  return option && option->type == AV_OPT_TYPE_FLAGS && (value[0] == '-' || value[0] == '+')
             ? AV_DICT_APPEND
             : 0;
}

bool IsScalerDimensionOption(const std::string& name) {
  return name == "srcw" || name == "srch" || name == "dstw" || name == "dsth" || name == "src_format" ||
         name == "dst_format";
}

// Tries the value on a fresh context of the library that owns the option,
// so a bad value fails while parsing rather than when the file runs.
int TrialSet(void* context, const std::string& name, const std::string& value, std::string& parseMessage) {
  const int result = context ? ff::av_opt_set(context, name.c_str(), value.c_str(), 0) : AVERROR(ENOMEM);
  if (result < 0) {
    parseMessage = Format("Error setting option \"%s\"", name.c_str());
    ff::av_log(nullptr, AV_LOG_ERROR, "Error setting option \"%s\"\n", name.c_str());
  }
  return result;
}

}  // namespace

int TFFOptions::DefaultOption(const std::string& name, const std::string& value, std::string& parseMessage) {
  if (name == "debug" || name == "fdebug") FFLogger().SetLogLevel(llDebug);

  // The codec lookup uses the name without its specifier, but the option is stored under the name
  // as written: "b:v" is searched as "b" and stored as "b:v". Names longer than 127 characters are
  // cut before the lookup.
  std::string stripped = name.substr(0, name.find(':'));
  if (stripped.size() > 127) stripped.resize(127);

  const AVOption* codecOption = FindClassOption(ff::avcodec_get_class(), stripped.c_str());
  // A name starting with v, a or s that the codec class lacks is tried again without that first
  // letter and without searching child classes, so "vfoo" is looked up as "foo".
  if (!codecOption && !stripped.empty() && std::strchr("vas", stripped[0]) != nullptr) {
    const AVClass* cls = ff::avcodec_get_class();
    codecOption = ff::av_opt_find(&cls, stripped.c_str() + 1, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
  }
  if (codecOption) CodecOpts.Set(name, value, DictFlags(codecOption, value));

  // The container lookup uses the full name, specifier included. An option that both layers
  // declare is stored in both dictionaries.
  const AVOption* formatOption = FindClassOption(ff::avformat_get_class(), name.c_str());
  if (formatOption) {
    FormatOpts.Set(name, value, DictFlags(formatOption, value));
    if (codecOption)
      ff::av_log(nullptr, AV_LOG_VERBOSE, "Routing option \"%s\" to both codec and muxer layer\n",
                 name.c_str());
  }
  if (codecOption || formatOption) return 0;

  // The scaler and resampler classes are tried only when neither codec nor container took the
  // name. The scaler is tried first, so a name that both declare goes to the scaler only.
  if (const AVOption* scalerOption = FindClassOption(ff::sws_get_class(), name.c_str())) {
    if (IsScalerDimensionOption(name)) {
      parseMessage =
          "Directly using swscale dimensions/format options is not supported, please use the -s or "
          "-pix_fmt options";
      ff::av_log(nullptr, AV_LOG_ERROR, "%s\n", parseMessage.c_str());
      return AVERROR(EINVAL);
    }
    // The trial context is freed whether or not the value took.
    SwsContext* trial = ff::sws_alloc_context();
    const int result = TrialSet(trial, name, value, parseMessage);
    ff::sws_freeContext(trial);
    if (result < 0) return result;
    SwsOpts.Set(name, value, DictFlags(scalerOption, value));
    return 0;
  }

  if (const AVOption* resamplerOption = FindClassOption(ff::swr_get_class(), name.c_str())) {
    SwrContext* trial = ff::swr_alloc();
    const int result = TrialSet(trial, name, value, parseMessage);
    ff::swr_free(&trial);
    if (result < 0) return result;
    SwrOpts.Set(name, value, DictFlags(resamplerOption, value));
    return 0;
  }
  return AVERROR_OPTION_NOT_FOUND;
}

}  // namespace engine
