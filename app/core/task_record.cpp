/*
 * Helpers that act on one task record. One puts the output settings the removal commands reset
 * back to Auto. Others put a "/" on the output folder, shift the clip start by a negative first
 * picture time, tell whether a clip applies, and copy a probe's Src* findings into a task without
 * touching its settings, clip or view.
 */
#include "core/task_record.h"

namespace vc {

void ResetSettings(TCusOutputOptions& record) {
  record.VideoEncoder.clear();
  record.FrameSize.clear();
  record.VideoBitRate.clear();
  record.FrameRate.clear();
  record.AspectRatio.clear();
  record.AudioEncoder.clear();
  record.AudioBitRate.clear();
  record.SampleRate.clear();
  record.ChannelIndex = 0;
  record.QualityIndex = 0;
  record.ResizeMode = rmStretch;
  record.WatermarkActive = false;
  record.Rotate = QStringLiteral("0");
}

QString WithTrailingSlash(const QString& folder) {
  if (folder.isEmpty() || folder.endsWith(QLatin1Char('/'))) return folder;
  return folder + QLatin1Char('/');
}

int64_t ClipOutputStartOf(int64_t clipStart, int64_t firstPts) {
  // Both sentinels are excluded because NoTime is the minimum and would pass the negative test,
  // and subtracting it would overflow. Example: clipStart 5000000 and firstPts -1000000 give
  // 6000000.
  if (firstPts != UnsetTime && firstPts != NoTime && firstPts < 0) return clipStart - firstPts;
  return clipStart;
}

bool ClipInForce(const TCusOutputOptions& record) {
  // An unset clip end is NoTime, the minimum, so it never lies after a start; equal start and end
  // also count as no clip.
  return record.CutEnabled && record.CutChecked && record.ClipEnd > record.ClipStart;
}

// Valid, FileName, InputFormat and CutEnabled are not copied and stay the target's.
void CopySourceProperties(const TSourceFacts& from, TSourceFacts& to) {
  to.SrcDuration = from.SrcDuration;
  to.SrcWidth = from.SrcWidth;
  to.SrcHeight = from.SrcHeight;
  to.SrcFrameRate = from.SrcFrameRate;
  to.SrcVideoBitRate = from.SrcVideoBitRate;
  to.SrcAudioBitRate = from.SrcAudioBitRate;
  to.SrcSampleRate = from.SrcSampleRate;
  to.SrcChannels = from.SrcChannels;
  to.SrcAudioBits = from.SrcAudioBits;
  to.SrcSubtitleCodecs = from.SrcSubtitleCodecs;
  to.SrcRotation = from.SrcRotation;
  to.SrcSarNum = from.SrcSarNum;
  to.SrcSarDen = from.SrcSarDen;
  to.SrcInterlaced = from.SrcInterlaced;
  to.SrcColorTransfer = from.SrcColorTransfer;
  to.SrcMediaDuration = from.SrcMediaDuration;
  to.SrcMissingEnd = from.SrcMissingEnd;
  to.SrcAudioTracks = from.SrcAudioTracks;
  to.SrcSubtitleTracks = from.SrcSubtitleTracks;
  to.SrcAttachments = from.SrcAttachments;
  to.SrcChapters = from.SrcChapters;
}

}  // namespace vc
