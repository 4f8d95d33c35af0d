/*
 * Lists the subtitle codecs of an open file and picks the form each can take in a container. MKV
 * copies the picture codecs as well as subrip, ass, ssa and webvtt, and turns the other text
 * codecs into srt. MP4 and MOV convert text to mov_text and WebM converts it to webvtt. Any other
 * pairing gives an empty string, which means the container cannot hold the track.
 */
#include "core/subtitle_options.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/custom_decoder.h"
#include "engine/media_names.h"

namespace vc {

namespace {

bool IsTextCodec(const QString& codec) {
  static const QStringList text = {"subrip", "ass", "ssa", "mov_text", "webvtt", "text", "microdvd"};
  return text.contains(codec);
}

bool IsPictureCodec(const QString& codec) {
  static const QStringList picture = {"dvd_subtitle", "dvb_subtitle", "hdmv_pgs_subtitle", "xsub"};
  return picture.contains(codec);
}

}  // namespace

QStringList SubtitleCodecsOf(const engine::TCustomDecoder& decoder) {
  QStringList codecs;
  const AVFormatContext* context = decoder.FormatContext();
  // Without an open format context the list is simply empty.
  if (!context) return codecs;
  // Only subtitle streams are listed, so an entry's position in the list is not its stream index
  // in the file.
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* parameters = context->streams[i]->codecpar;
    if (parameters && parameters->codec_type == AVMEDIA_TYPE_SUBTITLE)
      codecs << QString::fromStdString(engine::CodecIdName(parameters->codec_id));
  }
  return codecs;
}

QString SubtitleCodecFor(const QString& container, const QString& sourceCodec) {
  if (container == QLatin1String("mkv")) {
    if (IsPictureCodec(sourceCodec)) return QStringLiteral("copy");
    if (sourceCodec == QLatin1String("subrip") || sourceCodec == QLatin1String("ass") ||
        sourceCodec == QLatin1String("ssa") || sourceCodec == QLatin1String("webvtt"))
      return QStringLiteral("copy");
    return IsTextCodec(sourceCodec) ? QStringLiteral("srt") : QString();
  }
  if (!IsTextCodec(sourceCodec)) return QString();
  if (container == QLatin1String("mp4") || container == QLatin1String("mov")) return QStringLiteral("mov_text");
  if (container == QLatin1String("webm")) return QStringLiteral("webvtt");
  return QString();
}

bool IsPictureSubtitleCodec(const QString& codec) { return IsPictureCodec(codec); }

}  // namespace vc
