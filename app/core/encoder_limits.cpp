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
  // Windows Media Audio publishes no list but refuses anything above 48 kHz
  // (a 96 kHz studio source): the usual rates up to there.
  if (audioCodec == QLatin1String("wmav1") || audioCodec == QLatin1String("wmav2"))
    return {8000, 11025, 16000, 22050, 32000, 44100, 48000};
  return {};
}

namespace {

int Nearest(const QList<int>& taken, int value) {
  if (taken.isEmpty() || taken.contains(value)) return value;
  int best = taken.first();
  for (const int candidate : taken) {
    const int distance = std::abs(candidate - value), bestDistance = std::abs(best - value);
    if (distance < bestDistance || (distance == bestDistance && candidate > best)) best = candidate;
  }
  return best;
}

}  // namespace

int MaxSampleRate(const QString& audioCodec, const QString& ext) {
  // A WAV file holds any rate; 192 kHz is the most studio sound uses and
  // what players and editors take.
  if (ext == QLatin1String(".wav") && audioCodec.startsWith(QLatin1String("pcm_"))) return 192000;
  return 0;
}

int NearestAcceptedSampleRate(const QString& audioCodec, const QString& ext, int rate) {
  const int highest = MaxSampleRate(audioCodec, ext);
  if (highest > 0 && rate > highest) return highest;
  return Nearest(AcceptedSampleRates(audioCodec, ext), rate);
}

double MinAudioBitRate(const QString& audioCodec) {
  // Both refuse "bitrate too low: got 16000, need 24000" at every rate from
  // 8000 to 48000 Hz, mono and stereo.
  if (audioCodec == QLatin1String("wmav1") || audioCodec == QLatin1String("wmav2")) return 24;
  return 0;
}

bool TakesAudioBitRate(const QString& audioCodec) {
  return !audioCodec.startsWith(QLatin1String("pcm_")) && audioCodec != QLatin1String("flac");
}

QString WavePcmCodec(int sourceBitsPerSample) {
  return sourceBitsPerSample > 16 ? QStringLiteral("pcm_s24le") : QStringLiteral("pcm_s16le");
}

int MaxAudioChannels(const QString& audioCodec) {
  if (audioCodec == QLatin1String("wmav1") || audioCodec == QLatin1String("wmav2")) return 2;
  return 0;
}

int WmaFrameSamples(const QString& audioCodec, int sampleRate) {
  const bool first = audioCodec == QLatin1String("wmav1");
  if ((!first && audioCodec != QLatin1String("wmav2")) || sampleRate <= 0) return 0;
  if (sampleRate <= 16000) return 512;
  if (sampleRate <= 22050 || (first && sampleRate <= 32000)) return 1024;
  return sampleRate <= 48000 ? 2048 : 4096;
}

QList<int> AcceptedFrameRates(const QString& videoCodec) {
  // The standards' table (the NTSC rates aside: the builder writes whole rates).
  if (videoCodec == QLatin1String("mpeg1video") || videoCodec == QLatin1String("mpeg2video"))
    return {24, 25, 30, 50, 60};
  return {};
}

int NearestAcceptedFrameRate(const QString& videoCodec, int fps) {
  return Nearest(AcceptedFrameRates(videoCodec), fps);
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
