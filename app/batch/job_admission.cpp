#include "batch/job_admission.h"

namespace vc {

QString SkipReasonOf(const TCusOutputOptions& task) {
  if (!task.Valid) return QStringLiteral("not a video source");
  if (!task.SettingsSaved) return QStringLiteral("its settings were never shown: select it once");
  return QString();
}

}  // namespace vc
