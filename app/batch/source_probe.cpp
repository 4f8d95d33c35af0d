/*
 * Reads a source's facts into a task record with a decoder and no window. ProbeSourceInto opens
 * the file and decides whether it has moving pictures, sound, or is a still picture. It then
 * passes the record through the track, subtitle-file and stream fillers, decodes the first picture
 * and measures the media's length. FillStreamFields is also the piece the window's store uses. The
 * file stays open afterwards, so KeyFrameAtOrBefore can seek on the same decoder.
 */
#include "batch/source_probe.h"

#include "core/subtitle_options.h"
#include "core/source_orientation.h"
#include "batch/media_extent.h"
#include "batch/source_tracks.h"
#include "batch/subtitle_files.h"
#include "engine/decoder.h"

namespace vc {

TSourceProbe ProbeSourceInto(engine::TFFDecoder& decoder, TCusOutputOptions& record) {
  TSourceProbe probe;
  // Clip times count from the file's start, as the preview's do.
  decoder.SetTimesFromFileStart(true);
  // Whatever the decoder held before is closed, so the probe reads only the record's file.
  decoder.CloseFile();
  if (!decoder.OpenFile(record.FileName.toStdString())) {
    // Unreadable is asked before the close; the probe then comes back with Opened false and
    // everything else at its defaults.
    probe.Unreadable = decoder.UnreadableMedia();
    decoder.CloseFile();
    return probe;
  }
  probe.Opened = true;
  probe.HasVideo = HasMovingPictures(decoder);
  probe.HasAudio = decoder.AudioStreamCount() > 0;
  probe.Picture = IsPictureFormat(QString::fromStdString(decoder.GetFormatName()));
  record.SrcSubtitleCodecs = SubtitleCodecsOf(decoder);
  FillTrackFacts(decoder, record);
  AddSubtitleFilesBeside(record);
  // -1 tells FillStreamFields to skip that stream: video fields stay as the record had them, and
  // audio fields become -1.
  FillStreamFields(decoder, probe.HasVideo ? decoder.FirstVideoStream() : -1,
                   probe.HasAudio ? decoder.FirstAudioStream() : -1, record);
  // FirstPTS stays UnsetTime when there is no video or the first decode fails.
  if (probe.HasVideo && decoder.Decode()) probe.FirstPTS = decoder.FramePTS();
  // Pictures are not measured; a default extent's length goes in.
  const TMediaExtent extent = probe.Picture ? TMediaExtent() : MeasureMediaExtent(decoder);
  probe.MediaDuration = record.SrcMediaDuration = extent.Length();
  record.SrcMissingEnd = extent.MissingEnd();
  return probe;
}

void FillStreamFields(engine::TFFDecoder& decoder, int videoStream, int audioStream, TCusOutputOptions& record) {
  record.SrcDuration = decoder.GetFileInfo().Duration;
  if (videoStream >= 0) {
    const engine::TVideoStreamInfo video = decoder.GetVideoInfo(videoStream);
    record.SrcWidth = video.Width;
    record.SrcHeight = video.Height;
    // A missing or zero sample aspect, such as 0/1, reads as square pixels, 1/1.
    const bool shaped = video.SampleAspectNum > 0 && video.SampleAspectDen > 0;
    record.SrcSarNum = shaped ? video.SampleAspectNum : 1;
    record.SrcSarDen = shaped ? video.SampleAspectDen : 1;
    record.SrcInterlaced = video.Interlaced;
    // 30000/1001 gives 29.97; a zero denominator gives 0.0 instead of a division.
    record.SrcFrameRate =
        video.FrameRateDen != 0 ? double(video.FrameRateNum) / double(video.FrameRateDen) : 0.0;
    record.SrcVideoBitRate = static_cast<int32_t>(video.BitRate);
    record.SrcRotation = UprightTurn(video.Rotation);
    record.SrcColorTransfer = video.ColorTransfer;
  }
  if (audioStream >= 0) {
    const engine::TAudioStreamInfo audio = decoder.GetAudioInfo(audioStream);
    record.SrcAudioBitRate = static_cast<int32_t>(audio.BitRate);
    record.SrcSampleRate = audio.SampleRate;
    record.SrcChannels = audio.Channels;
    record.SrcAudioBits = audio.BitsPerSample;
  } else {
    record.SrcAudioBitRate = record.SrcSampleRate = record.SrcChannels = -1;
    record.SrcAudioBits = 0;
  }
}

bool HasMovingPictures(engine::TCustomDecoder& decoder) {
  // Only the first video stream is looked at: if it is an attached still, the file counts as
  // having no moving pictures.
  return decoder.VideoStreamCount() > 0 && !decoder.GetVideoInfo(decoder.FirstVideoStream()).AttachedPicture;
}

bool IsPictureFormat(const QString& formatName) {
  return formatName == QLatin1String("image2") || formatName.endsWith(QLatin1String("_pipe"));
}

int64_t KeyFrameAtOrBefore(engine::TFFDecoder& decoder, int64_t time) {
  if (!HasMovingPictures(decoder)) return time;
  if (!decoder.Seek(engine::sfBackward, time) || !decoder.Decode()) return time;
  const int64_t found = decoder.FramePTS();
  // For time 5,000,000 a key frame found at 4,200,000 is returned; a negative result or one after
  // time falls back to time.
  return found >= 0 && found <= time ? found : time;
}

}  // namespace vc
