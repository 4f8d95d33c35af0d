/*
 * Turns library values into display text or numbers (durations, the local UTC offset, Unix times
 * as day counts, frame durations, codec, media and picture type names, display rotation), checks
 * file names for image extensions, and picks per-stream codec options out of one dictionary. Most
 * functions stand alone. LocalOffsetAt feeds both TimeZoneText and UnixTimeToDateTime, and
 * FindOption feeds FilterCodecOptions. SetupFindStreamInfoOptions calls FilterCodecOptions once
 * per stream with no codec given, so the default decoder or encoder for each stream's id is looked
 * up.
 */
#include "options/option_helpers.h"

#include <strings.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "engine/exceptions.h"
#include "util/format.h"

namespace engine {

namespace {

// Local offset from UTC in seconds at the given moment.
long LocalOffsetAt(time_t moment) {
  // Zero-initialised so that a failed conversion leaves nothing half-filled.
  struct tm local {};
  // When the conversion fails, 0 is returned, so callers treat the moment as UTC.
  if (localtime_r(&moment, &local) == nullptr) return 0;
  // tm_gmtoff holds seconds east of UTC, for example 19800 for UTC+05:30 and -14400 for UTC-04:00,
  // with daylight saving already applied.
  return local.tm_gmtoff;
}

// Trims spaces, tabs, CR and LF from both ends. A null pointer or an all-whitespace text gives "",
// and "  H.264 \n" gives "H.264" (last - first + 1 is the kept length).
std::string Trimmed(const char* text) {
  if (text == nullptr) return std::string();
  std::string_view view(text);
  const auto first = view.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::string();
  const auto last = view.find_last_not_of(" \t\r\n");
  return std::string(view.substr(first, last - first + 1));
}

// Searches the options of a class without an instance of it.
const AVOption* FindOption(const AVClass* const* cls, const char* name, int flags) {
  // AV_OPT_SEARCH_FAKE_OBJ makes the library treat cls as a pointer to a class pointer instead of
  // a real object. Only options carrying every bit in flags are found, and a miss returns null.
  return ff::av_opt_find(const_cast<const AVClass**>(cls), name, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ);
}

}  // namespace

std::string FormatDuration(int64_t us) {
  if (us == AV_NOPTS_VALUE) return "N/A";
  // Rounded to the nearest millisecond; a negative time gets one sign in
  // front rather than one per field.
  const bool negative = us < 0;
  // Negating in unsigned arithmetic keeps INT64_MIN from overflowing: its magnitude, 2^63, fits in
  // uint64_t.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(us) : static_cast<uint64_t>(us);
  // Adding 500 us rounds to the nearest millisecond, so 1234567 us becomes 1235067 and prints as
  // 00:00:01.235.
  const uint64_t t = magnitude <= UINT64_MAX - 500 ? magnitude + 500 : magnitude;
  // Trace for 3723456789 us: t = 3723457289 gives 1 hour, then 62 % 60 = 2 minutes, 3723 % 60 = 3
  // seconds and 457289 / 1000 = 457 ms, printed as "01:02:03.457".
  const uint64_t hours = t / (UINT64_C(3600) * 1000000);
  const int minutes = static_cast<int>(t / (UINT64_C(60) * 1000000) % 60);
  const int seconds = static_cast<int>(t / 1000000 % 60);
  const int milliseconds = static_cast<int>(t % 1000000 / 1000);
  // The %.2 precision pads each field to at least two digits (three for ms). More than 99 hours
  // just prints more digits.
  return Format("%s%.2llu:%.2d:%.2d.%.3d", negative ? "-" : "", static_cast<unsigned long long>(hours), minutes,
                seconds, milliseconds);
}

std::string TimeZoneText() {
  const long offset = LocalOffsetAt(std::time(nullptr));
  // A zero offset and a failed local-time lookup both show as plain "UTC".
  if (offset == 0) return "UTC";
  // The sign comes from offset itself rather than from the hour field, so -1800 prints as
  // "UTC-00:30" and not "UTC+00:-30".
  const long magnitude = std::labs(offset);
  return Format("UTC%c%.2d:%.2d", offset < 0 ? '-' : '+', static_cast<int>(magnitude / 3600),
                static_cast<int>(magnitude % 3600 / 60));
}

double UnixTimeToDateTime(int64_t seconds) {
  // 25569 is 1970-01-01 in the day count that starts at 1899-12-30; the
  // offset is the one in force at that moment (daylight saving included).
  const long offset = LocalOffsetAt(static_cast<time_t>(seconds));
  // Worked example: second 0 with an offset of 3600 gives 0 + 25569 + 3600/86400, about
  // 25569.0417.
  return static_cast<double>(seconds) / 86400.0 + 25569.0 + static_cast<double>(offset) / 86400.0;
}

int64_t FrameDuration(AVRational rate) {
  // The multiplication is done in int64 before the integer division, so 30000/1001 gives
  // 1000000*1001/30000 = 33366 (truncated from 33366.67).
  if (rate.num != 0 && rate.den != 0) return INT64_C(1000000) * rate.den / rate.num;
  // A zero numerator or denominator falls back to 40000 us, one frame at 25 fps.
  return 1000000 / 25;
}

std::string FileNameToLibrary(const std::string& utf8Name) { return utf8Name; }

std::string LibraryToFileName(const std::string& libraryName) { return libraryName; }

bool IsImageFileName(const std::string& fileName) {
  // ff_guess_image2_codec is tested as a pointer. When it is present, the library decides and the
  // table below is not used.
  if (ff::ff_guess_image2_codec) return ff::ff_guess_image2_codec(fileName.c_str()) != AV_CODEC_ID_NONE;
  static constexpr std::array<const char*, 54> extensions = {
      "jpeg", "jpg", "jps", "mpo", "ljpg", "jls", "png", "pns", "mng", "ppm", "pnm", "pgm",
      "pgmyuv", "pbm", "pam", "pix", "dds", "mpg1-img", "mpg2-img", "mpg4-img", "ffv1-img", "y",
      "raw", "bmp", "tga", "tiff", "tif", "sgi", "ptx", "pcx", "pic", "pct", "pict", "sun", "ras",
      "rs", "im1", "im8", "im24", "im32", "sunras", "svg", "svgz", "j2c", "jp2", "jpc", "j2k",
      "dpx", "exr", "yuv10", "webp", "xbm", "xface", "xwd"};
  // The last dot is taken, so "a.tar.png" checks "png". With "dir.v1/file" the candidate is
  // "v1/file", which matches nothing.
  const auto dot = fileName.rfind('.');
  if (dot == std::string::npos) return false;
  // "name." yields an empty extension, which no table entry equals.
  const char* extension = fileName.c_str() + dot + 1;
  for (const char* candidate : extensions)
    if (strcasecmp(extension, candidate) == 0) return true;
  return false;
}

std::string CodecDisplayName(const AVCodecParameters* par, bool encoder, bool longName) {
  // A null par and AV_CODEC_ID_NONE both print "none", before any lookup.
  if (par == nullptr || par->codec_id == AV_CODEC_ID_NONE) return "none";
  if (const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get(par->codec_id)) {
    // A descriptor without a short name prints as "" rather than passing null to Format.
    const char* name = descriptor->name ? descriptor->name : "";
    // Trimmed copes with a null long_name, giving "h264()" in that case.
    if (longName) return Format("%s(%s)", name, Trimmed(descriptor->long_name).c_str());
    return name;
  }
  // The id has no descriptor. After this warning, the registered encoder or decoder (chosen by the
  // encoder flag) supplies the name.
  ff::av_log(nullptr, AV_LOG_WARNING, "Codec 0x%x is not in the full list.\n", static_cast<unsigned>(par->codec_id));
  const AVCodec* codec = encoder ? ff::avcodec_find_encoder(par->codec_id) : ff::avcodec_find_decoder(par->codec_id);
  if (codec != nullptr && codec->name != nullptr) return codec->name;
  return "unknown_codec";
}

// type is compared against the AVMEDIA_TYPE values. Anything else, negative values included, gives
// "Unknown".
const char* MediaTypeName(int type) {
  switch (type) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
  }
}

