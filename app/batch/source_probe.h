#pragma once
// The source properties a task record carries, read with the decoder
// without a window: what the main window stores when it leaves a task.
#include <QString>
#include <cstdint>

#include "core/task_record.h"

namespace engine {
class TCustomDecoder;
class TFFDecoder;
}

namespace vc {

struct TSourceProbe {
  bool Opened = false;   // the decoder could open it
  // Not opened, though its start is a known container's: damaged or cut off
  // (an MP4 that lost its index), not some other kind of file.
  bool Unreadable = false;
  bool HasVideo = false;
  bool HasAudio = false;
  bool Picture = false;  // a single picture, not a video
  int64_t FirstPTS = UnsetTime;  // first picture, µs; unset without video
  int64_t MediaDuration = -1;    // µs of media really there (record.SrcMediaDuration)
};

// Opens fileName with the decoder and fills the record's Src* fields, the
// measured media length, every track and the subtitle files beside the
// source included (it decodes near the end and opens those files: run it on
// a worker); the decoder keeps the file open for KeyFrameAtOrBefore.
TSourceProbe ProbeSourceInto(engine::TFFDecoder& decoder, TCusOutputOptions& record);

// The record's stream fields (sizes, rates, rotation, colour, bit rates) from
// the given streams of the open source, reading no picture; audioStream < 0:
// no audio. What the probe and the window's store of the shown task share.
void FillStreamFields(engine::TFFDecoder& decoder, int videoStream, int audioStream, TCusOutputOptions& record);

// The open file has moving pictures: a video stream that is not a still
// attached to the file (the cover of a song is no video; the song is a
// sound file).
bool HasMovingPictures(engine::TCustomDecoder& decoder);

// Single pictures open through the image readers ("image2", or a "*_pipe"
// reader picked by content); they are not a video to convert.
bool IsPictureFormat(const QString& formatName);

// Time of the key frame at or before time (µs) in the open source; time
// itself when none can be found.
int64_t KeyFrameAtOrBefore(engine::TFFDecoder& decoder, int64_t time);

}  // namespace vc
