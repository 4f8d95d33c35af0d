/*
 * Finds and reads the subtitle files that sit beside a source. SubtitleFilesBeside lists files in
 * the source's folder named by the source's base name, a dot and more, with a subtitle suffix.
 * ReadSubtitleFile opens one with its own decoder, takes the codec of its first subtitle stream,
 * and reads language and forced from the remaining words of its name. AddSubtitleFilesBeside
 * chains the two and appends each file that reads.
 */
#include "batch/subtitle_files.h"

#include <QDir>
#include <QFileInfo>

extern "C" {
#include <libavformat/avformat.h>
}

#include "core/language_tags.h"
#include "core/regular_file.h"
#include "core/task_record.h"
#include "engine/custom_decoder.h"
#include "engine/media_names.h"

namespace vc {

namespace {

// Compared with the lower-cased suffix, so "film.SRT" counts too.
const QStringList SubtitleSuffixes = {"srt", "ass", "ssa", "vtt"};

// Language and "forced" from the words of a file name that follow its name.
void TagsFromWords(const QStringList& words, TSourceTrack& track) {
  for (const QString& word : words) {
    // Words run in order, so with two language words, as in "film.en.fr.srt", the last one wins.
    if (word.compare(QLatin1String("forced"), Qt::CaseInsensitive) == 0) track.Forced = true;
    else if (const QString language = LanguageOfWord(word); !language.isEmpty()) track.Language = language;
  }
}

}  // namespace

QStringList SubtitleFilesBeside(const QString& source) {
  const QFileInfo info(source);
  const QString base = info.completeBaseName();
  QStringList found;
  if (base.isEmpty()) return found;
  // The base name as a pattern of itself ("film [1971]" holds a pattern's
  // brackets), so that a folder of many files is not looked at file by file.
  QString pattern;
  // Each '*', '?' or '[' becomes a one-character set: "film [1971]" turns into "film [[]1971]".
  for (const QChar c : base)
    pattern += c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[')
                   ? QLatin1Char('[') + c + QLatin1Char(']')
                   : QString(c);
  const QString prefix = base + QLatin1Char('.');
  for (const QFileInfo& file :
       info.absoluteDir().entryInfoList({pattern + QStringLiteral(".*")}, QDir::Files | QDir::Readable, QDir::Name)) {
    // The exact prefix with its dot is required, and the source itself is skipped: source
    // "film.srt" has base "film" and would otherwise list itself.
    if (!file.fileName().startsWith(prefix) || file.absoluteFilePath() == info.absoluteFilePath()) continue;
    if (SubtitleSuffixes.contains(file.suffix().toLower())) found << file.absoluteFilePath();
  }
  return found;
}

bool ReadSubtitleFile(const QString& file, TSourceTrack& track, QString& error, const QString& baseName) {
  track = TSourceTrack();
  // Stream -1 marks a track read from a file rather than from the source.
  track.Stream = -1;
  track.File = QFileInfo(file).absoluteFilePath();
  engine::TCustomDecoder decoder;
  // A FIFO or device would block the open or never end.
  if (const TFileType type = FileTypeOf(file); type != TFileType::Regular) {
    error = type == TFileType::Missing
                ? QStringLiteral("cannot read the subtitle file %1: no such file").arg(QDir::toNativeSeparators(file))
                : QStringLiteral("%1 is not a regular file").arg(QDir::toNativeSeparators(file));
    return false;
  }
  if (!decoder.OpenFile(file.toStdString())) {
    error = QStringLiteral("cannot read the subtitle file %1: %2")
                .arg(QDir::toNativeSeparators(file), QString::fromStdString(decoder.LastErrorText()));
    return false;
  }
  const AVFormatContext* context = decoder.FormatContext();
  const AVStream* subtitles = nullptr;
  // Only the first subtitle stream counts; the loop stops once it is found.
  for (unsigned i = 0; context && i < context->nb_streams && !subtitles; ++i)
    if (context->streams[i]->codecpar && context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
      subtitles = context->streams[i];
  if (!subtitles) {
    error = QStringLiteral("%1 holds no subtitles").arg(QDir::toNativeSeparators(file));
    return false;
  }
  track.Codec = QString::fromStdString(engine::CodecIdName(subtitles->codecpar->codec_id));
  track.Bitmap = engine::IsBitmapSubtitleCodec(subtitles->codecpar->codec_id);
  QStringList words = QFileInfo(file).completeBaseName().split(QLatin1Char('.'));
  // With a known base, the base is cut off whole, which keeps a dotted base intact:
  // "my.film.fr.srt" under base "my.film" gives the word "fr", and SkipEmptyParts drops the gap in
  // "my.film..fr". Without a base, or when the name does not start with it, the first word is
  // taken as the name and dropped.
  if (baseName.isEmpty() || !QFileInfo(file).fileName().startsWith(baseName + QLatin1Char('.')))
    words.removeFirst();
  else
    words = QFileInfo(file).completeBaseName().mid(baseName.size() + 1).split(QLatin1Char('.'), Qt::SkipEmptyParts);
  TagsFromWords(words, track);
  return true;
}

void AddSubtitleFilesBeside(TSourceFacts& facts) {
  const QString base = QFileInfo(facts.FileName).completeBaseName();
  for (const QString& file : SubtitleFilesBeside(facts.FileName)) {
    TSourceTrack track;
    QString error;
    // A file that is no subtitles is not offered; the source still is.
    if (ReadSubtitleFile(file, track, error, base)) facts.SrcSubtitleTracks << track;
  }
}

}  // namespace vc
