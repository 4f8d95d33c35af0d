/*
 * Maps the encoder names shown in the lists onto the engine's codec names. Video names must match
 * a row of a fixed table exactly, with case counting. Audio names are compared lower-cased. Any
 * text not matched comes back lower-cased, so "AAC" becomes "aac".
 */
#include "core/encoder_codec_names.h"

namespace vc {

QString VideoCodecName(const QString& displayText) {
  static const struct {
    const char* Display;
    const char* Codec;
  } table[] = {{"H.263", "h263"},
               {"H.264", "libx264"},
               {"XviD", "libxvid"},
               {"MPEG4", "mpeg4"},
               {"Sorenson H.263", "flv"},
               {"Windows Media Video 7", "wmv1"},
               {"Windows Media Video 8", "wmv2"},
               {"MPEG-1 video", "mpeg1video"},
               {"MPEG-2 video", "mpeg2video"},
               {"H.265", "libx265"},
               {"AV1", "libsvtav1"},
               {"VP9", "libvpx-vp9"}};
  for (const auto& row : table)
    if (displayText == QLatin1String(row.Display)) return QString::fromLatin1(row.Codec);
  // No row matched: an unlisted name such as "FFV1" comes back as "ffv1".
  return displayText.toLower();
}

QString AudioCodecName(const QString& displayText) {
  // Lower-casing first lets "MP3" and "mp3" both give "libmp3lame".
  const QString lower = displayText.toLower();
  if (lower == QLatin1String("mp3")) return QStringLiteral("libmp3lame");
  if (lower == QLatin1String("windows media audio 1")) return QStringLiteral("wmav1");
  if (lower == QLatin1String("windows media audio 2")) return QStringLiteral("wmav2");
  if (lower == QLatin1String("amr")) return QStringLiteral("libopencore_amrnb");
  if (lower == QLatin1String("opus")) return QStringLiteral("libopus");
  return lower;
}

}  // namespace vc
