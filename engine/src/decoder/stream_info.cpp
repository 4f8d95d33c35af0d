/*
 * Turns the demuxer's container and stream fields into plain records: file-wide times and tags,
 * and per-stream audio or video details. Each public getter returns a default-built record when no
 * file is loaded or the stream index is refused. Otherwise it fills the record from the format
 * context, the stream and its codec parameters. FillCommonStreamInfo sets what audio and video
 * share, with the time base first made divisible. The codec name comes from the codec descriptor,
 * else from the decoder found for the id.
 */
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/custom_decoder.h"
#include "loader/ff_api.h"
#include "options/option_helpers.h"
#include "util/format.h"

namespace engine {

namespace {

// A metadata value as an integer; 0 when absent or not a whole number.
int MetadataInteger(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = ff::av_dict_get(metadata, key, nullptr, 0);
  // An absent key, a null value and an empty text all give 0, the same as a stored 0.
  if (!entry || !entry->value || !*entry->value) return 0;
  // errno is cleared first so that only a range error from this strtol call is seen below.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(entry->value, &end, 10);
  // Trailing characters reject the whole value, so "2004-05" gives 0 rather than 2004, and a
  // number outside the int range also gives 0 instead of being truncated.
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

// Keys match without regard to letter case (the library's default).
std::string MetadataText(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = ff::av_dict_get(metadata, key, nullptr, 0);
  // An absent key and a null value both give an empty string.
  return entry && entry->value ? entry->value : std::string();
}

std::string NameWithLongName(const char* name, const char* longName, bool withLongName) {
  // Name "x" with long name "Y" gives "x(Y)"; a null name becomes empty, and without a long name
  // only the short name is returned.
  if (withLongName && longName && *longName) return Format("%s(%s)", name ? name : "", longName);
  return name ? name : "";
}

// A time base that can be divided by.
AVRational UsableTimeBase(AVRational tb) {
  // A 0 denominator takes the numerator's value, so 5/0 becomes 5/5, and 0/0 falls through to 0/1;
  // av_rescale_q then never divides by zero.
  if (tb.den == 0) tb.den = tb.num;
  if (tb.den == 0) tb.den = 1;
  return tb;
}

int64_t ToMicroseconds(int64_t value, AVRational tb) {
  // An unknown stamp is reported as -1 instead of being rescaled.
  if (value == AV_NOPTS_VALUE) return -1;
  return ff::av_rescale_q(value, tb, AV_TIME_BASE_Q);
}

// The codec descriptor's name, else the decoder's for the id.
std::string StreamCodecName(TCustomDecoder* decoder, const AVCodecParameters* par, bool longName) {
  // A stream without a codec id is named "none" before any lookup.
  if (par->codec_id == AV_CODEC_ID_NONE) return "none";
  if (const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get(par->codec_id))
    return NameWithLongName(descriptor->name, descriptor->long_name, longName);
  // The id has no descriptor, so a warning is logged and the decoder registry is tried;
  // "unknown_codec" is the last resort.
  FFLogger().LogFmt(decoder, llWarning, "Codec 0x%x is not in the full list.", static_cast<unsigned>(par->codec_id));
  if (const AVCodec* codec = ff::avcodec_find_decoder(par->codec_id))
    return NameWithLongName(codec->name, codec->long_name, longName);
  return "unknown_codec";
}

}  // namespace

TFileStreamInfo TCustomDecoder::GetFileInfo() {
  TFileStreamInfo info;
  if (!CheckFileLoaded()) return info;
  const AVFormatContext* ctx = FormatContext();
  // StartTime is copied as is and may be AV_NOPTS_VALUE, while Duration maps an unknown value to
  // -1.
  info.StartTime = ctx->start_time;
  info.Duration = ctx->duration == AV_NOPTS_VALUE ? -1 : ctx->duration;
  // True only for a positive duration that the library estimated from the bit rate.
  info.DurationFromBitRate = info.Duration > 0 && ctx->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  info.BitRate = ctx->bit_rate;
  // Year and Track are 0 when the tag is missing or not a whole number, so a track tag such as
  // "3/12" gives 0.
  info.Year = MetadataInteger(ctx->metadata, "year");
  info.Track = MetadataInteger(ctx->metadata, "track");
  info.Title = MetadataText(ctx->metadata, "title");
  info.Author = MetadataText(ctx->metadata, "author");
  info.Copyright = MetadataText(ctx->metadata, "copyright");
  info.Comment = MetadataText(ctx->metadata, "comment");
  info.Album = MetadataText(ctx->metadata, "album");
  info.Genre = MetadataText(ctx->metadata, "genre");
  return info;
}

namespace {

// What audio and video records share: language, codec, times, bit rate.
template <typename TInfo>
void FillCommonStreamInfo(TInfo& info, const AVStream* st, std::string codecName) {
  const AVRational tb = UsableTimeBase(st->time_base);
  info.Language = MetadataText(st->metadata, "language");
  info.CodecName = std::move(codecName);
  // StartTime and Duration stay in time-base units and may be AV_NOPTS_VALUE; the Us fields hold
  // the same values in microseconds, or -1 when unknown.
  info.StartTime = st->start_time;
  info.StartTimeUs = ToMicroseconds(st->start_time, tb);
  info.Duration = st->duration;
  info.DurationUs = ToMicroseconds(st->duration, tb);
  info.BitRate = st->codecpar->bit_rate;
}

}  // namespace

TAudioStreamInfo TCustomDecoder::GetAudioInfo(int streamIndex) {
  TAudioStreamInfo info;
  if (!CheckFileLoaded()) return info;
  // The index becomes whatever CheckStreamIndex returns for an audio stream; a negative result
  // leaves the record at its defaults.
  streamIndex = CheckStreamIndex(streamIndex, AVMEDIA_TYPE_AUDIO);
  if (streamIndex < 0) return info;
  const AVStream* st = Stream(streamIndex);
  const AVCodecParameters* par = st->codecpar;
  FillCommonStreamInfo(info, st, StreamCodecName(this, par, LongCodecNames()));
  info.Channels = par->ch_layout.nb_channels;
  info.SampleRate = par->sample_rate;
  info.SampleFormat = par->format;
  info.BitsPerSample = par->bits_per_raw_sample;
  // Plain PCM often leaves the raw depth unset; its coded depth is the depth.
  const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get(par->codec_id);
  // The coded depth is used only when the raw depth is 0 or negative and the codec is marked
  // lossless.
  if (info.BitsPerSample <= 0 && descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS))
    info.BitsPerSample = par->bits_per_coded_sample;
  // A negative depth from either field is reported as 0.
  if (info.BitsPerSample < 0) info.BitsPerSample = 0;
  return info;
}

TVideoStreamInfo TCustomDecoder::GetVideoInfo(int streamIndex) {
  TVideoStreamInfo info;
  if (!CheckFileLoaded()) return info;
  streamIndex = CheckStreamIndex(streamIndex, AVMEDIA_TYPE_VIDEO);
  if (streamIndex < 0) return info;
  const AVStream* st = Stream(streamIndex);
  const AVCodecParameters* par = st->codecpar;
  FillCommonStreamInfo(info, st, StreamCodecName(this, par, LongCodecNames()));
  info.Height = par->height;
  info.Width = par->width;
  info.PixelFormat = par->format;
  info.AttachedPicture = (st->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
  // Only the four interlaced field orders count; progressive and unknown orders leave Interlaced
  // false.
  info.Interlaced = par->field_order == AV_FIELD_TT || par->field_order == AV_FIELD_BB ||
                    par->field_order == AV_FIELD_TB || par->field_order == AV_FIELD_BT;

  // The stream's aspect wins over the codec parameters' aspect unless its numerator is 0.
  const AVRational sar = st->sample_aspect_ratio.num != 0 ? st->sample_aspect_ratio : par->sample_aspect_ratio;
  if (sar.num != 0 && sar.den != 0) {
    info.PixelAspect = static_cast<float>(av_q2d(sar));
    info.SampleAspectNum = sar.num;
    info.SampleAspectDen = sar.den;
    int num = 0;
    int den = 0;
    // The products are taken in 64 bits and reduced with terms capped at 1024*1024. For example,
    // 720x576 with a sample aspect of 16/15 gives 11520/8640, which reduces to 4/3.
    ff::av_reduce(&num, &den, static_cast<int64_t>(par->width) * sar.num, static_cast<int64_t>(par->height) * sar.den,
                  1024 * 1024);
    // A zero height gives a zero denominator, and the display fields then keep their defaults.
    if (den != 0) {
      info.DisplayAspectNum = num;
      info.DisplayAspectDen = den;
      info.DisplayAspect = static_cast<float>(num) / static_cast<float>(den);
    }
  }

  // The average rate is used when both of its parts are nonzero; otherwise r_frame_rate is used as
  // it is.
  const AVRational rate =
      st->avg_frame_rate.num != 0 && st->avg_frame_rate.den != 0 ? st->avg_frame_rate : st->r_frame_rate;
  info.FrameRateNum = rate.num;
  info.FrameRateDen = rate.den;
  // The rotation is rounded to whole degrees and reduced with C++'s sign-keeping %, so -90 stays
  // -90 and 450 becomes 90.
  info.Rotation = static_cast<int>(std::lround(DisplayRotation(st))) % 360;
  info.ColorTransfer = par->color_trc;
  info.ColorPrimaries = par->color_primaries;
  info.ColorSpace = par->color_space;
  return info;
}

}  // namespace engine
