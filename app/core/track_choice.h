#pragma once
// A task's track choices as texts and back: the sound track list the user
// writes ("2,3", "eng,fra"), the tracks it names in a source, the short
// texts the command line takes and shows ("all", "burn:2"), a subtitle file
// as a track and the filter that burns a track in.
#include <QList>
#include <QString>
#include <optional>

#include "core/source_track.h"
#include "core/task_record.h"

namespace vc {

// One item of a sound track list: a track number from 1, or a language.
struct TTrackListItem {
  int Number = 0;    // 0: the item is a language
  QString Language;  // as written, lower case
  bool operator==(const TTrackListItem&) const = default;
};

// The items of list; nothing (error set) when an item is neither a number
// from 1 nor a language code, or the list is empty.
std::optional<QList<TTrackListItem>> ParseAudioTrackList(const QString& list, QString& error);

// The tracks list names (indexes from 0 into tracks), in the list's order,
// each once; a language names every track tagged with it. Items naming no
// track of these name nothing.
QList<int> ChosenAudioTracks(const TSourceTracks& tracks, const QString& list);

// The sound track atDefault keeps: the one flagged default, else the first;
// numbers count from 1 in the source's order, 0: no sound track.
int DefaultTrackNumber(const TSourceTracks& tracks);

// The tracks a list names as numbers from 1, in the source's order.
QList<int> ChosenTrackNumbers(const TSourceTracks& tracks, const QString& list);

// Numbers as a list text ("1,3").
QString TrackListText(const QList<int>& numbers);

// "2 eng ac3 5.1(side) "Director" default": one track for messages, by its
// number from 1.
QString TrackText(const TSourceTrack& track, int number);
// Every track so, separated by "; " ("none" when there are none).
QString TracksText(const TSourceTracks& tracks);

// The command line's words for the choices: "default", "all" or the list;
// "auto", "keep", "burn:N" (N from 1) or "none".
QString AudioTracksChoiceText(const TTaskSettings& settings);
QString SubtitlesChoiceText(const TTaskSettings& settings);

// The track choices as another source takes them: a chosen list and a
// burned track's number name this source's tracks, so a chosen mode becomes
// the default track and the first subtitle track is burned.
void KeepTrackModesOnly(TTaskSettings& settings);

// A subtitle file as a track of the source: its codec from the extension
// (.srt, .ass, .ssa, .vtt), its language from a short tag before it
// ("film.fr.srt", "film.eng.ass"); an unknown extension leaves the codec empty.
TSourceTrack SubtitleFileTrack(const QString& file);

// The filter that draws the task's burned-in subtitle track on the source's
// pictures at their times (libass, with the fonts the file carries); empty
// when nothing is burned in or the track is drawn pictures, which this
// filter cannot draw.
QString BurnedSubtitleFilter(const TCusOutputOptions& record);

}  // namespace vc
