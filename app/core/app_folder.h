#pragma once
// The program's folders. Data files live beside the program; the settings
// file and the scratch folder live in the user's XDG config and cache
// folders, wherever the program was started from (a build folder or an
// installation), unless a file named "portable" beside the program asks for
// them there (a copy carried on a stick) and that folder can be written.
#include <QDate>
#include <QString>

namespace vc {

// Folder of the running program, ending in "/".
QString AppFolder();
// $XDG_CONFIG_HOME/video-converter/Options.ini, or beside a portable program.
QString OptionsFilePath();
// $XDG_CACHE_HOME/video-converter/Tmp/, or "Tmp/" beside a portable program; ends in "/".
QString TmpFolder();
// The same for a given program folder.
QString OptionsFilePathFor(const QString& appFolder);
QString TmpFolderFor(const QString& appFolder);
QString LanguagesFolder();  // ends in "/"
QString LibAVFolder();      // no trailing "/"

// Deletes every file and sub-folder inside path (symbolic links themselves,
// never what they point to); the folder stays. Failures are ignored.
bool ClearFolder(const QString& path);

// Title prefix decision from the "Daover" key of section "ThisApp": the value
// is 20 characters, ten pairs of hexadecimal digits that spell a date text
// "YYYY-MM-DD"; the flag is set when today's date text sorts after it (so a
// missing or malformed value, read as an empty date text, sets it).
bool ReadTitlePrefixFlag(const QString& iniFileName, const QDate& today = QDate::currentDate());
// The date text a 20-character value spells; empty when malformed.
QString DecodeDateKey(const QString& value);

}  // namespace vc
