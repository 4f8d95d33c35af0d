/*
 * Answers, for a profile's container and key, the encoder, size, rate and bit-rate lists, the
 * engine codec names Auto stands for, and the Auto values worked out from the source. Every answer
 * comes from plain text comparisons of the key and container, so a key that matches no test gets
 * empty lists and an empty codec name. The Auto helpers take the source's figures and return text
 * or numbers: an even frame size, a capped GIF size and rate, an audio bit rate held to the
 * codec's range, and a video bit rate estimated from bits per pixel. The functions keep no state
 * and can be called in any order.
 */
#include "core/modern_profiles.h"

#include <algorithm>
#include <cmath>

namespace vc {

namespace {

bool Is(const QString& text, const char* word) { return text == QLatin1String(word); }

bool IsHevcKey(const QString& key) { return Is(key, "mp4-h.265") || Is(key, "mkv-h.265"); }
bool IsAv1Key(const QString& key) { return Is(key, "mp4-av1") || Is(key, "webm-av1"); }

bool IsModernVideoKey(const QString& key) {
  return IsHevcKey(key) || IsAv1Key(key) || Is(key, "webm-vp9") || IsLosslessProfile(key) || IsGifProfile(key);
}

bool IsModernAudioContainer(const QString& container) {
  return Is(container, "m4a") || Is(container, "opus") || Is(container, "flac");
}

// Halves, truncates and doubles, so the result rounds down to an even number and is never below 2:
// 853.7 gives 426 and then 852, and 1 gives 0 and then 2.
int EvenDown(double value) { return std::max(2, static_cast<int>(value / 2) * 2); }

}  // namespace

bool IsModernProfile(const QString& container, const QString& key) {
  return IsModernVideoKey(key) || (Is(key, "audio") && IsModernAudioContainer(container));
}

bool IsGifProfile(const QString& key) { return Is(key, "gif"); }
bool IsLosslessProfile(const QString& key) { return Is(key, "mkv-ffv1"); }

QStringList ModernVideoEncoderItems(const QString& key) {
  if (IsHevcKey(key)) return {"H.265"};
  if (IsAv1Key(key)) return {"AV1"};
  if (Is(key, "webm-vp9")) return {"VP9"};
  if (IsLosslessProfile(key)) return {"FFV1"};
  if (IsGifProfile(key)) return {"GIF"};
  return {};
}

QStringList ModernAudioEncoderItems(const QString& container, const QString& key) {
  // Audio-only and GIF rows get no list of their own.
  if (Is(key, "audio") || IsGifProfile(key)) return {};
  if (Is(container, "webm")) return {"Opus"};
  // This check comes before the MKV test, so the lossless row gets only FLAC and not the full MKV
  // list.
  if (IsLosslessProfile(key)) return {"FLAC"};
  if (Is(container, "mkv")) return {"AAC", "Opus", "FLAC", "AC3"};
  return {"AAC", "Opus", "AC3"};  // MP4 carries all three
}

QStringList ModernFrameRateItems(const QString& key) {
  if (IsGifProfile(key)) return {"5", "8", "10", "12", "15", "20", "25"};
  return {"10", "12", "15", "20", "23.976", "24", "25", "29.97", "30", "50", "59.94", "60"};
}

QStringList ModernFrameSizeItems(const QString& key) {
  if (IsGifProfile(key)) return {"240x135", "320x180", "320x240", "480x270", "480x360", "640x360", "640x480"};
  return {"320x240", "426x240", "640x360", "640x480", "720x480", "720x576", "854x480", "960x540", "1024x768",
          "1280x720", "1920x1080", "2560x1440", "3840x2160"};
}

QStringList ModernVideoBitRateItems(const QString& key) {
  if (IsGifProfile(key) || IsLosslessProfile(key)) return {};
  return {"250",  "500",  "750",   "1000",  "1500",  "2000",  "2500",  "3000",  "4000", "5000",
          "6000", "8000", "10000", "12000", "15000", "20000", "25000", "30000", "40000", "50000"};
}

// Opus and WebM are tested before GIF, so their list is used whatever the key.
QStringList ModernAudioSampleRateItems(const QString& container, const QString& key) {
  // Opus codes at 48 kHz inside; the lower rates are its narrower bands.
  if (Is(container, "opus") || Is(container, "webm")) return {"8000", "12000", "16000", "24000", "48000"};
  if (IsGifProfile(key)) return {};
  return {"8000", "11025", "16000", "22050", "32000", "44100", "48000", "88200", "96000"};
}

QString ModernDefaultVideoCodec(const QString& key) {
  if (IsHevcKey(key)) return QStringLiteral("libx265");
  if (IsAv1Key(key)) return QStringLiteral("libsvtav1");
  if (Is(key, "webm-vp9")) return QStringLiteral("libvpx-vp9");
  if (IsLosslessProfile(key)) return QStringLiteral("ffv1");
  if (IsGifProfile(key)) return QStringLiteral("gif");
  return QString();
}

QString ModernDefaultAudioCodec(const QString& container, const QString& key) {
  if (IsGifProfile(key)) return QString();
  if (Is(container, "opus") || Is(container, "webm")) return QStringLiteral("libopus");
  if (Is(container, "flac") || IsLosslessProfile(key)) return QStringLiteral("flac");
  return QStringLiteral("aac");
}

QString ModernAutoFrameSize(const QString& key, int sourceWidth, int sourceHeight) {
  // An unknown or zero source dimension gives an empty size.
  if (sourceWidth <= 0 || sourceHeight <= 0) return QString();
  double width = sourceWidth, height = sourceHeight;
  // A GIF stores every picture whole: a small one keeps the file small.
  if (IsGifProfile(key) && width > 480) {
    // Keeps the source's shape at 480 wide: 1920x1080 becomes 480x270, and 720x576 becomes
    // 480x384. Height is rounded before EvenDown and width is not, so a non-GIF 1921x1081 becomes
    // 1920x1080.
    height = height * 480 / width;
    width = 480;
  }
  return QStringLiteral("%1x%2").arg(EvenDown(width)).arg(EvenDown(std::round(height)));
}

QString ModernAutoFrameRate(const QString& key, double sourceFrameRate) {
  if (!IsGifProfile(key)) return QString();
  // A known rate below 10 is kept, truncated and at least 1: 7.5 gives "7" and 0.5 gives "1". A
  // rate of 10 or more, or a zero or negative one, gives "10".
  if (sourceFrameRate > 0 && sourceFrameRate < 10) return QString::number(std::max(1, static_cast<int>(sourceFrameRate)));
  return QStringLiteral("10");
}

double ModernAutoAudioBitRate(const QString& audioCodec, int sourceBitRate) {
  if (audioCodec == QLatin1String("flac")) return 0;
  // A source rate of 1000 bit/s or less counts as unknown, and the codec's middle value is used
  // instead (96 for Opus, 128 for the rest).
  const double source = sourceBitRate > 1000 ? sourceBitRate / 1000.0 : 0;
  const bool opus = audioCodec == QLatin1String("libopus");
  const double low = opus ? 64 : 96, high = opus ? 160 : 192;
  if (source <= 0) return opus ? 96 : 128;
  // Any codec other than libopus uses the 96 to 192 range. An AAC source at 256000 bit/s becomes
  // 256 and is clamped to 192, and an Opus source at 48000 becomes 64.
  return std::clamp(std::round(source), low, high);
}

int ModernEstimatedVideoBitRate(const QString& videoCodec, int width, int height, double frameRate) {
  // Bits per pixel that give about the Standard quality on camera pictures.
  double bitsPerPixel = 0.08;
  if (videoCodec == QLatin1String("libx265")) bitsPerPixel = 0.05;
  if (videoCodec == QLatin1String("libsvtav1")) bitsPerPixel = 0.045;
  if (videoCodec == QLatin1String("libvpx-vp9")) bitsPerPixel = 0.055;
  const double fps = frameRate > 0 ? frameRate : 25;
  // For libx265 at 1920x1080 and 25 fps: 2073600 × 25 × 0.05 / 1000 = 2592 kbps. This is rounded
  // to the nearest 10, giving 2590, and then held between 100 and 50000. A codec not named above
  // keeps 0.08, and a rate of zero or less counts as 25 fps.
  const double kbps = static_cast<double>(width) * height * fps * bitsPerPixel / 1000;
  return static_cast<int>(std::clamp(std::round(kbps / 10) * 10, 100.0, 50000.0));
}

}  // namespace vc
