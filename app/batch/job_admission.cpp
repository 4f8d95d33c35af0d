/*
 * Decides whether a task may become a job and what its output drops of the tracks the task chose.
 * SkipReasonOf checks, in order, an invalid task, a picture-less source without an audio-only
 * profile, settings never saved, and settings the encoder refuses; the first check that matches
 * gives the reason. TrackNoticeOf reports left-out tracks without stopping the job.
 */
#include "batch/job_admission.h"

#include <QStringList>

#include "core/format_profiles.h"
#include "core/message_texts.h"
#include "core/refused_settings.h"

namespace vc {

QString SkipReasonOf(const TCusOutputOptions &task) {
  return SkipReasonOf(task, ResolveOutput(task));
}

QString SkipReasonOf(const TCusOutputOptions &task, const TResolvedOutput &output) {
  if (!task.Valid)
    return Messages().MS_SkipNotVideo;
  // A source without pictures (sound only) converts with an audio profile.
  const bool noPicture = task.SrcWidth <= 0 && task.SrcHeight <= 0;
  if (noPicture && !IsAudioOnlyKey(ProfileField(task.FormatIndex, 1)))
    return Messages().MS_SkipNotVideo;
  if (!task.SettingsSaved)
    return Messages().MS_SkipNeverShown;
  // A setting the chosen encoder would refuse is told before anything starts.
  if (const QStringList refused = RefusedSettingReasons(task, output);
      !refused.isEmpty())
    return refused.join(QLatin1Char(' '));
  return QString();
}

namespace {

// For example, {2, 3} gives "2, 3".
QString NumberList(const QList<int> &numbers) {
  QStringList texts;
  for (const int n : numbers)
    texts << QString::number(n);
  return texts.join(QStringLiteral(", "));
}

} // namespace

QString TrackNoticeOf(const TCusOutputOptions &task, const TResolvedOutput &output) {
  const TTrackPlan &tracks = output.Tracks;
  const QString profile = ProfileField(task.FormatIndex, 2);
  QStringList notices;
  // Told only when at least one audio track is kept; that kept track is shown by its Index + 1.
  if (!tracks.AudioLeftOut.isEmpty() && !tracks.Audio.isEmpty())
    notices << Messages().MS_SoundTracksLeftOut.arg(profile, QString::number(tracks.Audio.first().Index + 1),
                                                    NumberList(tracks.AudioLeftOut));
  if (!tracks.SubtitlesLeftOut.isEmpty())
    notices << Messages().MS_SubtitlesLeftOut.arg(profile, NumberList(tracks.SubtitlesLeftOut));
  return notices.join(QLatin1Char(' '));
}

} // namespace vc
