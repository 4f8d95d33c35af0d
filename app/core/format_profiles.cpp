/*
 * Holds the table of output formats (container, key, shown name) and the lists of choices each
 * format offers. Most list functions hand the request to the output family that OutputFamilyOf
 * picks for the container and key. The Classic functions keep fixed lists by container or key, and
 * ClassicOfferedItems dispatches to them. Audio-only keys get no encoder lists.
 * ItemIndexAfterRefill finds a remembered choice again in a refilled list that starts with an Auto
 * entry.
 */
#include "core/format_profiles.h"

#include "core/encoder_limits.h"
#include "core/output_plan.h"

namespace vc {

// Row order is the row number ProfileField takes and the order FormatDisplayNames returns. Several
// rows share a container and differ only in key, and each audio-only row has the key "audio".
const TFormatProfile FormatProfiles[FormatProfileCount] = {
    {"3gp", "3gp", "3GP - 3GP Video"},
    {"avi", "avi", "AVI - AVI Movie"},
    {"flv", "flv", "FLV - Flash Video"},
    {"mkv", "mkv", "MKV - MKV Video"},
    {"mov", "mov", "MOV - QuickTime"},
    {"mp4", "mp4", "MP4 - MPEG-4 Video"},
    {"mp4", "iphone-h.264", "MP4 - iPhone H.264 Video"},
    {"mp4", "iphone-mpeg4", "MP4 - iPhone MPEG-4 Video"},
    {"mp4", "ipod-h.264", "MP4 - iPod Touch H.264 Video"},
    {"mp4", "ipod-mpeg4", "MP4 - iPod Touch MPEG-4 Video"},
    {"mp4", "psp-h.264", "MP4 - PSP H.264 Video"},
    {"mp4", "psp-mpeg4", "MP4 - PSP MPEG-4 Video"},
    {"mpg", "mpg", "MPG - MPEG Movie"},
    {"wmv", "wmv", "WMV - Windows Media Video"},
    {"aac", "audio", "AAC - Advanced Audio Coding"},
    {"ac3", "audio", "AC3 - Dolby Digital AC-3"},
    {"mp3", "audio", "MP3 - MPEG Layer-3 Audio"},
    {"wav", "audio", "WAV - Waveform Audio"},
    {"wma", "audio", "WMA - Windows Media Audio"},
    {"mp4", "mp4-h.265", "MP4 - H.265/HEVC Video"},
    {"mkv", "mkv-h.265", "MKV - H.265/HEVC Video"},
    {"mp4", "mp4-av1", "MP4 - AV1 Video"},
    {"webm", "webm-av1", "WebM - AV1 Video"},
    {"webm", "webm-vp9", "WebM - VP9 Video"},
    {"mkv", "mkv-ffv1", "MKV - Lossless Video (FFV1 + FLAC)"},
    {"gif", "gif", "GIF - Animated Picture"},
    {"m4a", "audio", "M4A - MPEG-4 Audio (AAC)"},
    {"opus", "audio", "Opus - Opus Audio"},
    {"flac", "audio", "FLAC - Free Lossless Audio"},
};

// Column 0 is the container, 1 the key, 2 the shown name; a row or column out of range gives an
// empty string.
QString ProfileField(int row, int column) {
  if (row < 0 || row >= FormatProfileCount) return QString();
  const TFormatProfile& profile = FormatProfiles[row];
  switch (column) {
    case 0: return QString::fromLatin1(profile.Container);
    case 1: return QString::fromLatin1(profile.Key);
    case 2: return QString::fromLatin1(profile.DisplayName);
    default: return QString();
  }
}

QStringList FormatDisplayNames() {
  QStringList names;
  for (const TFormatProfile& profile : FormatProfiles) names << QString::fromLatin1(profile.DisplayName);
  return names;
}

bool IsAudioOnlyKey(const QString& key) { return key == QLatin1String("audio"); }

bool RotateAllowed(const QString& container, const QString& key) {
  return OutputFamilyOf(container, key).RotateOffered(container, key);
}

// Refused for 3gp and for every mp4 row but plain "mp4", that is the device, H.265 and AV1 mp4
// rows; other containers allow it.
bool ClassicRotateAllowed(const QString& container, const QString& key) {
  if (container == QLatin1String("3gp")) return false;
  return !(container == QLatin1String("mp4") && key != QLatin1String("mp4"));
}

QStringList AudioChannelItems() { return {"Mono", "Stereo"}; }
QStringList AudioSampleRateItems() { return {"8000", "11025", "22050", "44100"}; }
QStringList AspectRatioItems() { return {"4:3", "16:9"}; }

// 200 to 3000 in steps of 100: 29 items.
QStringList VideoBitRateItems() {
  QStringList items;
  for (int rate = 200; rate <= 3000; rate += 100) items << QString::number(rate);
  return items;
}

QStringList VideoBitRateItems(const QString& container, const QString& key) {
  return OutputFamilyOf(container, key).OfferedItems(TOfferedList::VideoBitRates, container, key);
}

QStringList AudioSampleRateItems(const QString& container, const QString& key) {
  return OutputFamilyOf(container, key).OfferedItems(TOfferedList::SampleRates, container, key);
}

QStringList VideoEncoderItems(const QString& container, const QString& key) {
  if (IsAudioOnlyKey(key)) return {};
  return OutputFamilyOf(container, key).OfferedItems(TOfferedList::VideoEncoders, container, key);
}

namespace {

QStringList ClassicVideoEncoderItems(const QString& container, const QString& key) {
  if (container == QLatin1String("3gp")) return {"H.263", "H.264", "MPEG4", "XviD"};
  if (container == QLatin1String("mp4")) {
    // Matched by substring, so the three "-h.264" device keys offer only H.264 and the "-mpeg4"
    // keys MPEG4 and XviD. "mp4-h.265" and "mp4-av1" fall to the last list.
    if (key.contains(QLatin1String("h.264"))) return {"H.264"};
    if (key.contains(QLatin1String("mpeg4"))) return {"MPEG4", "XviD"};
    return {"H.264", "MPEG4", "XviD"};
  }
  if (container == QLatin1String("flv")) return {"H.264", "Sorenson H.263"};
  if (container == QLatin1String("mkv")) return {"H.264", "XviD"};
  if (container == QLatin1String("wmv")) return {"Windows Media Video 7", "Windows Media Video 8"};
  if (container == QLatin1String("mpg")) return {"MPEG-1 video", "MPEG-2 video"};
  // avi, mov, webm, gif and any container not named above get this list.
  return {"H.264", "MPEG4", "XviD"};
}

QStringList ClassicAudioEncoderItems(const QString& container) {
  if (container == QLatin1String("3gp")) return {"AAC"};
  if (container == QLatin1String("avi")) return {"AC3", "MP3"};
  if (container == QLatin1String("flv") || container == QLatin1String("mov") || container == QLatin1String("mp4"))
    return {"AAC", "MP3"};
  if (container == QLatin1String("mpg")) return {"AC3"};
  if (container == QLatin1String("wmv")) return {"Windows Media Audio 1", "Windows Media Audio 2"};
  return {"AAC", "AC3", "MP3"};
}

}  // namespace

QStringList FrameRateItems(const QString& container) {
  // 3gp gets rates from 2 to 15, every other container six rates from 10 to 30.
  if (container == QLatin1String("3gp")) return {"2", "3", "5", "10", "12", "15"};
  return {"10", "12", "15", "20", "25", "30"};
}

namespace {

QStringList ClassicFrameSizeItems(const QString& key) {
  // Only exact keys match here, unlike the encoder lists. Any other key, such as "mp4" or "mkv",
  // gets the general list of eleven sizes.
  if (key == QLatin1String("3gp")) return {"128x96", "176x144", "352x288"};
  if (key == QLatin1String("iphone-h.264")) return {"320x240", "480x320", "640x480", "720x480", "960x640", "1136x640"};
  if (key == QLatin1String("iphone-mpeg4")) return {"320x240", "480x320", "640x480"};
  if (key == QLatin1String("ipod-h.264")) return {"320x240", "480x480", "640x480", "960x640", "1136x640"};
  if (key == QLatin1String("ipod-mpeg4")) return {"320x240", "480x480", "640x480"};
  if (key == QLatin1String("psp-h.264")) return {"320x240", "480x272", "720x480"};
  if (key == QLatin1String("psp-mpeg4")) return {"320x240", "368x208", "480x272"};
  return {"176x144", "192x168", "240x180", "320x240", "352x288", "480x272",
          "640x360", "720x480", "720x576", "800x600", "1024x768"};
}

}  // namespace

// VideoBitRates and SampleRates ignore container and key, AudioEncoders ignores the key and
// FrameSizes the container.
QStringList ClassicOfferedItems(TOfferedList list, const QString& container, const QString& key) {
  switch (list) {
    case TOfferedList::VideoEncoders: return ClassicVideoEncoderItems(container, key);
    case TOfferedList::AudioEncoders: return ClassicAudioEncoderItems(container);
    case TOfferedList::VideoBitRates: return VideoBitRateItems();
    case TOfferedList::SampleRates: return AudioSampleRateItems();
    case TOfferedList::FrameRates: return FrameRateItems(container);
    case TOfferedList::FrameSizes: return ClassicFrameSizeItems(key);
  }
  return {};
}

QStringList AudioEncoderItems(const QString& container, const QString& key) {
  if (IsAudioOnlyKey(key)) return {};
  return OutputFamilyOf(container, key).OfferedItems(TOfferedList::AudioEncoders, container, key);
}

QStringList FrameRateItems(const QString& container, const QString& key) {
  return OutputFamilyOf(container, key).OfferedItems(TOfferedList::FrameRates, container, key);
}

// Sizes depend on the key alone, so the family is picked with an empty container;
// DeviceAutoFrameSize reads this list for the PSP's sizes.
QStringList FrameSizeItems(const QString& key) {
  return OutputFamilyOf(QString(), key).OfferedItems(TOfferedList::FrameSizes, QString(), key);
}

QStringList AudioBitRateItems(const QString& key) {
  // The 3gp key offers eight rates from 4.75 to 12.2 kb/s, every other key nine rates from 16 to
  // 320.
  if (key == QLatin1String("3gp")) return {"4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2", "12.2"};
  return {"16", "32", "48", "64", "96", "128", "160", "192", "320"};
}

QStringList AudioBitRateItems(const QString& container, const QString& key) {
  // Audio-only WAV output gets no bit-rate list at all.
  if (IsAudioOnlyKey(key) && container == QLatin1String("wav")) return {};
  QStringList items = AudioBitRateItems(key);
  if (container == QLatin1String("wma") || container == QLatin1String("wmv")) {
    // Both Windows Media Audio encoders the profiles offer share the floor.
    const double lowest = MinAudioBitRate(QStringLiteral("wmav2"));
    // With the 24 kb/s floor, "16" is dropped, so the wma and wmv lists start at 32.
    items.removeIf([lowest](const QString& item) { return item.toDouble() < lowest; });
  }
  return items;
}

QStringList ResizeModeItems() { return {"Stretch", "Cut", "Fit"}; }
QStringList RotateItems() { return {"0", "90", "180", "270"}; }
QStringList FlipItems() { return {"None", "vertical", "Horizontal"}; }

QStringList WatermarkPositionItems() {
  return {"Left - Top",   "Left - Center",   "Left - Bottom",  "Center - Top",  "Center - Center",
          "Center - Bottom", "Right - Top", "Right - Center", "Right - Bottom"};
}

// itemsAfterAuto is the refilled list without its leading Auto entry, so a found text's index
// moves up by one. The Auto text, or a text no longer offered, gives 0, the Auto entry. Example:
// with {"320x240","640x480"} and "640x480" remembered, indexOf gives 1 and the result is 2.
int ItemIndexAfterRefill(const QStringList& itemsAfterAuto, const QString& rememberedText, const QString& autoText) {
  if (rememberedText == autoText) return 0;
  const int index = itemsAfterAuto.indexOf(rememberedText);
  return index < 0 ? 0 : index + 1;
}

}  // namespace vc
