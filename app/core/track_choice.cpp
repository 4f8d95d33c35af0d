#include "core/track_choice.h"

#include <QStringList>

#include "core/language_tags.h"
#include "core/task_record.h"

namespace vc {

std::optional<QList<TTrackListItem>> ParseAudioTrackList(const QString& list, QString& error) {
  QList<TTrackListItem> items;
  for (const QString& part : list.split(QLatin1Char(','))) {
    const QString word = part.trimmed();
    TTrackListItem item;
    bool number = false;
    item.Number = word.toInt(&number);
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
    item.Language = word.toLower();
    items << item;
  }
  return items;
}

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
    case smBurn: return QStringLiteral("burn:%1").arg(settings.BurnTrack + 1);
    case smNone: return QStringLiteral("none");
    default: return QStringLiteral("auto");
  }
}

}  // namespace vc
