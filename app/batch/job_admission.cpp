#include "batch/job_admission.h"

#include <QStringList>

#include "core/refused_settings.h"

namespace vc {

QString SkipReasonOf(const TCusOutputOptions& task) {
  if (!task.Valid) return QStringLiteral("not a video source");
  if (!task.SettingsSaved) return QStringLiteral("its settings were never shown: select it once");
  // A setting the chosen encoder would refuse is told before anything starts.
  if (const QStringList refused = RefusedSettingReasons(task); !refused.isEmpty())
    return refused.join(QLatin1Char(' '));
  return QString();
}

}  // namespace vc
