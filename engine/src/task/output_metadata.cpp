// What an output carries over besides its streams' packets: chapters,
// metadata (copied by default, mapped by -map_metadata, set by -metadata)
// and programs (-program).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "engine/logger.h"
#include "task/ffmpeg_opt.h"

namespace engine {

namespace {

// A metadata specifier: "g" (or nothing), "s[:stream specifier]",
// "c[:index]" or "p[:index]".
struct TMetaSpec {
  // Defaults to 'g', so an empty specifier selects the global dictionary.
  char Type = 'g';
  int Index = 0;
  std::string StreamSpec;
};

// The first character picks the type. "s" takes the text after "s:" as a stream specifier, so a
// lone "s" leaves it empty. "c" and "p" parse an index in base 0 after the colon and keep index 0
// when there is none. For example, "p:2" gives type 'p' and index 2. Any other leading character
// is fatal.
TMetaSpec ParseMetaSpec(TCustomFFmpegOpt& task, const std::string& text) {
  TMetaSpec spec;
  if (text.empty()) return spec;
  spec.Type = text[0];
  switch (spec.Type) {
    case 'g': break;
    case 's':
      if (text.size() > 1 && text[1] != ':') task.FatalErrorFmt("Invalid metadata specifier %s.", text.c_str());
      spec.StreamSpec = text.size() > 1 ? text.substr(2) : std::string();
      break;
    case 'c':
    case 'p':
      if (text.size() > 1 && text[1] == ':') spec.Index = static_cast<int>(std::strtol(text.c_str() + 2, nullptr, 0));
      break;
    default: task.FatalErrorFmt("Invalid metadata type %s.", text.c_str());
  }
  return spec;
}

// The global, chapter or program dictionary spec names in s.
AVDictionary** MetadataOf(TCustomFFmpegOpt& task, AVFormatContext* s, const TMetaSpec& spec) {
  switch (spec.Type) {
    case 'c':
      if (spec.Index < 0 || spec.Index >= static_cast<int>(s->nb_chapters))
        task.FatalErrorFmt("Invalid %s index %d while processing metadata maps.", "chapter", spec.Index);
      return &s->chapters[spec.Index]->metadata;
    case 'p':
      if (spec.Index < 0 || spec.Index >= static_cast<int>(s->nb_programs))
        task.FatalErrorFmt("Invalid %s index %d while processing metadata maps.", "program", spec.Index);
      return &s->programs[spec.Index]->metadata;
    default: return &s->metadata;
  }
}

// Returns a positive value for a match and 0 for no match; a negative result means the specifier
// could not be parsed and is fatal.
int MatchStream(TCustomFFmpegOpt& task, AVFormatContext* s, AVStream* st, const std::string& spec) {
  const int match = ff::avformat_match_stream_specifier(s, st, spec.c_str());
  if (match < 0) task.FatalErrorFmt("Invalid stream specifier: %s.", spec.c_str());
  return match;
}

}  // namespace

// An explicit index of -1 passes the range check and then returns at the < 0 test, so it turns
// chapter copying off.
void TCustomFFmpegOpt::CopyChapters(TOptionsContext* o, TOutputFile& of) {
  if (o->ChaptersInputFile >= static_cast<int>(InputFiles.size())) {
    if (o->ChaptersInputFile != std::numeric_limits<int>::max())
      FatalErrorFmt("Invalid input file index %d in chapter mapping.", o->ChaptersInputFile);
    o->ChaptersInputFile = -1;  // the first input that has chapters
    for (size_t i = 0; i < InputFiles.size(); ++i)
      if (InputFiles[i]->Ctx->nb_chapters) {
        o->ChaptersInputFile = static_cast<int>(i);
        break;
      }
  }
  if (o->ChaptersInputFile < 0) return;

  // Whether -map_metadata maps chapter metadata is known before it runs.
  bool chaptersManual = o->MetadataChaptersManual;
  // A chapter mapping counts as manual when the output side is 'c', when a "-1" map has no
  // specifier (which switches everything off), or when a real input map reads chapters.
  for (const TSpecifierOpt& map : o->MetadataMap) {
    char* rest = nullptr;
    const long inFile = std::strtol(map.Str.c_str(), &rest, 0);
    const TMetaSpec out = ParseMetaSpec(*this, map.Specifier);
    // rest points just after the file number, so the separator character is skipped. For example,
    // "0:c:1" gives input file 0 and input spec "c:1".
    const TMetaSpec in = ParseMetaSpec(*this, *rest ? rest + 1 : rest);
    if (out.Type == 'c' || (inFile < 0 && map.Specifier.empty()) || (inFile >= 0 && in.Type == 'c'))
      chaptersManual = true;
  }

  const TInputFile& ifile = *InputFiles[o->ChaptersInputFile];
  AVFormatContext* is = ifile.Ctx;
  AVFormatContext* os = of.Ctx;
  // Worked example: output start 5 s, TsOffset 0 and chapter time base 1/1000 give offset 5000.
  // With -t 2 s the limit is 2000, so a chapter [3000, 8000] becomes [0, 2000].
  const int64_t start = of.StartTime == NoTime ? 0 : of.StartTime;
  for (unsigned i = 0; i < is->nb_chapters; ++i) {
    const AVChapter* in = is->chapters[i];
    const int64_t offset = ff::av_rescale_q(start - ifile.TsOffset, AV_TIME_BASE_Q, in->time_base);
    const int64_t limit =
        of.RecordingTime == MaxInt64 ? MaxInt64 : ff::av_rescale_q(of.RecordingTime, AV_TIME_BASE_Q, in->time_base);
    // A chapter that ends before the output's start is left out entirely.
    if (in->end < offset) continue;
    // The loop stops at the first chapter that starts after the recording window, so no later
    // chapter is examined.
    if (limit != MaxInt64 && in->start > limit + offset) break;

    // The context frees its chapters: they are the library's memory.
    auto* grown = static_cast<AVChapter**>(ff::av_realloc_array(os->chapters, os->nb_chapters + 1, sizeof(AVChapter*)));
    if (grown == nullptr) FatalError("av_mallocz() failed");
    os->chapters = grown;
    auto* out = static_cast<AVChapter*>(ff::av_mallocz(sizeof(AVChapter)));
    if (out == nullptr) FatalError("av_mallocz() failed");
    out->id = in->id;
    out->time_base = in->time_base;
    out->start = std::max<int64_t>(0, in->start - offset);
    out->end = std::min(limit, in->end - offset);
    // When any map handles chapters, the chapter is copied without its metadata so that the maps
    // can fill it.
    if (!chaptersManual) ff::av_dict_copy(&out->metadata, in->metadata, 0);
    os->chapters[os->nb_chapters++] = out;
  }
}

// Each entry's Str is "infile[:input spec]" and its Specifier names the output side. Copies use
// AV_DICT_DONT_OVERWRITE, so for a given key the first map that writes it wins.
void TCustomFFmpegOpt::ApplyMetadataMaps(TOptionsContext* o, AVFormatContext* oc) {
  for (const TSpecifierOpt& map : o->MetadataMap) {
    char* rest = nullptr;
    const long inFile = std::strtol(map.Str.c_str(), &rest, 0);
    // Only the upper bound is checked here; negative numbers are handled below as the "-1" switch.
    if (inFile >= static_cast<long>(InputFiles.size()))
      FatalErrorFmt("Invalid input file index %d while processing metadata maps", static_cast<int>(inFile));
    const TMetaSpec out = ParseMetaSpec(*this, map.Specifier);
    const TMetaSpec in = ParseMetaSpec(*this, *rest ? rest + 1 : rest);

    if (inFile < 0) {
      // "-1": only switches the automatic copy of that kind off.
      if (out.Type == 'g' || map.Specifier.empty()) o->MetadataGlobalManual = 1;
      if (out.Type == 's' || map.Specifier.empty()) o->MetadataStreamsManual = 1;
      if (out.Type == 'c' || map.Specifier.empty()) o->MetadataChaptersManual = 1;
      continue;
    }
    // Both sides mark their kind as manual: mapping "s:0" of an input to the global output
    // dictionary sets both the streams flag and the global flag.
    for (char type : {in.Type, out.Type}) {
      if (type == 'g') o->MetadataGlobalManual = 1;
      if (type == 's') o->MetadataStreamsManual = 1;
      if (type == 'c') o->MetadataChaptersManual = 1;
    }

    AVFormatContext* ic = InputFiles[inFile]->Ctx;
    AVDictionary** source = nullptr;
    if (in.Type == 's') {
      // Only the first matching input stream is used as the source.
      for (unsigned i = 0; i < ic->nb_streams && !source; ++i)
        if (MatchStream(*this, ic, ic->streams[i], in.StreamSpec) > 0) source = &ic->streams[i]->metadata;
      if (source == nullptr) FatalErrorFmt("Stream specifier %s does not match  any streams.", in.StreamSpec.c_str());
    } else {
      source = MetadataOf(*this, ic, in);
    }

    if (out.Type == 's') {
      // An output stream specifier can match several streams, and each one receives a copy.
      for (unsigned i = 0; i < oc->nb_streams; ++i)
        if (MatchStream(*this, oc, oc->streams[i], out.StreamSpec) > 0)
          ff::av_dict_copy(&oc->streams[i]->metadata, *source, AV_DICT_DONT_OVERWRITE);
    } else {
      ff::av_dict_copy(MetadataOf(*this, oc, out), *source, AV_DICT_DONT_OVERWRITE);
    }
  }
}

// Global metadata comes only from the first input file. Stream metadata starts at firstStream, so
// only this output's streams are touched. Both copies keep values that are already present.
void TCustomFFmpegOpt::CopyDefaultMetadata(TOptionsContext* o, AVFormatContext* oc, int firstStream) {
  if (!o->MetadataGlobalManual && !InputFiles.empty()) {
    ff::av_dict_copy(&oc->metadata, InputFiles[0]->Ctx->metadata, AV_DICT_DONT_OVERWRITE);
    // With a recording limit set, the input's duration no longer describes the output, so the key
    // is removed.
    if (o->RecordingTime != MaxInt64) ff::av_dict_set(&oc->metadata, "duration", nullptr, 0);
    ff::av_dict_set(&oc->metadata, "creation_time", nullptr, 0);
  }
  if (o->MetadataStreamsManual) return;
  for (size_t i = firstStream; i < OutputStreams.size(); ++i) {
    TOutputStream& ost = *OutputStreams[i];
    // Streams without a source input stream, such as attachments and complex graph outputs, have
    // nothing to copy.
    if (ost.SourceIndex < 0) continue;
    ff::av_dict_copy(&ost.St->metadata, InputStreams[ost.SourceIndex]->St->metadata, AV_DICT_DONT_OVERWRITE);
    // The source's encoder did not make what this stream will hold.
    if (!ost.StreamCopy) ff::av_dict_set(&ost.St->metadata, "encoder", nullptr, 0);
  }
}

void TCustomFFmpegOpt::AddPrograms(TOptionsContext* o, AVFormatContext* oc) {
  // Every entry is split into key/value pairs before the program is created, because program_num
  // has to be known before av_new_program.
  for (size_t n = 0; n < o->Program.size(); ++n) {
    const std::string& text = o->Program[n].Str;
    if (text.empty()) FatalError("program string is empty.");
    // "key=value:key=value..."
    struct TEntry {
      std::string Key, Value;
    };
    std::vector<TEntry> entries;
    const char* p = text.c_str();
    while (*p) {
      char* token = ff::av_get_token(&p, ":");
      if (token == nullptr) FatalError("av_mallocz() failed");
      const std::string item = token;
      ff::av_free(token);
      // Steps over the ':' separator so that the next token starts after it.
      if (*p) ++p;
      const size_t equals = item.find('=');
      if (equals == std::string::npos) FatalErrorFmt("No \"=\" character in program string %s.", text.c_str());
      entries.push_back({item.substr(0, equals), item.substr(equals + 1)});
    }

    // Without program_num, the nth -program gets id n+1 (the second gets 2). If program_num
    // appears more than once, the last value wins.
    int id = static_cast<int>(n) + 1;
    for (const TEntry& e : entries)
      if (e.Key == "program_num") id = static_cast<int>(std::strtol(e.Value.c_str(), nullptr, 0));
    AVProgram* program = ff::av_new_program(oc, id);
    if (program == nullptr) FatalError("av_mallocz() failed");
    for (const TEntry& e : entries) {
      if (e.Key == "title")
        ff::av_dict_set(&program->metadata, "title", e.Value.c_str(), 0);
      else if (e.Key == "st")
        ff::av_program_add_stream_index(oc, id, static_cast<unsigned>(std::strtol(e.Value.c_str(), nullptr, 0)));
      else if (e.Key != "program_num")
        FatalErrorFmt("Unknown program key %s.", e.Key.c_str());
    }
  }
}

// Splits each entry at its first '=', so the value itself may contain '='. For stream entries,
// OutputStreams[firstStream + i] is used as the record of oc->streams[i], which requires this
// output's streams to sit contiguously from firstStream in the same order.
void TCustomFFmpegOpt::ApplyMetadataOptions(TOptionsContext* o, AVFormatContext* oc, int firstStream) {
  for (const TSpecifierOpt& entry : o->Metadata) {
    const size_t equals = entry.Str.find('=');
    if (equals == std::string::npos) FatalErrorFmt("No \"=\" character in metadata string %s.", entry.Str.c_str());
    const std::string key = entry.Str.substr(0, equals);
    const std::string value = entry.Str.substr(equals + 1);
    const char* stored = value.empty() ? nullptr : value.c_str();  // an empty value deletes the key
    const TMetaSpec spec = ParseMetaSpec(*this, entry.Specifier);

    if (spec.Type == 's') {
      for (unsigned i = 0; i < oc->nb_streams; ++i) {
        if (MatchStream(*this, oc, oc->streams[i], spec.StreamSpec) <= 0) continue;
        TOutputStream& ost = *OutputStreams[firstStream + i];
        char* end = nullptr;
        // "rotate=90" parses completely and becomes an override on the stream record instead of
        // metadata. "rotate=90deg" does not parse completely, so it is stored as a plain metadata
        // string.
        const double angle = key == "rotate" ? ff::av_strtod(value.c_str(), &end) : 0;
        if (key == "rotate" && end != value.c_str() && *end == '\0') {
          ost.RotateOverridden = true;
          ost.RotateOverrideValue = angle;
        } else {
          ff::av_dict_set(&oc->streams[i]->metadata, key.c_str(), stored, 0);
        }
      }
      continue;
    }
    AVDictionary** target = nullptr;
    switch (spec.Type) {
      case 'g': target = &oc->metadata; break;
      case 'c':
        if (spec.Index < 0 || spec.Index >= static_cast<int>(oc->nb_chapters))
          FatalErrorFmt("Invalid chapter index %d in metadata specifier.", spec.Index);
        target = &oc->chapters[spec.Index]->metadata;
        break;
      case 'p':
        if (spec.Index < 0 || spec.Index >= static_cast<int>(oc->nb_programs))
          FatalErrorFmt("Invalid program index %d in metadata specifier.", spec.Index);
        target = &oc->programs[spec.Index]->metadata;
        break;
      default: FatalErrorFmt("Invalid metadata specifier %s.", entry.Specifier.c_str());
    }
    ff::av_dict_set(target, key.c_str(), stored, 0);
  }
}

}  // namespace engine
