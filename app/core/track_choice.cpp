#include "core/track_choice.h"

#include <QFileInfo>
#include <QStringList>

#include "core/argument_builder.h"

namespace vc {

int DefaultTrackNumber(const TSourceTracks& tracks) {
  for (int i = 0; i < tracks.size(); ++i)
    if (tracks[i].Default) return i + 1;
  return tracks.isEmpty() ? 0 : 1;
}

QList<int> ChosenTrackNumbers(const TSourceTracks& tracks, const QString& list) {
  QList<bool> chosen(tracks.size(), false);
  for (const QString& raw : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = raw.trimmed();
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    for (int i = 0; i < tracks.size(); ++i)
      if (isNumber ? number == i + 1 : tracks[i].Language.compare(name, Qt::CaseInsensitive) == 0)
        chosen[i] = true;
  }
  QList<int> numbers;
  for (int i = 0; i < chosen.size(); ++i)
    if (chosen[i]) numbers << i + 1;
  return numbers;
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
  const QString extension = info.suffix().toLower();
  for (const auto& [ext, codec] : codecs)
    if (extension == QLatin1String(ext)) track.Codec = QLatin1String(codec);
  // "film.fr" -> "fr": two or three letters after the last dot of the base name.
  const QString base = info.completeBaseName();
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  const QString tag = dot < 0 ? QString() : base.mid(dot + 1);
  bool letters = tag.size() == 2 || tag.size() == 3;
  for (const QChar c : tag) letters = letters && c.isLetter() && c.unicode() < 128;
  if (letters) track.Language = tag.toLower();
  return track;
}

QString BurnedSubtitleFilter(const TCusOutputOptions& record) {
  const TSourceTracks& tracks = record.SrcSubtitleTracks;
  if (record.Subtitles != smBurn || record.BurnTrack < 0 || record.BurnTrack >= tracks.size()) return QString();
  const TSourceTrack& track = tracks[record.BurnTrack];
  if (track.Bitmap) return QString();
  if (!track.File.isEmpty()) return QStringLiteral("subtitles=filename=%1").arg(FilterGraphPath(track.File));
  // The filter counts the file's subtitle streams; the embedded tracks come
  // first in the list, in stream order.
  int index = 0;
  for (int i = 0; i < record.BurnTrack; ++i)
    if (tracks[i].File.isEmpty()) ++index;
  return QStringLiteral("subtitles=filename=%1:si=%2").arg(FilterGraphPath(record.FileName)).arg(index);
}

}  // namespace vc
