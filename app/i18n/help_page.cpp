/*
 * Picks the help page shipped for a language and copies it, with the shared style sheet, into a
 * folder for a browser. A language without a page of its own gets the English one.
 */
#include "i18n/help_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "i18n/qt_translation.h"

namespace vc {

namespace {

bool CopyFresh(const QString& resource, const QString& target) {
  // Removed first because QFile::copy does not overwrite an existing file.
  QFile::remove(target);
  if (!QFile::copy(resource, target)) return false;
  // Resources copy read-only; the scratch folder is emptied later.
  return QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

QString HelpPageResource(const QString& language) {
  const QString locale = LocaleOfLanguage(language);
  const QString page = QStringLiteral(":/vc/help_%1.html").arg(locale);
  return !locale.isEmpty() && QFileInfo::exists(page) ? page : QStringLiteral(":/vc/help.html");
}

QString WriteHelpPage(const QString& language, const QString& folder) {
  if (!QDir().mkpath(folder)) return QString();
  const QDir place(folder);
  const QString page = place.filePath(QStringLiteral("help.html"));
  // The style sheet's result is ignored: only the page's copy decides the returned path.
  CopyFresh(QStringLiteral(":/vc/help.css"), place.filePath(QStringLiteral("help.css")));
  return CopyFresh(HelpPageResource(language), page) ? page : QString();
}

}  // namespace vc
