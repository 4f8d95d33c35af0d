#pragma once
// One sound or subtitle track of a source, as the probe found it, and what a
// task keeps of its source's tracks.
#include <QList>
#include <QString>
#include <cstdint>

namespace vc {

struct TSourceTrack {
  int32_t Stream = -1;  // the stream's index in the file; -1: a file of its own
  QString File;         // that file (a subtitle file beside the source)
  QString Codec;        // the libraries' codec name
  QString Language;     // as tagged ("eng"); empty when untagged
  QString Title;
  bool Default = false;
  bool Forced = false;
  // Sound.
  int32_t Channels = 0;
  QString Layout;  // the libraries' layout name ("5.1(side)")
  int32_t SampleRate = 0;
  int32_t BitRate = 0;  // bit/s, 0 unknown
  int32_t Bits = 0;     // bits per sample of a lossless source, else 0
  // Subtitles: drawn pictures rather than text.
  bool Bitmap = false;

  bool operator==(const TSourceTrack&) const = default;
};

using TSourceTracks = QList<TSourceTrack>;

// Which sound tracks a task keeps.
enum TAudioTrackMode {
  atDefault = 0,  // the source's default track (else its first)
  atAll = 1,
  atChosen = 2,  // the tracks TTaskSettings::AudioTrackList names
};

// What a task does with its source's subtitles.
enum TSubtitleMode {
  smAuto = 0,  // the profile's own rule
  smKeep = 1,  // as soft tracks in the form the container takes
  smBurn = 2,  // one track drawn into the picture
  smNone = 3,
};

}  // namespace vc
