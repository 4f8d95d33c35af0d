#pragma once
// Which of a source's tracks a task's choices name, and the tracks a person
// adds by hand: the window shows these, the tests check them without widgets.
#include <QList>
#include <QString>

#include "core/source_track.h"
#include "core/task_record.h"

namespace vc {

// The sound track atDefault keeps: the one flagged default, else the first;
// numbers count from 1 in the source's order, 0: no sound track.
int DefaultTrackNumber(const TSourceTracks& tracks);

// The tracks a list names, by number from 1 or by language ("2,3",
// "eng,fra"), as numbers in the source's order; names that match no track
// are left out.
QList<int> ChosenTrackNumbers(const TSourceTracks& tracks, const QString& list);

// Numbers as a list text ("1,3").
QString TrackListText(const QList<int>& numbers);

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
