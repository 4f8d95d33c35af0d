#pragma once
// Which of a source's sound and subtitle tracks a task keeps, and how, for
// both profile families: the task's choices (default, all or chosen sound
// tracks; subtitles kept, burned in or dropped) against what the output's
// container holds. ResolveOutput plans it once; the argument texts, the
// batch's notices and the simulated output read the plan.
#include <QList>
#include <QString>
#include <QStringList>

#include "core/source_track.h"
#include "core/task_record.h"

namespace vc {

struct TKeptAudio {
  int Index = 0;  // among the source's sound tracks ("0:a:Index")
  TSourceTrack Track;
  bool Default = false;  // flagged default in the output
  // Its own figures by the profile's rules, from its own source track
  // (ResolveOutput fills them).
  double ARate = 0;
  QString SRateText, ChanText;
};

struct TKeptSubtitle {
  int Input = 0;  // 0: the source; from 1: the extra inputs (files beside it)
  int Index = 0;  // among that input's subtitle tracks
  TSourceTrack Track;
  QString Codec;  // "copy" or the encoder that writes the container's form
};

struct TSubtitleBurn {
  bool Active = false;
  bool Bitmap = false;  // drawn pictures: laid over by the overlay filter
  int Index = 0;        // among the source's subtitle tracks (embedded ones)
  QString File;         // the file the text is read from (the source, or a file beside it)
  bool OwnFile = false; // a file beside the source: its only track
};

struct TTrackPlan {
  // Empty: the source's sound tracks are not known (a task stored before
  // they were), or the output has no sound; the engine's choice stands.
  QList<TKeptAudio> Audio;
  // The sound is mapped by hand (a track other than the first, or several).
  bool AudioMapped = false;
  // Sound track numbers (from 1) chosen but left out: the container holds one.
  QList<int> AudioLeftOut;
  QList<TKeptSubtitle> Subtitles;
  // Subtitle track numbers (from 1, over SrcSubtitleTracks) asked for but
  // left out: the container cannot hold them.
  QList<int> SubtitlesLeftOut;
  // Kept subtitles get their language, title and flags written (kept on
  // the user's choice, not by the profile's own rule).
  bool SubtitleTags = false;
  TSubtitleBurn Burn;
  QStringList ExtraInputs;  // files read as inputs 1, 2, ... (subtitle files)
  bool Attachments = false; // the source's attached files (fonts) go along
  // A sound-only output of a source that keeps its tags on the sound
  // stream (Ogg): that track's tags become the file's; -1: none.
  int StreamTagsFrom = -1;

  // Several sound tracks: each gets its options, tags and flag by number.
  bool SeveralAudio() const { return Audio.size() > 1; }
  // The streams are chosen by hand rather than by the engine.
  bool NeedsMaps() const;
};

// The source's subtitle tracks: the probe's list, or one embedded track per
// codec for a task stored before it was kept.
TSourceTracks SubtitleTracksOf(const TSourceFacts& facts);

// The output's container holds several sound tracks (players of the
// device profiles, and one-track formats, take one).
bool HoldsSeveralSoundTracks(const QString& container, const QString& key);

// modernFamily: the profile's own rule at smAuto keeps subtitles. The sound
// tracks are planned as if the output had sound (the caller drops them
// where its encoder is none).
TTrackPlan PlanTracks(const TCusOutputOptions& record, const QString& container, const QString& key, bool audioOnly,
                      bool modernFamily);

// The record with a sound track's own facts in place of the first track's
// (bit rate, sample rate, channels, bits), for the profile's rules.
TCusOutputOptions WithSoundTrackFacts(const TCusOutputOptions& record, const TKeptAudio& kept);

// Argument pieces, each without a leading blank; empty when nothing applies.
// The maps: picture (videoMap, e.g. "0:V:0"; empty for a sound-only output),
// sound, subtitles, attachments.
QString TrackMaps(const TTrackPlan& plan, const QString& videoMap);
// The sound options written per track when several are kept
// ("-b:a:0 192k -b:a:1 384k"); option is "-b:a", "-ac" or "-ar".
QString PerTrackSoundOption(const TTrackPlan& plan, const QString& option);
// Subtitle codecs, then every kept track's language, title and flags; "-sn"
// when no subtitle track is kept.
QString TrackTail(const TTrackPlan& plan);
// "-map_metadata 0:s:a:N" for a sound-only output of stream-tagged sound.
QString StreamTagOptions(const TTrackPlan& plan);

// The picture steps with a text track burned in after them (at the
// source's size, before any sizing); unchanged when no text track is
// burned. inputSeek: where the input was sought to ("124"), else empty: the
// pictures then start at 0 and are set back on the film's clock for the
// cues.
QString WithBurnedText(const TTrackPlan& plan, const QString& pictureSteps, const QString& inputSeek = QString());
// A bitmap track burned in: the filter graph whose result is "[out]", from
// the -vf chain (which may carry the watermark's [in]/[out] labels).
QString BitmapBurnGraph(const TTrackPlan& plan, const QString& chain);

}  // namespace vc
