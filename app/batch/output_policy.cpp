/*
 * Decides what a finished task's output counts as, and what becomes of a failed or stopped task's
 * file. JudgeFinishedOutput measures the output with MeasureFileExtent and holds its length
 * against ExpectedOutputDuration less ShortfallTolerance. AddSourceFindings may then turn a Done
 * verdict into a warning. DiscardOnFullDisk removes a file, and DiscardPartialOutput renames it
 * aside.
 */
#include "batch/output_policy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "batch/media_extent.h"
#include "core/format_profiles.h"
#include "core/message_texts.h"

namespace vc {

namespace {

QString Seconds(int64_t us) { return Messages().MS_Seconds.arg(QString::number(us / 1e6, 'f', 1)); }

}  // namespace

int64_t ExpectedOutputDuration(const TCusOutputOptions& task) {
  if (ClipInForce(task)) return task.ClipEnd - task.ClipStart;
  // SrcMediaDuration is used when it is positive; 0 or less falls back to the header's
  // SrcDuration.
  return task.SrcMediaDuration > 0 ? task.SrcMediaDuration : task.SrcDuration;
}

// For example, 60 s expected gives max(1 s, 6 s) = 6 s, and 5 s expected gives max(1 s, 0.5 s) = 1
// s.
int64_t ShortfallTolerance(int64_t expected) { return std::max<int64_t>(1'000'000, expected / 10); }

TOutputVerdict JudgeFinishedOutput(const QString& fileName, const TCusOutputOptions& task) {
  TOutputVerdict verdict;
  const QString shown = QDir::toNativeSeparators(fileName);
  const QFileInfo info(fileName);
  // The texts of the language in use (the window cannot switch it while a
  // batch runs); video-convert keeps the English defaults.
  const TMessageTexts& texts = Messages();
  if (!info.exists()) return {TJobState::Failed, texts.MS_OutputMissing.arg(shown)};
  if (info.size() == 0) return {TJobState::Failed, texts.MS_OutputEmpty.arg(shown)};
  const TMediaExtent output = MeasureFileExtent(fileName);
  // An output that cannot be measured is kept with a warning rather than failed.
  if (!output.Known())
    return {TJobState::DoneWithWarning, texts.MS_OutputUnreadable.arg(shown)};
  int64_t expected = ExpectedOutputDuration(task);
  // A length of 0 or less (unknown) never counts as short; with 60 s expected, an output under 54
  // s is short.
  const auto isShort = [&output](int64_t length) { return length > 0 && output.Length() < length - ShortfallTolerance(length); };
  // A sound-only output of a film holds the film's sound, which may start
  // after the pictures or stop before them: that much is expected.
  if (isShort(expected) && !ClipInForce(task) && task.SrcWidth > 0 &&
      IsAudioOnlyKey(ProfileField(task.FormatIndex, 1))) {
    // Only for a source with pictures and an audio-only profile; the expected length can only drop
    // to the sound stream's length, never rise.
    const TMediaExtent sound = MeasureSoundExtent(task.FileName);
    if (sound.Known()) expected = std::min(expected, sound.Length());
  }
  // A short output is reported before a source that ends early, so a verdict gives at most one of
  // the two.
  if (isShort(expected))
    return {TJobState::DoneWithWarning,
            texts.MS_OutputShort.arg(shown, Seconds(output.Length()), Seconds(expected))};
  // The output holds all there is, but the source's data ends before the
  // end its header gives.
  if (!ClipInForce(task) && task.SrcMissingEnd > ShortfallTolerance(task.SrcDuration))
    return {TJobState::DoneWithWarning, texts.MS_SourceEndsEarly.arg(Seconds(task.SrcMissingEnd), shown)};
  return verdict;
}

void AddSourceFindings(TOutputVerdict& verdict, const TSourceFindings& findings, const QString& fileName) {
  if (verdict.State != TJobState::Done && verdict.State != TJobState::DoneWithWarning) return;
  const TMessageTexts& texts = Messages();
  const QString shown = QDir::toNativeSeparators(fileName);
  QStringList reasons;
  if (!verdict.Reason.isEmpty()) reasons << verdict.Reason;
  if (findings.DamagedPackets > 0) {
    const QString count = QString::number(findings.DamagedPackets);
    const QString first = Seconds(std::max<int64_t>(findings.FirstDamageUs, 0));
    const QString last = Seconds(std::max(findings.LastDamageUs, findings.FirstDamageUs));
    // With no known position, the text says not available; a single position, or a first and last
    // that round to the same tenth of a second, uses the one-place text.
    reasons << (findings.FirstDamageUs < 0 ? texts.MS_SourceDamagedAt.arg(count, texts.MS_NotAvailable, shown)
                : first == last           ? texts.MS_SourceDamagedAt.arg(count, first, shown)
                                          : texts.MS_SourceDamaged.arg(count, first, last, shown));
  }
  if (findings.Grew) reasons << texts.MS_SourceGrew.arg(shown);
  if (reasons.isEmpty()) return;
  verdict.State = TJobState::DoneWithWarning;
  verdict.Reason = reasons.join(QLatin1Char(' '));
}

bool SaysDiskFull(const QString& reason) {
  return reason.contains(QLatin1String("No space left on device")) ||
         reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)));
}

QString DiscardOnFullDisk(const QString& fileName, const QString& shownAs) {
  if (!fileName.isEmpty()) QFile::remove(fileName);
  const QString folder = QFileInfo(shownAs.isEmpty() ? fileName : shownAs).absolutePath();
  return Messages().MS_DiskFull.arg(QDir::toNativeSeparators(folder));
}

QString DiscardPartialOutput(const QString& fileName, const QString& shownAs) {
  const QFileInfo info(fileName);
  if (fileName.isEmpty() || !info.exists()) return QString();
  if (info.size() == 0) {
    QFile::remove(fileName);  // only the reservation: nothing was written
    return QString();
  }
  for (int n = 1; n < 1000; ++n) {
    const QString partial = (shownAs.isEmpty() ? fileName : shownAs) + (n == 1 ? QString() : QStringLiteral(".%1").arg(n)) + QStringLiteral(".partial");
    // rename() never replaces an existing file.
    if (QFile::rename(fileName, partial)) return partial;
  }
  // When no free name is found, the file is removed, so nothing partial stays under its name.
  QFile::remove(fileName);
  return QString();
}

}  // namespace vc
