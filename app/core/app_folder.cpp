/*
 * Finds the folders the converter uses: its own program folder, where options and temporary files
 * go, and the language and library folders. A program folder marked portable keeps options and
 * temporary files beside the program. Otherwise they go under the user's config and cache
 * locations. It also empties folders and reads a ten-character value, stored as hexadecimal text,
 * from the options file.
 */
#include "core/app_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

#include "core/ini_file.h"

namespace vc {

namespace {

const char* const UserFolderName = "video-converter";

// Marked portable by the user, and writable.
bool Portable(const QString& folder) {
  // The folder text must already end in "/", as AppFolder's does, for the marker file's path to be
  // right.
  if (!QFileInfo(folder + QStringLiteral("portable")).isFile()) return false;
  // Being able to write there matters because options and temporary files would be written into
  // this same folder.
  return access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

QString UserFolder(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location) + QLatin1Char('/') + QLatin1String(UserFolderName) +
         QLatin1Char('/');
}

}  // namespace

QString AppFolder() {
  // Worked out once and kept for the life of the process. It reads where the Linux /proc/self/exe
  // link points, so a program started through a symbolic link still finds the folder of the real
  // file.
  static const QString folder = [] {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QString path = QFileInfo(program).absolutePath();
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
  }();
  return folder;
}

QString OptionsFilePath() { return OptionsFilePathFor(AppFolder()); }
QString TmpFolder() { return TmpFolderFor(AppFolder()); }

QString OptionsFilePathFor(const QString& appFolder) {
  if (Portable(appFolder)) return appFolder + QStringLiteral("Options.ini");
  const QString folder = UserFolder(QStandardPaths::GenericConfigLocation);
  // The user's config folder is created here so the options file can be written; TmpFolderFor
  // creates nothing.
  QDir().mkpath(folder);
  return folder + QStringLiteral("Options.ini");
}

QString TmpFolderFor(const QString& appFolder) {
  if (Portable(appFolder)) return appFolder + QStringLiteral("Tmp/");
  return UserFolder(QStandardPaths::GenericCacheLocation) + QStringLiteral("Tmp/");
}

QString LanguagesFolder() { return AppFolder() + QStringLiteral("Languages/"); }
QString LibAVFolder() { return AppFolder() + QStringLiteral("LibAV"); }

// Removes everything inside the folder but keeps the folder itself. Real subfolders are emptied
// recursively and then removed. A symbolic link to a folder is removed as a link, and its target
// is not entered. The result is true on every path.
bool ClearFolder(const QString& path) {
  QDir folder(path);
  if (!folder.exists()) return true;
  const QFileInfoList entries =
      folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    const QString name = entry.absoluteFilePath();
    if (entry.isDir() && !entry.isSymLink()) {
      ClearFolder(name);
      QDir().rmdir(name);
    } else {
      QFile::remove(name);
    }
  }
  return true;
}

QString DecodeDateKey(const QString& value) {
  // Needs exactly 20 characters, read as 10 hexadecimal pairs; any other length gives an empty
  // string.
  if (value.size() != 20) return QString();
  QString text;
  for (int i = 0; i < 20; i += 2) {
    bool ok = false;
    const int code = value.mid(i, 2).toInt(&ok, 16);
    // Each pair must be valid hexadecimal and a printable ASCII code (0x20 to 0x7E), or the whole
    // value is rejected.
    if (!ok || code < 0x20 || code > 0x7E) return QString();
    text += QChar(code);
  }
  return text;
}

bool ReadTitlePrefixFlag(const QString& iniFileName, const QDate& today) {
  const QString date = DecodeDateKey(TIniFile(iniFileName).ReadString("ThisApp", "Daover", QString()));
  // Compares as text. For fixed-width "yyyy-MM-dd" dates, text order matches date order, so the
  // result is true when today is later than the stored date.
  return today.toString(QStringLiteral("yyyy-MM-dd")) > date;
}

}  // namespace vc
