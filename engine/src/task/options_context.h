/*
 * Holds the option values parsed for one input or output file, where each default means "not
 * given": NoTime for start times, MaxInt64 for limits and INT_MAX for the chapter source.
 * Per-stream options stay as specifier lists and are matched against each stream only when that
 * stream is set up. The -map and -map_channel entries are collected in order in their vectors and
 * read later when the output's streams are created.
 */
#pragma once
// The option values of one file being opened, filled by its argument text.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "options/option_def.h"

namespace engine {

constexpr int64_t NoTime = std::numeric_limits<int64_t>::min();  // the libraries' AV_NOPTS_VALUE
constexpr int64_t MaxInt64 = std::numeric_limits<int64_t>::max();

// One -map entry.
struct TStreamMap {
  // CreateMappedStreams skips an entry whose Disabled is nonzero.
  int Disabled = 0;
  // FileIndex and StreamIndex are relative: the input stream used is the file's IstIndex plus
  // StreamIndex.
  int FileIndex = 0;
  int StreamIndex = 0;
  // Resolved the same way, as IstIndex plus SyncStreamIndex, into the new output stream's
  // SyncIndex.
  int SyncFileIndex = 0;
  int SyncStreamIndex = 0;
  // When non-empty, CreateMappedStreams uses only the label, and the file and stream indexes are
  // ignored.
  std::string LinkLabel;  // a complex filter graph output, or empty
};

// One -map_channel entry: input file.stream.channel, optionally to an output
// file.stream (-1 when not given).
struct TAudioChannelMap {
  int FileIndex = 0;
  int StreamIndex = 0;
  int ChannelIndex = 0;
  int OutputFileIndex = -1;
  int OutputStreamIndex = -1;
};

struct TOptionsContext {
  TOptionGroup* Group = nullptr;

  // input and output
  int64_t StartTime = NoTime;
  int64_t StartTimeEof = NoTime;
  int SeekTimestamp = 0;
  std::string Format;
  TSpecList CodecNames;
  TSpecList AudioChannels;
  TSpecList AudioSampleRate;
  TSpecList FrameRates;
  TSpecList FrameSizes;
  TSpecList FramePixFmts;
  TSpecList SampleFmts;

  // input
  int64_t InputTsOffset = 0;
  int Loop = 0;
  int RateEmu = 0;
  int AccurateSeek = 1;
  int ThreadQueueSize = 0;
  TSpecList TsScale;
  TSpecList DumpAttachment;
  TSpecList HwaccelName;
  TSpecList HwaccelDevice;
  TSpecList HwaccelOutputFormat;
  TSpecList Autorotate;

  // output
  std::vector<TStreamMap> StreamMaps;
  std::vector<TAudioChannelMap> AudioChannelMaps;
  // ApplyMetadataMaps sets these flags; once one is set, CopyDefaultMetadata or CopyChapters no
  // longer copies that kind from the inputs.
  int MetadataGlobalManual = 0;
  int MetadataStreamsManual = 0;
  int MetadataChaptersManual = 0;
  std::vector<std::string> AttachmentFiles;
  // INT_MAX means not given: CopyChapters then uses the first input that has chapters, or -1 for
  // none, and any other out-of-range index is fatal.
  int ChaptersInputFile = std::numeric_limits<int>::max();
  // MaxInt64 means no limit; callers compare against it before they rescale, so the sentinel never
  // goes through a time-base conversion.
  int64_t RecordingTime = MaxInt64;
  int64_t StopTime = MaxInt64;
  int64_t LimitFileSize = MaxInt64;
  float MuxPreload = 0;
  float MuxMaxDelay = 0.7f;
  int Shortest = 0;
  int BitExact = 0;
  // Each flag removes its media kind both from the automatic choice and from -map entries; a
  // mapped stream of that kind is skipped without an error.
  int VideoDisable = 0;
  int AudioDisable = 0;
  int SubtitleDisable = 0;
  int DataDisable = 0;

  // per-stream lists
  TSpecList Metadata;
  TSpecList MaxFrames;
  TSpecList BitstreamFilters;
  TSpecList CodecTags;
  TSpecList QScale;
  TSpecList ForcedKeyFrames;
  TSpecList ForceFps;
  TSpecList FrameAspectRatios;
  TSpecList RcOverrides;
  TSpecList IntraMatrices;
  TSpecList InterMatrices;
  TSpecList ChromaIntraMatrices;
  TSpecList TopFieldFirst;
  TSpecList MetadataMap;
  TSpecList CopyInitialNonKeyframes;
  TSpecList CopyPriorStart;
  TSpecList Filters;
  TSpecList FilterScripts;
  TSpecList ReinitFilters;
  TSpecList FixSubDuration;
  TSpecList CanvasSizes;
  TSpecList Pass;
  TSpecList PassLogFiles;
  TSpecList MaxMuxingQueueSize;
  TSpecList GuessLayoutMax;
  TSpecList Apad;
  TSpecList Discard;
  TSpecList Disposition;
  TSpecList Program;
  TSpecList TimeBases;
  TSpecList EncTimeBases;
};

}  // namespace engine
