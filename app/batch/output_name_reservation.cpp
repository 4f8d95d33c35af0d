#include "batch/output_name_reservation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc {

QString ReserveOutputName(const QString& folder, const QString& sourceFile, const QString& suffix, QString* error) {
  const QString base = QDir(folder).filePath(QFileInfo(sourceFile).completeBaseName());
  const QString dotSuffix = suffix.startsWith(QLatin1Char('.')) ? suffix : QLatin1Char('.') + suffix;
  for (int n = 1; n < 1'000'000; ++n) {
    const QString candidate = base + QStringLiteral("_new%1").arg(n, 3, 10, QLatin1Char('0')) + dotSuffix;
    QFile file(candidate);
    // NewOnly is an exclusive create: the check and the creation are one step.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
    const QFileInfo info(candidate);
    if (info.exists() || info.isSymLink()) continue;
    if (error) *error = QStringLiteral("Cannot create %1: %2").arg(QDir::toNativeSeparators(candidate), file.errorString());
    return QString();
  }
  if (error) *error = QStringLiteral("No free output name for %1").arg(QDir::toNativeSeparators(base));
  return QString();
}

QString ClaimOutputName(const QString& name, bool overwrite, QString* error) {
  const QString shown = QDir::toNativeSeparators(name);
  QFile file(name);
  if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
  const QFileInfo info(name);
  if (info.exists() || info.isSymLink()) {
    if (!overwrite || !info.isFile()) {
      if (error) *error = QStringLiteral("%1 already exists; it is not overwritten").arg(shown);
      return QString();
    }
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return name;
  }
  if (error) *error = QStringLiteral("Cannot create %1: %2").arg(shown, file.errorString());
  return QString();
}

}  // namespace vc
