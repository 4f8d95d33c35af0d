#pragma once
// Today's profiles, the rows after the long-standing ones: H.265, AV1, VP9,
// lossless FFV1, animated GIF and the M4A, Opus and FLAC audio files. Their
// setting lists go further than the old ones (sizes up to 3840x2160, bit
// rates up to 50000 kbps, NTSC rates) and their Auto rules keep what the
// source has: its size, frame rate, sample rate and channels.
#include <QString>
#include <QStringList>

namespace vc {

// A row added after the long-standing profiles (container and key as in the
// profile table).
bool IsModernProfile(const QString& container, const QString& key);
bool IsGifProfile(const QString& key);
// The profiles whose video is stored without loss (no bit rate, no quality).
bool IsLosslessProfile(const QString& key);

// Lists after the Auto item, for a modern profile.
QStringList ModernVideoEncoderItems(const QString& key);
QStringList ModernAudioEncoderItems(const QString& container, const QString& key);
QStringList ModernFrameRateItems(const QString& key);
QStringList ModernFrameSizeItems(const QString& key);
QStringList ModernVideoBitRateItems(const QString& key);
QStringList ModernAudioSampleRateItems(const QString& container, const QString& key);

// The engine's codec names Auto stands for.
QString ModernDefaultVideoCodec(const QString& key);
QString ModernDefaultAudioCodec(const QString& container, const QString& key);

// Auto frame size: the source's own (made even), and for GIF at most 480
// pixels wide with the source's shape. "WxH".
QString ModernAutoFrameSize(const QString& key, int sourceWidth, int sourceHeight);
// Auto frame rate text: empty (the source's rate is kept), for GIF 10 fps or
// the source's own when slower.
QString ModernAutoFrameRate(const QString& key, double sourceFrameRate);
// Auto audio bit rate in kbps for the codec: the source's own within the
// codec's useful range; 0 for a lossless codec.
double ModernAutoAudioBitRate(const QString& audioCodec, int sourceBitRate);
// Bit rate (kbps) the bit-rate mode's Auto gives a codec at a size and rate.
int ModernEstimatedVideoBitRate(const QString& videoCodec, int width, int height, double frameRate);

}  // namespace vc
