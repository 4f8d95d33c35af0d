#include "batch/media_extent.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "engine/custom_decoder.h"
#include "engine/decoder.h"
#include "batch/source_probe.h"
#include "engine/packet_times.h"

namespace vc {

namespace {

// Decodes on from the current position; the end of the last picture, or -1.
int64_t LastPictureEnd(engine::TFFDecoder& decoder) {
  int64_t end = -1;
  while (decoder.Decode()) {
    const int64_t step = std::max<int64_t>(decoder.FrameDuration(), 0);
    end = std::max(end, decoder.FramePTS() + step);
  }
  return end;
}

TMediaExtent VideoExtent(engine::TFFDecoder& decoder, int64_t headerEnd) {
  TMediaExtent extent;
  // The decoder counts picture times from the stream's own start.
  const int64_t streamStart = std::max<int64_t>(decoder.GetVideoInfo(decoder.FirstVideoStream()).StartTimeUs, 0);
  if (!decoder.Seek(engine::sfBackward, 0) || !decoder.Decode()) return extent;
  const int64_t first = decoder.FramePTS();
  // Near the claimed end first: one group of pictures to decode. A file cut
  // before that point lands on its last key frame; when the seek finds
  // nothing, the whole stream is decoded (this runs on a worker).
  int64_t end = -1;
  if (headerEnd - streamStart > first && decoder.Seek(engine::sfBackward, headerEnd - streamStart))
    end = LastPictureEnd(decoder);
  if (end < 0 && decoder.Seek(engine::sfBackward, first)) end = LastPictureEnd(decoder);
  extent.Start = streamStart + first;
  extent.End = streamStart + std::max(end, first);
  return extent;
}

int64_t HeaderStart(const engine::TFileStreamInfo& file) {
  return file.StartTime >= 0 && file.StartTime != engine::DecoderNoTime ? file.StartTime : 0;
}

int64_t HeaderEnd(const engine::TFileStreamInfo& file) {
  return file.Duration > 0 ? HeaderStart(file) + file.Duration : -1;
}

TMediaExtent AudioExtent(engine::TFFDecoder& decoder, const engine::TFileStreamInfo& file) {
  TMediaExtent extent;
  const int stream = decoder.FirstAudioStream();
  const engine::TAudioStreamInfo audio = decoder.GetAudioInfo(stream);
  extent.Start = audio.StartTimeUs >= 0 ? audio.StartTimeUs : HeaderStart(file);
  // A length guessed from the bit rate is off by the guess (an 8.000 s AMR
  // memo claims 8.258 s): the packets' times tell the real end.
  if (file.DurationFromBitRate) {
    const int64_t end = engine::StreamEndFromPackets(decoder, stream, HeaderEnd(file));
    if (end > extent.Start) {
      extent.End = end;
      return extent;
    }
  }
  const int64_t length = audio.DurationUs > 0 ? audio.DurationUs : file.Duration;
  extent.End = length > 0 ? extent.Start + length : -1;
  return extent;
}

// A stream's extent from its packets' times: from its start (µs) to the end
// of its latest packet (for video, of its last group of pictures), read
// without decoding. Nothing when the times do not tell.
std::optional<TMediaExtent> PacketExtent(engine::TCustomDecoder& file, int stream, int64_t start) {
  const int64_t headerEnd = HeaderEnd(file.GetFileInfo());
  if (start < 0 || headerEnd <= start) return std::nullopt;
  const int64_t end = engine::StreamEndFromPackets(file, stream, headerEnd);
  if (end <= start) return std::nullopt;
  TMediaExtent extent;
  extent.Start = start;
  extent.End = end;
  extent.HeaderEnd = headerEnd;
  return extent;
}

// A video file's extent from its packets (nothing: then it is decoded).
std::optional<TMediaExtent> VideoPacketExtent(const QString& fileName) {
  engine::TCustomDecoder file;
  if (!file.OpenFile(fileName.toStdString()) || !HasMovingPictures(file)) return std::nullopt;
  const int stream = file.FirstVideoStream();
  const int64_t start = file.GetVideoInfo(stream).StartTimeUs;
  if (const std::optional<TMediaExtent> extent = PacketExtent(file, stream, start)) return extent;
  // A file the library cannot seek in (an FLV of one picture: decoding
  // needs a seek too) is read through once more from its start; its
  // packets' times still tell its length.
  engine::TCustomDecoder again;
  if (!again.OpenFile(fileName.toStdString())) return std::nullopt;
  const int64_t headerEnd = HeaderEnd(again.GetFileInfo());
  const int64_t end = engine::StreamEndFromAllPackets(again, stream);
  if (start < 0 || end <= start) return std::nullopt;
  TMediaExtent extent;
  extent.Start = start;
  extent.End = end;
  extent.HeaderEnd = headerEnd;
  return extent;
}

}  // namespace

TMediaExtent MeasureMediaExtent(engine::TFFDecoder& decoder) {
  const engine::TFileStreamInfo file = decoder.GetFileInfo();
  const int64_t headerStart = HeaderStart(file);
  const int64_t headerEnd = HeaderEnd(file);
  TMediaExtent extent;
  if (HasMovingPictures(decoder))
    extent = VideoExtent(decoder, headerEnd);
  else if (decoder.AudioStreamCount() > 0)
    extent = AudioExtent(decoder, file);
  // A guessed length is no claim: nothing is missing from such a file's end.
  extent.HeaderEnd = file.DurationFromBitRate ? -1 : headerEnd;
  // MP4 and Matroska give as their length where the media ends counted from
  // 0, not from its start: media from 10 s to 18 s says "18 s". When the
  // media reaches that end (within a second), nothing is missing: it only
  // starts late.
  if (extent.HeaderEnd > 0 && headerStart > 0 && file.Duration > 0 && extent.Known() &&
      extent.End + 1'000'000 >= file.Duration)
    extent.HeaderEnd = std::max(file.Duration, extent.End);
  return extent;
}

TMediaExtent MeasureSoundExtent(const QString& fileName) {
  try {
    engine::TCustomDecoder file;
    if (!file.OpenFile(fileName.toStdString()) || file.AudioStreamCount() == 0) return {};
    const int stream = file.FirstAudioStream();
    return PacketExtent(file, stream, file.GetAudioInfo(stream).StartTimeUs).value_or(TMediaExtent());
  } catch (const std::exception&) {
    return {};
  }
}

TMediaExtent MeasureFileExtent(const QString& fileName) {
  try {
    if (const std::optional<TMediaExtent> extent = VideoPacketExtent(fileName)) return *extent;
    engine::TFFDecoder decoder;
    if (!decoder.OpenFile(fileName.toStdString())) return {};
    return MeasureMediaExtent(decoder);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace vc
