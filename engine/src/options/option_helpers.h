#pragma once
// Small helpers the option parsing and the file opening share: text forms
// of durations, time zones, codecs and types; file-name hand-over to the
// libraries; and the selection of codec options per stream.
#include <cstdint>
#include <string>
#include <vector>

#include "loader/ff_api.h"
#include "options/dictionary.h"

namespace engine {

// "HH:MM:SS.mmm" of a microsecond count (rounded by 5 ms first); "N/A" for
// AV_NOPTS_VALUE. Negative counts keep C's truncating division, so each
// field carries its own sign.
std::string FormatDuration(int64_t us);

// "UTC", or "UTC+05:30" / "UTC-04:00" for the current local offset.
std::string TimeZoneText();
// Unix seconds as a local day-count date value (days since 1899-12-30).
double UnixTimeToDateTime(int64_t seconds);

// Microseconds per frame at rate; 1/25 s when rate is unknown.
int64_t FrameDuration(AVRational rate);

// The one place file names cross into or out of the libraries. Both sides
// use UTF-8 here, so the name passes unchanged.
std::string FileNameToLibrary(const std::string& utf8Name);
std::string LibraryToFileName(const std::string& libraryName);
// Whether the name's extension is one of the image formats the image
// sequence muxer and demuxer handle.
bool IsImageFileName(const std::string& fileName);

// The codec's short name ("h264"), or with longName "h264(H.264 / ...)".
// "none" without a codec id, "unknown_codec" when nothing knows the id.
std::string CodecDisplayName(const AVCodecParameters* par, bool encoder, bool longName);

const char* MediaTypeName(int type);
const char* PictureTypeName(int type);

std::string DictValueOrDefault(const TDictionary& dict, const std::string& key, const std::string& def);

// Clockwise display rotation of the stream in degrees, about [0, 360);
// 0 without a display matrix.
double DisplayRotation(const AVStream* st);

// The entries of opts that apply to stream st of s with codec (or, when
// codec is null, the default encoder for an output / decoder for an input):
// keys with a stream specifier only when it matches st (specifier
// stripped), generic codec options for the stream's kind, the codec's
// private options, and "v"/"a"/"s"-prefixed generic options without the
// prefix. Throws FFmpegException on an invalid specifier.
TDictionary FilterCodecOptions(const TDictionary& opts, AVCodecID id, AVFormatContext* s, AVStream* st,
                               const AVCodec* codec);

// FilterCodecOptions for each stream of s, for avformat_find_stream_info.
std::vector<TDictionary> SetupFindStreamInfoOptions(AVFormatContext* s, const TDictionary& codecOpts);

}  // namespace engine
