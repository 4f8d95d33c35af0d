#pragma once
#include <QString>
#include <QStringList>

namespace vc {

// The question asked before a batch: "1%" becomes the number of tasks, "2%"
// the list of their names (first, second and last, with a "......" line for
// the ones between).
QString ConversionConfirmText(const QString& pattern, const QStringList& checkedNames);

}  // namespace vc
