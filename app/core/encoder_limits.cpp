#include "core/encoder_limits.h"

#include <QStringList>
#include <cstdlib>

namespace vc {

QList<int> AcceptedSampleRates(const QString& audioCodec, const QString& ext) {
  // The container stores MP3 only at these rates.
  if (ext == QLatin1String(".flv") && audioCodec == QLatin1String("libmp3lame")) return {11025, 22050, 44100};
  // MP4 refuses MP3 below 16000 Hz (MOV takes every rate).
  if (ext == QLatin1String(".mp4") && audioCodec == QLatin1String("libmp3lame"))
    return {16000, 22050, 24000, 32000, 44100, 48000};
  // The encoders' own lists in the media libraries (Debian 12).
  if (audioCodec == QLatin1String("ac3") || audioCodec == QLatin1String("eac3")) return {32000, 44100, 48000};
  if (audioCodec == QLatin1String("mp2")) return {16000, 22050, 24000, 32000, 44100, 48000};
  if (audioCodec == QLatin1String("libmp3lame"))
    return {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  if (audioCodec == QLatin1String("aac"))
    return {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};
  if (audioCodec == QLatin1String("libopus")) return {8000, 12000, 16000, 24000, 48000};
  return {};
}

int NearestAcceptedSampleRate(const QString& audioCodec, const QString& ext, int rate) {
  const QList<int> rates = AcceptedSampleRates(audioCodec, ext);
  if (rates.isEmpty() || rates.contains(rate)) return rate;
  int best = rates.first();
  for (const int candidate : rates) {
    const int distance = std::abs(candidate - rate), bestDistance = std::abs(best - rate);
    if (distance < bestDistance || (distance == bestDistance && candidate > best)) best = candidate;
  }
  return best;
}

bool NeedsEvenFrameSize(const QString& videoCodec) {
  // The few encoders here that keep every chroma sample.
  static const QStringList fullChroma = {"rawvideo", "png", "ffv1", "qtrle", "gif", "bmp"};
  return !videoCodec.isEmpty() && !fullChroma.contains(videoCodec);
}

QSize AcceptedFrameSize(const QString& videoCodec, QSize size) {
  if (!NeedsEvenFrameSize(videoCodec)) return size;
  const auto even = [](int side) { return side % 2 == 0 ? side : qMax(2, side - 1); };
  return QSize(even(size.width()), even(size.height()));
}

}  // namespace vc
