#pragma once
// Subtitle files that go with a source: the ones beside it (same base name,
// .srt, .ass, .ssa or .vtt, optionally a language and "forced" before the
// extension: "film.fr.srt", "film.eng.forced.ass") and one named by hand.
#include <QString>
#include <QStringList>

#include "core/source_track.h"

namespace vc {

struct TSourceFacts;

// The subtitle files beside source, sorted by name; the source itself never.
QStringList SubtitleFilesBeside(const QString& source);

// The track file gives: Stream -1, File, Codec, Bitmap, and Language and
// Forced from the dot-separated words of its name after baseName (after its
// first word when baseName is empty: "talk.de.forced.srt" is German, forced).
// False with error set when the file cannot be read as subtitles.
bool ReadSubtitleFile(const QString& file, TSourceTrack& track, QString& error, const QString& baseName = QString());

// Appends the readable subtitle files beside facts.FileName to
// facts.SrcSubtitleTracks (it opens each: run it on a worker).
void AddSubtitleFilesBeside(TSourceFacts& facts);

}  // namespace vc
