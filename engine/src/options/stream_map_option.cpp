// -map and -map_channel: which input streams an output carries.
#include <cstdlib>
#include <cstring>

#include "engine/logger.h"
#include "loader/ff_api.h"
#include "task/ffmpeg_opt.h"
#include "util/format.h"

namespace engine {

namespace {

// A stream the user discarded entirely can be neither mapped nor used for sync.
bool Disabled(const TInputStream& ist) { return ist.UserSetDiscard == AVDISCARD_ALL; }

}  // namespace

int TCustomFFmpegOpt::OptMap(TOptionsContext* o, const std::string&, const std::string& arg) {
  std::string map = arg;
  // A leading '-' turns the map into a removal of earlier maps rather than an addition.
  const bool negative = !map.empty() && map[0] == '-';
  if (negative) map.erase(0, 1);

  // ",sync_file[:spec]" names the stream to synchronise with.
  int syncFile = -1, syncStream = -1;
  // Example "0:1,1:a": the map keeps "0:1", and the sync part names file 1 with specifier "a". The
  // first enabled stream of file 1 that matches becomes the sync stream; a disabled match or no
  // match is fatal.
  if (const size_t comma = map.find(','); comma != std::string::npos) {
    const std::string sync = map.substr(comma + 1);
    map.resize(comma);
    char* end = nullptr;
    // Base 0 lets strtol also read "0x" hexadecimal and leading-zero octal indices; end stops at
    // the first non-digit, and a ':' there is dropped before the specifier.
    syncFile = static_cast<int>(std::strtol(sync.c_str(), &end, 0));
    if (syncFile < 0 || syncFile >= static_cast<int>(InputFiles.size()))
      FatalErrorFmt("Invalid sync file index: %d.", syncFile);
    const std::string spec = *end == ':' ? std::string(end + 1) : std::string(end);
    const TInputFile& file = *InputFiles[syncFile];
    for (int i = 0; i < static_cast<int>(file.Ctx->nb_streams); ++i) {
      const int match = ff::avformat_match_stream_specifier(file.Ctx, file.Ctx->streams[i], spec.c_str());
      if (match < 0) FatalErrorFmt("Invalid stream specifier: %s.", spec.c_str());
      if (match == 0) continue;
      if (Disabled(*InputStreams[file.IstIndex + i]))
        FatalErrorFmt("Sync stream specification in map %s matches a disabled input stream.", arg.c_str());
      syncStream = i;
      break;
    }
    if (syncStream < 0)
      FatalErrorFmt("Sync stream specification in map %s does not match any streams.", arg.c_str());
  }

  // A map starting with '[' names a filter graph output: "[out]" stores label "out" and no file or
  // stream index, and any text after ']' is ignored.
  if (!map.empty() && map[0] == '[') {
    const size_t close = map.find(']');
    if (close == std::string::npos) FatalErrorFmt("Invalid output link label: %s.", map.c_str());
    TStreamMap& entry = o->StreamMaps.emplace_back();
    entry.LinkLabel = map.substr(1, close - 1);
    return 0;
  }

  // A trailing '?' turns "no stream matched" from a fatal error into a verbose log line, e.g.
  // "0:s?" for inputs that may lack subtitles.
  const bool allowUnused = !map.empty() && map.back() == '?';
  if (allowUnused) map.pop_back();
  char* end = nullptr;
  const int fileIndex = static_cast<int>(std::strtol(map.c_str(), &end, 0));
  // end equal to the start of the text means no digits were read, so a map such as ":v" is
  // rejected here.
  if (end == map.c_str() || fileIndex < 0 || fileIndex >= static_cast<int>(InputFiles.size()))
    FatalErrorFmt("Invalid input file index: %d.", fileIndex);
  const std::string spec = *end == ':' ? std::string(end + 1) : std::string(end);
  const TInputFile& file = *InputFiles[fileIndex];
  auto matches = [&](int stream) {
    const int match = ff::avformat_match_stream_specifier(file.Ctx, file.Ctx->streams[stream], spec.c_str());
    if (match < 0) FatalErrorFmt("Invalid stream specifier: %s.", spec.c_str());
    return match > 0;
  };

  if (negative) {
    // Removal affects only stream maps of the same file, never label maps, and only those whose
    // stream the specifier matches; e.g. "-0:a" after "0" drops the audio streams again.
    std::erase_if(o->StreamMaps, [&](const TStreamMap& m) {
      return m.LinkLabel.empty() && m.FileIndex == fileIndex && matches(m.StreamIndex);
    });
    return 0;
  }

  bool added = false, disabled = false;
  // Each matching enabled stream gets its own entry; without a sync part each stream is
  // synchronised with itself.
  for (int i = 0; i < static_cast<int>(file.Ctx->nb_streams); ++i) {
    if (!matches(i)) continue;
    if (Disabled(*InputStreams[file.IstIndex + i])) {
      disabled = true;
      continue;
    }
    TStreamMap& entry = o->StreamMaps.emplace_back();
    entry.FileIndex = fileIndex;
    entry.StreamIndex = i;
    entry.SyncFileIndex = syncFile >= 0 ? syncFile : fileIndex;
    entry.SyncStreamIndex = syncFile >= 0 ? syncStream : i;
    added = true;
  }
  // Disabled matches get their own message, so the user learns why nothing was mapped.
  if (!added) {
    if (allowUnused)
      FFLogger().LogFmt(this, llVerbose, "Stream map \"%s\" matches no streams; ignoring.", arg.c_str());
    else if (disabled)
      FatalErrorFmt("Stream map \"%s\" matches disabled streams.\r\nTo ignore this, add a trailing \"?\" to the map.",
                    arg.c_str());
    else
      FatalErrorFmt("Stream map \"%s\" matches no streams.\r\nTo ignore this, add a trailing \"?\" to the map.",
                    arg.c_str());
  }
  return 0;
}

int TCustomFFmpegOpt::OptMapChannel(TOptionsContext* o, const std::string&, const std::string& arg) {
  TAudioChannelMap m;
  int n = 0;
  // "-1" alone mutes a channel; "file.stream.channel" takes one, optionally
  // followed by ":outfile.outstream" to aim it at one output stream.
  if (std::sscanf(arg.c_str(), "%d%n", &m.FileIndex, &n) == 1 && m.FileIndex == -1 && arg[n] == '\0') {
    m.StreamIndex = m.ChannelIndex = -1;
    o->AudioChannelMaps.push_back(m);
    return 0;
  }
  // "0.1.2" reads 3 fields: file 0, stream 1, channel 2. "0.1.2:0.0" reads all 5 and also fixes
  // the output file and stream; any other count is a syntax error.
  const int got = std::sscanf(arg.c_str(), "%d.%d.%d:%d.%d", &m.FileIndex, &m.StreamIndex, &m.ChannelIndex,
                              &m.OutputFileIndex, &m.OutputStreamIndex);
  if (got != 3 && got != 5) FatalErrorFmt("Syntax error, mapchan usage: [file.stream.channel|-1][:syncfile:syncstream]");
  if (got == 3) m.OutputFileIndex = m.OutputStreamIndex = -1;
  // Indices are checked in order: file, stream, audio type, then channel below the stream's
  // channel count. Each error therefore names the first bad part.
  if (m.FileIndex < 0 || m.FileIndex >= static_cast<int>(InputFiles.size()))
    FatalErrorFmt("mapchan: invalid input file index: %d", m.FileIndex);
  const TInputFile& file = *InputFiles[m.FileIndex];
  if (m.StreamIndex < 0 || m.StreamIndex >= static_cast<int>(file.Ctx->nb_streams))
    FatalErrorFmt("mapchan: invalid input file stream index #%d.%d", m.FileIndex, m.StreamIndex);
  const AVStream* st = file.Ctx->streams[m.StreamIndex];
  if (st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
    FatalErrorFmt("mapchan: stream #%d.%d is not an audio stream.", m.FileIndex, m.StreamIndex);
  if (m.ChannelIndex < 0 || m.ChannelIndex >= st->codecpar->ch_layout.nb_channels)
    FatalErrorFmt("mapchan: invalid audio channel #%d.%d.%d", m.FileIndex, m.StreamIndex, m.ChannelIndex);
  o->AudioChannelMaps.push_back(m);
  return 0;
}

}  // namespace engine
