#include "core/subtitle_options.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/modern_profiles.h"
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
  if (!context) return codecs;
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
  if (container == QLatin1String("mp4")) return QStringLiteral("mov_text");
  if (container == QLatin1String("webm")) return QStringLiteral("webvtt");
  return QString();
}

QString SubtitleAndMetadataOptions(const QString& container, const QString& key, const QStringList& sourceCodecs) {
  QString maps, codecs;
  int kept = 0;
  const bool video = !key.isEmpty() && key != QLatin1String("audio") && !IsGifProfile(key);
  for (int i = 0; video && i < sourceCodecs.size(); ++i) {
    const QString codec = SubtitleCodecFor(container, sourceCodecs[i]);
    if (codec.isEmpty()) continue;
    maps += QStringLiteral(" -map 0:s:%1").arg(i);
    codecs += QStringLiteral(" -c:s:%1 %2").arg(kept++).arg(codec);
  }
  // With subtitles mapped by hand the picture and the sound are mapped too;
  // "V" passes over cover pictures, "?" allows a source without sound.
  QString options = kept > 0 ? QStringLiteral("-map 0:V:0 -map 0:a:0?") + maps + codecs : QStringLiteral("-sn");
  return options + QStringLiteral(" -map_metadata 0 -map_chapters 0");
}

}  // namespace vc
