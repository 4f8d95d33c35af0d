#include "batch/source_probe.h"

#include "core/subtitle_options.h"
#include "core/source_orientation.h"
#include "batch/media_extent.h"
#include "engine/decoder.h"

namespace vc {

TSourceProbe ProbeSourceInto(engine::TFFDecoder& decoder, TCusOutputOptions& record) {
  TSourceProbe probe;
  // Clip times count from the file's start, as the preview's do.
  decoder.SetTimesFromFileStart(true);
  decoder.CloseFile();
  if (!decoder.OpenFile(record.FileName.toStdString())) {
    decoder.CloseFile();
    return probe;
  }
  probe.Opened = true;
  probe.HasVideo = decoder.VideoStreamCount() > 0;
  probe.HasAudio = decoder.AudioStreamCount() > 0;
  const QString format = QString::fromStdString(decoder.GetFormatName());
  // Single pictures open through the image readers; they are no video.
  probe.Picture = format == QLatin1String("image2") || format.endsWith(QLatin1String("_pipe"));

  record.SrcDuration = decoder.GetFileInfo().Duration;
  record.SrcSubtitleCodecs = SubtitleCodecsOf(decoder);
  if (probe.HasVideo) {
    const engine::TVideoStreamInfo video = decoder.GetVideoInfo(decoder.FirstVideoStream());
    record.SrcWidth = video.Width;
    record.SrcHeight = video.Height;
    record.SrcFrameRate =
        video.FrameRateDen != 0 ? double(video.FrameRateNum) / double(video.FrameRateDen) : 0.0;
    record.SrcVideoBitRate = static_cast<int32_t>(video.BitRate);
    record.SrcRotation = UprightTurn(video.Rotation);
    record.SrcColorTransfer = video.ColorTransfer;
    if (decoder.Decode()) probe.FirstPTS = decoder.FramePTS();
  }
  if (probe.HasAudio) {
    const engine::TAudioStreamInfo audio = decoder.GetAudioInfo(decoder.FirstAudioStream());
    record.SrcAudioBitRate = static_cast<int32_t>(audio.BitRate);
    record.SrcSampleRate = audio.SampleRate;
    record.SrcChannels = audio.Channels;
  } else {
    record.SrcAudioBitRate = record.SrcSampleRate = record.SrcChannels = -1;
  }
  const TMediaExtent extent = probe.Picture ? TMediaExtent() : MeasureMediaExtent(decoder);
  probe.MediaDuration = record.SrcMediaDuration = extent.Length();
  record.SrcMissingEnd = extent.MissingEnd();
  return probe;
}

int64_t KeyFrameAtOrBefore(engine::TFFDecoder& decoder, int64_t time) {
  if (decoder.VideoStreamCount() == 0) return time;
  if (!decoder.Seek(engine::sfBackward, time) || !decoder.Decode()) return time;
  const int64_t found = decoder.FramePTS();
  return found >= 0 && found <= time ? found : time;
}

}  // namespace vc
