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

} // namespace vc
