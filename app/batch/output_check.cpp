#include "batch/output_check.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "engine/decoder.h"

namespace vc {

int64_t ExpectedOutputDuration(const TCusOutputOptions& record) {
  if (ClipInForce(record)) return record.ClipEnd - record.ClipStart;
  return record.SrcDuration;
}

namespace {

// Longest of the container's and the streams' durations, µs; -1 unknown.
int64_t MeasuredDuration(engine::TFFDecoder& decoder) {
  int64_t longest = decoder.GetFileInfo().Duration;
  if (decoder.VideoStreamCount() > 0) longest = std::max(longest, decoder.GetVideoInfo().DurationUs);
  if (decoder.AudioStreamCount() > 0) longest = std::max(longest, decoder.GetAudioInfo().DurationUs);
  return longest;
}

QString Seconds(int64_t us) { return QString::number(us / 1e6, 'f', 1) + QStringLiteral(" s"); }

// Containers write their length into a header before (or without) writing
// the data, so a cut-off file can still claim its full length. Pictures that
// decode near the end prove the video is there.
bool VideoReaches(engine::TFFDecoder& decoder, int64_t time) {
  if (!decoder.Seek(engine::sfBackward, time)) return false;
  for (int pictures = 0; pictures < 1000; ++pictures) {
    if (!decoder.Decode()) return false;
    if (decoder.FramePTS() >= time) return true;
  }
  return false;
}

// A constant-rate audio stream needs about rate x length bytes; a file with
// far fewer has lost its end whatever its header says.
bool AudioBytesMissing(engine::TFFDecoder& decoder, int64_t expectedDuration) {
  if (decoder.VideoStreamCount() > 0 || decoder.AudioStreamCount() <= 0) return false;
  const int64_t bitRate = decoder.GetAudioInfo().BitRate;
  const int64_t size = decoder.FileSize();
  if (bitRate <= 0 || size <= 0) return false;
  const double neededBytes = bitRate / 8.0 * (expectedDuration / 1e6);
  return size < neededBytes / 2;
}

}  // namespace

TOutputCheck CheckTaskOutput(const QString& fileName, int64_t expectedDuration) {
  TOutputCheck check;
  const QFileInfo info(fileName);
  if (!info.exists()) {
    check.Reason = QStringLiteral("The output file is missing: %1").arg(fileName);
    return check;
  }
  if (info.size() == 0) {
    check.Reason = QStringLiteral("The output file is empty: %1").arg(fileName);
    return check;
  }
  int64_t duration = -1;
  try {
    engine::TFFDecoder decoder;
    if (!decoder.OpenFile(fileName.toStdString())) {
      check.Reason = QStringLiteral("The output file cannot be read: %1 (%2)")
                         .arg(fileName, QString::fromStdString(decoder.LastErrorText()));
      return check;
    }
    if (decoder.VideoStreamCount() <= 0 && decoder.AudioStreamCount() <= 0) {
      check.Reason = QStringLiteral("The output file has no audio or video: %1").arg(fileName);
      return check;
    }
    duration = MeasuredDuration(decoder);
    if (expectedDuration > 0 && duration >= 0) {
      const int64_t tolerance = std::max<int64_t>(1'000'000, expectedDuration / 10);
      const int64_t mustReach = std::max<int64_t>(0, expectedDuration - tolerance);
      const bool videoShort = decoder.VideoStreamCount() > 0 && !VideoReaches(decoder, mustReach);
      if (videoShort || AudioBytesMissing(decoder, expectedDuration)) {
        check.Reason = QStringLiteral("The output file is shorter than asked for: %1 (its data ends before %2)")
                           .arg(fileName, Seconds(mustReach));
        return check;
      }
    }
  } catch (const std::exception& error) {
    check.Reason = QStringLiteral("The output file cannot be checked: %1 (%2)")
                       .arg(fileName, QString::fromUtf8(error.what()));
    return check;
  }
  if (expectedDuration > 0) {
    // Encoders and containers round the end by a frame or a packet; a loss of
    // a tenth (at least a second) is no rounding.
    const int64_t tolerance = std::max<int64_t>(1'000'000, expectedDuration / 10);
    if (duration < 0 || duration < expectedDuration - tolerance) {
      check.Reason = QStringLiteral("The output file is shorter than asked for: %1 (%2 of %3)")
                         .arg(fileName, duration < 0 ? QStringLiteral("unknown length") : Seconds(duration),
                              Seconds(expectedDuration));
      return check;
    }
  }
  check.Ok = true;
  return check;
}

}  // namespace vc