// Any value outside the listed AV_PICTURE_TYPE cases, including AV_PICTURE_TYPE_NONE, gives
// "Unknown".
const char* PictureTypeName(int type) {
  switch (type) {
    case AV_PICTURE_TYPE_I: return "Intra";
    case AV_PICTURE_TYPE_P: return "Predicted";
    case AV_PICTURE_TYPE_B: return "Bi-dir predicted";
    case AV_PICTURE_TYPE_S: return "S(GMC)-VOP MPEG4";
    case AV_PICTURE_TYPE_SI: return "Switching Intra";
    case AV_PICTURE_TYPE_SP: return "Switching Predicted";
    case AV_PICTURE_TYPE_BI: return "BI type";
    default: return "Unknown";
  }
}

std::string DictValueOrDefault(const TDictionary& dict, const std::string& key, const std::string& def) {
  const char* value = dict.Get(key);
  // Only a missing key (null from Get) yields def. A key stored with an empty value returns "".
  return value ? std::string(value) : def;
}

double DisplayRotation(const AVStream* st) {
  if (st == nullptr) return 0;
  size_t size = 0;
  // size receives the side-data byte count. Null means the stream has no display matrix.
  const uint8_t* matrix = ff::av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // A full 3x3 matrix of int32 is 36 bytes. Anything shorter is treated as no rotation.
  if (matrix == nullptr || size < 9 * sizeof(int32_t)) return 0;
  // The matrix gives the counter-clockwise angle; callers want clockwise.
  double angle = -ff::av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  // A degenerate matrix has no angle; showing it unrotated is the safe choice.
  if (std::isnan(angle)) return 0;
  // The bias (0.9 degree) folds angles just below a full turn to about 0.
  angle -= 360 * std::floor(angle / 360 + 0.0025);
  // Warns when the angle is more than 2 degrees from a multiple of 90. For 359.5: floor(0.99861 +
  // 0.0025) = 1, giving -0.5, which is 0.5 from 0, so there is no warning and -0.5 is returned.
  if (std::fabs(angle - 90 * std::round(angle / 90)) > 2) {
    // The warnings only log. The odd angle is still returned unchanged.
    ff::av_log(nullptr, AV_LOG_WARNING, "Odd rotation angle.\n");
    ff::av_log(nullptr, AV_LOG_WARNING,
               "If you want to help, upload a sample of this file to https://streams.videolan.org/upload/ "
               "and contact the ffmpeg-devel mailing list. (ffmpeg-devel@ffmpeg.org)\n");
  }
  return angle;
}

