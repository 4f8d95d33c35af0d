#pragma once
// One conversion task: the source properties the probe reported, what the
// user chose for the output, the clip, and where the preview stood.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>

#include "core/source_track.h"

namespace vc {

// Unset clip start / first picture time.
constexpr int64_t UnsetTime = std::numeric_limits<int64_t>::max();
// Absent time (the engine's no-time value), the unset clip end.
constexpr int64_t NoTime = std::numeric_limits<int64_t>::min();

enum TResizeMode { rmStretch = 0, rmCut = 1, rmFit = 2 };
enum TFlipMode { fmNone = 0, fmVertical = 1, fmHorizontal = 2 };

// What opening and probing the source found; only the probe writes it.
struct TSourceFacts {
  bool Valid = true;           // source opened as a video source
  QString FileName;            // full path of the source
  QString InputFormat;         // forced input format, normally empty

  int64_t SrcDuration = 0;  // µs, -1 unknown
  int32_t SrcWidth = 0, SrcHeight = 0;
  // The shape of a stored pixel, width to height: DVD, DV and HDV store wide
  // pictures in narrow pixels (720x480 at 32:27 is shown 16:9).
  int32_t SrcSarNum = 1, SrcSarDen = 1;
  bool SrcInterlaced = false;  // stored as two fields (TV, DVD, HDV)
  double SrcFrameRate = 0;
  int32_t SrcVideoBitRate = 0;  // bit/s
  int32_t SrcAudioBitRate = 0;  // bit/s, -1 without audio
  int32_t SrcSampleRate = 0, SrcChannels = 0;  // -1 without audio
  // Bits per sample of a source that keeps a depth (PCM, FLAC, ALAC); 0
  // unknown or lossy (task lists stored before it was kept read as 0).
  int32_t SrcAudioBits = 0;
  QStringList SrcSubtitleCodecs;  // one codec name per subtitle stream
  // Every sound track and every subtitle track (embedded ones in stream
  // order, then files beside the source), the attached files (fonts) and
  // the chapters.
  TSourceTracks SrcAudioTracks;
  TSourceTracks SrcSubtitleTracks;
  int32_t SrcAttachments = 0;
  int32_t SrcChapters = 0;
  // Degrees clockwise that turn the stored picture upright (0, 90, 180,
  // 270; the engine turns it before any filter of ours).
  int32_t SrcRotation = 0;
  // The video's transfer function (the libraries' number, 2 unspecified):
  // tells an HDR source.
  int32_t SrcColorTransfer = 2;
  // µs from the first to the last picture (audio only: sample) the decoder
  // finds; differs from SrcDuration for late starts and cut-off files. -1 unknown.
  int64_t SrcMediaDuration = -1;
  int64_t SrcMissingEnd = 0;  // µs the header claims past the media's end (a cut-off file)
  bool CutEnabled = false;    // the source can be cut (it has a length and can seek)

  bool operator==(const TSourceFacts&) const = default;
};

// What the user chose for the output; empty texts are Auto.
struct TTaskSettings {
  QString OutputFolder;  // ends in "/" when non-empty
  int32_t FormatIndex = 0;
  QString VideoEncoder;  // display text; empty = Auto
  QString FrameSize;     // "WxH"; empty = Auto
  int32_t ResizeMode = rmStretch;
  QString VideoBitRate;  // kbps
  QString FrameRate;     // fps
  QString AspectRatio;   // "4:3", "16:9"
  QString AudioEncoder;  // display text
  QString AudioBitRate;  // kbps
  QString SampleRate;    // Hz
  int32_t ChannelIndex = 0;  // 0 Auto, 1 Mono, 2 Stereo
  int32_t QualityIndex = 0;  // TQualityChoice: 0 Auto, 1..3 High/Standard/Small, 4 bit rate

  QString Rotate = QStringLiteral("0");
  int32_t Flip = fmNone;

  bool WatermarkActive = false;
  QString WatermarkFile;
  int32_t WatermarkPosition = 0;  // 0..8: div 3 horizontal, mod 3 vertical
  int32_t WatermarkMarginX = 0, WatermarkMarginY = 0;
  int32_t WatermarkX = 0, WatermarkY = 0;  // overlay offset, source pixels
  double WatermarkScale = 1.0;

  int32_t AudioTracks = atDefault;  // TAudioTrackMode
  // atChosen: the tracks kept, by number from 1 or by language ("2,3", "eng,fra").
  QString AudioTrackList;
  int32_t Subtitles = smAuto;  // TSubtitleMode
  int32_t BurnTrack = 0;       // smBurn: the subtitle track drawn, from 0
  bool ForcedSubtitlesOnly = false;  // smKeep: only the tracks flagged forced

  bool operator==(const TTaskSettings&) const = default;
};

// The part of the source to convert.
struct TClipChoice {
  bool CutChecked = false;
  int64_t ClipStart = 0, ClipSeek = 0, ClipEnd = 0, ClipOutputStart = 0;  // µs

  bool operator==(const TClipChoice&) const = default;
};

// Where the preview's track bar stood: the view's, kept with the task so
// that returning to a row shows the same picture.
struct TTrackView {
  int32_t TrackMax = 0, TrackPosition = 0, TrackSelStart = 0, TrackSelEnd = 0;
  int64_t CurrentPTS = 0;  // µs
};

// One task as a whole: its parts are owned by different hands (the probe,
// the user's settings, the clip, the preview), kept together for the batch,
// the stored task list and the argument texts.
struct TCusOutputOptions : TSourceFacts, TTaskSettings, TClipChoice, TTrackView {
  bool SettingsSaved = false;  // panels stored into the record
};

// Puts the settings the removal commands reset back to Auto: encoders, frame
// size, bit rates, quality, frame rate, aspect, sample rate, channels, resize mode,
// watermark off, rotation "0". Flip, watermark file, position, margins and
// scale stay.
void ResetSettings(TCusOutputOptions& record);

// "folder" with a trailing "/" when non-empty and missing one.
QString WithTrailingSlash(const QString& folder);

// ClipStart minus FirstPTS when that is known and negative, else ClipStart.
int64_t ClipOutputStartOf(int64_t clipStart, int64_t firstPts);

// A clip is in force: cut enabled and checked and the end after the start.
bool ClipInForce(const TCusOutputOptions& record);

// Every Src* property of from into to (a probe's findings into a task that
// keeps its own settings); the one list beside the fields it copies.
void CopySourceProperties(const TSourceFacts& from, TSourceFacts& to);

}  // namespace vc
