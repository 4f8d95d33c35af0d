/*
 * Turns a task's track choices into texts and back. ParseAudioTrackList reads the user's sound
 * track list, ChosenAudioTracks resolves it against the probed tracks, and ChosenTrackNumbers
 * sorts the result as numbers from 1 for TrackListText. The rest gives texts for messages and the
 * command line, reads a subtitle file as a track, and builds the filter for a burned track.
 */
#include "core/track_choice.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "core/argument_builder.h"
#include "core/language_tags.h"

namespace vc {

std::optional<QList<TTrackListItem>> ParseAudioTrackList(const QString& list, QString& error) {
  QList<TTrackListItem> items;
  for (const QString& part : list.split(QLatin1Char(','))) {
    const QString word = part.trimmed();
    TTrackListItem item;
    bool number = false;
    item.Number = word.toInt(&number);
    // Only numbers from 1 are accepted; "0" or "-2" parse as numbers and fall through to the error
    // below rather than being tried as languages.
    if (number && item.Number >= 1) {
      items << item;
      continue;
    }
    if (number || LanguageOfWord(word).isEmpty()) {
      error = QStringLiteral("\"%1\" is neither a track number (from 1) nor a language code (eng, fra, de, ...)")
                  .arg(word);
      return std::nullopt;
    }
    item.Number = 0;
    // Stored lower case; matching against tracks goes through SameLanguage, not plain equality.
    item.Language = word.toLower();
    items << item;
  }
  return items;
}

// A list that fails to parse chooses nothing, and its error text is dropped. Example: with tracks
// tagged eng, fra, eng, the list "3,eng" gives index 2, then index 0, with 2 already taken, so the
// result is [2, 0]. Numbers past the track count are skipped.
QList<int> ChosenAudioTracks(const TSourceTracks& tracks, const QString& list) {
  QString error;
  const std::optional<QList<TTrackListItem>> items = ParseAudioTrackList(list, error);
  QList<int> chosen;
  if (!items) return chosen;
  auto take = [&chosen](int index) {
    if (!chosen.contains(index)) chosen << index;
  };
  for (const TTrackListItem& item : *items) {
    if (item.Number > 0) {
      if (item.Number <= tracks.size()) take(item.Number - 1);
      continue;
    }
    for (int i = 0; i < tracks.size(); ++i)
      if (!tracks[i].Language.isEmpty() && SameLanguage(tracks[i].Language, item.Language)) take(i);
  }
  return chosen;
}

QString TrackText(const TSourceTrack& track, int number) {
  QStringList words{QString::number(number)};
  words << (track.Language.isEmpty() ? QStringLiteral("(no language)") : track.Language);
  if (!track.Codec.isEmpty()) words << track.Codec;
  if (!track.Layout.isEmpty()) words << track.Layout;
  if (!track.Title.isEmpty()) words << QLatin1Char('"') + track.Title + QLatin1Char('"');
  if (track.Default) words << QStringLiteral("default");
  if (track.Forced) words << QStringLiteral("forced");
  if (!track.File.isEmpty()) words << QStringLiteral("file ") + track.File;
  return words.join(QLatin1Char(' '));
}

QString TracksText(const TSourceTracks& tracks) {
  QStringList texts;
  for (int i = 0; i < tracks.size(); ++i) texts << TrackText(tracks[i], i + 1);
  return texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral("; "));
}

QString AudioTracksChoiceText(const TTaskSettings& settings) {
  switch (settings.AudioTracks) {
    case atAll: return QStringLiteral("all");
    case atChosen: return settings.AudioTrackList;
    default: return QStringLiteral("default");
  }
}

QString SubtitlesChoiceText(const TTaskSettings& settings) {
  switch (settings.Subtitles) {
    case smKeep: return QStringLiteral("keep");
    // BurnTrack counts from 0 and the text from 1: a BurnTrack of 1 gives "burn:2".
    case smBurn: return QStringLiteral("burn:%1").arg(settings.BurnTrack + 1);
    case smNone: return QStringLiteral("none");
    default: return QStringLiteral("auto");
  }
}

int DefaultTrackNumber(const TSourceTracks& tracks) {
  for (int i = 0; i < tracks.size(); ++i)
    if (tracks[i].Default) return i + 1;
  // No track flagged default gives the first, 1; an empty list gives 0.
  return tracks.isEmpty() ? 0 : 1;
}

QList<int> ChosenTrackNumbers(const TSourceTracks& tracks, const QString& list) {
  QList<int> numbers;
  for (const int index : ChosenAudioTracks(tracks, list)) numbers << index + 1;
  // Sorted so the text follows the source's order whatever order the list used: "3,1" gives [1,
  // 3].
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

void KeepTrackModesOnly(TTaskSettings& settings) {
  // atAll and atDefault name no tracks of this source, so they stay; the subtitle mode also stays,
  // and a BurnTrack of 0 then means the first subtitle track.
  if (settings.AudioTracks == atChosen) settings.AudioTracks = atDefault;
  settings.AudioTrackList.clear();
  settings.BurnTrack = 0;
}

QString TrackListText(const QList<int>& numbers) {
  QStringList texts;
  for (const int number : numbers) texts << QString::number(number);
  return texts.join(QLatin1Char(','));
}

TSourceTrack SubtitleFileTrack(const QString& file) {
  const QFileInfo info(file);
  static const struct {
    const char* Extension;
    const char* Codec;
  } codecs[] = {{"srt", "subrip"}, {"ass", "ass"}, {"ssa", "ass"}, {"vtt", "webvtt"}};
  TSourceTrack track;
  track.File = file;
  // Compared in lower case, so "SRT" matches too; an unlisted extension leaves Codec empty.
  const QString extension = info.suffix().toLower();
  for (const auto& [ext, codec] : codecs)
    if (extension == QLatin1String(ext)) track.Codec = QLatin1String(codec);
  // "film.fr" -> "fr": two or three letters after the last dot of the base name.
  const QString base = info.completeBaseName();
  // "film.fr.srt" has the base "film.fr" and the tag "fr"; "film.srt" has no dot, and
  // "film.part1.srt" gives a five-character tag, so neither sets a language. Only ASCII letters
  // count.
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  const QString tag = dot < 0 ? QString() : base.mid(dot + 1);
  bool letters = tag.size() == 2 || tag.size() == 3;
  for (const QChar c : tag) letters = letters && c.isLetter() && c.unicode() < 128;
  if (letters) track.Language = tag.toLower();
  return track;
}

QString BurnedSubtitleFilter(const TCusOutputOptions& record) {
  const TSourceTracks& tracks = record.SrcSubtitleTracks;
  // Returns empty when the mode is not burn or BurnTrack is outside the subtitle track list.
  if (record.Subtitles != smBurn || record.BurnTrack < 0 || record.BurnTrack >= tracks.size()) return QString();
  const TSourceTrack& track = tracks[record.BurnTrack];
  if (track.Bitmap) return QString();
  // A track from a file beside the source is that file's only stream, so no stream index is added.
  if (!track.File.isEmpty()) return QStringLiteral("subtitles=filename=%1").arg(FilterGraphPath(track.File));
  // The filter counts the file's subtitle streams; the embedded tracks come
  // first in the list, in stream order.
  int index = 0;
  // Only embedded tracks are counted. Example: with an embedded track, a file track and another
  // embedded track, a BurnTrack of 2 gives si=1.
  for (int i = 0; i < record.BurnTrack; ++i)
    if (tracks[i].File.isEmpty()) ++index;
  return QStringLiteral("subtitles=filename=%1:si=%2").arg(FilterGraphPath(record.FileName)).arg(index);
}

}  // namespace vc
