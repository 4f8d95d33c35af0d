#pragma once
// What the encoders accept, for the Auto choices the builder makes and for
// the check of explicit choices before a conversion starts.
#include <QList>
#include <QSize>
#include <QString>

namespace vc {

// The sample rates the audio encoder takes in that container (".flv"...);
// empty when it takes any.
QList<int> AcceptedSampleRates(const QString& audioCodec, const QString& ext);
// The highest sample rate the audio encoder takes in that container where
// it takes any rate up to one; 0 when there is no such limit.
int MaxSampleRate(const QString& audioCodec, const QString& ext);
// rate itself when it is taken, else the nearest rate taken (the higher
// one on a tie).
int NearestAcceptedSampleRate(const QString& audioCodec, const QString& ext, int rate);

// The lowest audio bit rate the encoder codes, kb/s (the same at every
// sample rate and channel count it takes); 0 when it has none.
double MinAudioBitRate(const QString& audioCodec);
// The PCM and lossless encoders take no bit rate.
bool TakesAudioBitRate(const QString& audioCodec);
// PCM in a WAV file: 24-bit for a source with more than 16 bits per sample,
// else 16-bit.
QString WavePcmCodec(int sourceBitsPerSample);

// The most channels the audio encoder codes (Windows Media Audio: two, and it
// does not mix down by itself); 0 when the engine finds a layout it takes.
int MaxAudioChannels(const QString& audioCodec);

// The samples of one Windows Media Audio frame at that rate (the media
// libraries' rule); 0 for any other encoder. The encoder's first frame of
// sound is not heard when decoded: a frame of silence put before the sound
// takes that loss.
int WmaFrameSamples(const QString& audioCodec, int sampleRate);

// The whole frame rates the video encoder takes (MPEG-1 and MPEG-2: the
// standard rates only); empty when it takes any.
QList<int> AcceptedFrameRates(const QString& videoCodec);
// fps itself when it is taken, else the nearest rate taken (the higher one
// on a tie).
int NearestAcceptedFrameRate(const QString& videoCodec, int fps);

// The video encoder works on 4:2:0 pictures: both sides must be even.
bool NeedsEvenFrameSize(const QString& videoCodec);
// The size itself, or each odd side one pixel smaller (at least 2).
QSize AcceptedFrameSize(const QString& videoCodec, QSize size);

}  // namespace vc