TDictionary FilterCodecOptions(const TDictionary& opts, AVCodecID id, AVFormatContext* s, AVStream* st,
                               const AVCodec* codec) {
  TDictionary result;
  // Only a muxing context has oformat set, so this picks between encoder and decoder handling for
  // the whole call.
  const bool output = s->oformat != nullptr;
  // The default lookup can still leave codec null, and the filter below then keeps every
  // unspecified key.
  if (codec == nullptr) codec = output ? ff::avcodec_find_encoder(id) : ff::avcodec_find_decoder(id);

  // Each option the library finds must carry all of these bits: the encoding or decoding bit plus
  // the bit for the stream's kind.
  int flags = output ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
  char prefix = 0;
  switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      prefix = 'v';
      flags |= AV_OPT_FLAG_VIDEO_PARAM;
      break;
    case AVMEDIA_TYPE_AUDIO:
      prefix = 'a';
      flags |= AV_OPT_FLAG_AUDIO_PARAM;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      prefix = 's';
      flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
      break;
    // Data, attachment and unknown streams keep prefix 0, so the prefixed form below is never
    // tried for them.
    default:
      break;
  }

  const AVClass* codecClass = ff::avcodec_get_class();
  // Walks every entry in the dictionary's own order.
  for (const AVDictionaryEntry* entry = opts.Next(nullptr); entry != nullptr; entry = opts.Next(entry)) {
    std::string name = entry->key;
    // Only the first colon splits, so "x:0:1" has the specifier "0:1".
    const auto colon = name.find(':');
    if (colon != std::string::npos) {
      const std::string specifier = name.substr(colon + 1);
      const int match = ff::avformat_match_stream_specifier(s, st, specifier.c_str());
      // A negative result means the specifier could not be parsed. It aborts the whole call, not
      // just this key.
      if (match < 0) {
        ff::av_log(s, AV_LOG_ERROR, "Invalid stream specifier: %s.\n", specifier.c_str());
        throw FFmpegException("invalid stream specification");
      }
      // The specifier is valid but names another stream, so the key is skipped for st.
      if (match == 0) continue;
      // "b:v" on a video stream is stored as "b" from here on.
      name.resize(colon);
    }

    // A key is kept when it is a generic codec option for these flags or a private option of
    // codec. When codec is null, every key is kept unchecked.
    if (FindOption(&codecClass, name.c_str(), flags) || codec == nullptr ||
        (codec->priv_class && FindOption(&codec->priv_class, name.c_str(), flags))) {
      result.Set(name, entry->value);
    } else if (prefix != 0 && name.size() > 1 && name[0] == prefix &&
               FindOption(&codecClass, name.c_str() + 1, flags)) {
      result.Set(name.substr(1), entry->value);
    }
  }
  return result;
}

std::vector<TDictionary> SetupFindStreamInfoOptions(AVFormatContext* s, const TDictionary& codecOpts) {
  std::vector<TDictionary> result;
  // A null context or one with no streams yields an empty vector.
  if (s == nullptr || s->nb_streams == 0) return result;
  result.reserve(s->nb_streams);
  for (unsigned i = 0; i < s->nb_streams; ++i)
    result.push_back(FilterCodecOptions(codecOpts, s->streams[i]->codecpar->codec_id, s, s->streams[i], nullptr));
  return result;
}

}  // namespace engine
