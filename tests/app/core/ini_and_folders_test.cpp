/*
 * Tests the INI reader and writer and the title prefix flag derived from a date stored in the
 * options file. It also covers clearing the temporary folder and where the program's folders
 * resolve. Each slot builds its own files in a QTemporaryDir, so slots share only the environment
 * variables set and removed in the last slot. A TIniFile is built from a path, and its writes
 * reach the file on disk, which writesKeepEverythingElse and writeCreatesFile read back directly.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "core/app_folder.h"
#include "core/ini_file.h"

namespace {

// A failed QVERIFY here returns from this helper only; the calling slot carries on but is already
// marked failed.
void WriteText(const QString& path, const QByteArray& text) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(text);
}

// An unreadable file reads as empty, so the comparisons fail instead of the test stopping.
QByteArray ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// "YYYY-MM-DD" spelled as ten pairs of hexadecimal digits.
QString DateKey(const QString& date) { return QString::fromLatin1(date.toLatin1().toHex()); }

}  // namespace

class IniAndFoldersTest : public QObject {
  Q_OBJECT
 private slots:
  void readsWithWindowsRules() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Options.ini";
    // A UTF-8 byte order mark, CRLF line ends, a comment, padding around key and value, a quoted
    // value, inner quotes and non-ASCII names all exercise the reader.
    WriteText(path, "\xEF\xBB\xBF; comment\r\n[Language]\r\n  default =  \"Deutsch\"  \r\nOther=x\r\n"
                    "[ThisApp]\r\nDaover= 2026 \r\nEmpty=\r\nQuoteInside=a\"b\"\r\n[Ünicode]\r\nNäme=Grüße\r\n");
    const vc::TIniFile ini(path);
    // Section and key names match regardless of case, surrounding spaces are trimmed and one pair
    // of enclosing quotes is removed.
    QCOMPARE(ini.ReadString("LANGUAGE", "Default", "English"), QString("Deutsch"));
    QCOMPARE(ini.ReadString("language", "OTHER", ""), QString("x"));
    QCOMPARE(ini.ReadString("ThisApp", "Daover", ""), QString("2026"));
    // A present but empty value wins over the default.
    QCOMPARE(ini.ReadString("ThisApp", "Empty", "d"), QString(""));
    // Quotes that do not enclose the whole value are kept.
    QCOMPARE(ini.ReadString("ThisApp", "QuoteInside", ""), QString("a\"b\""));
    QCOMPARE(ini.ReadString("ThisApp", "Missing", "d"), QString("d"));
    QCOMPARE(ini.ReadString("Nowhere", "Default", "d"), QString("d"));
    QCOMPARE(ini.ReadString("Ünicode", "Näme", ""), QString("Grüße"));
    // A missing file behaves like a missing key.
    QCOMPARE(vc::TIniFile(dir.path() + "/none.ini").ReadString("LANGUAGE", "Default", "English"), QString("English"));
  }

  void writesKeepEverythingElse() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/Options.ini";
    WriteText(path, "; keep me\n[language]\nDEFAULT=English\nOther=1\n\n[ThisApp]\nDaover=abc\n");
    const vc::TIniFile ini(path);
    // Replacing a key keeps its line and the section header's spelling, but writes the key as the
    // caller spells it: DEFAULT becomes Default under [language].
    QVERIFY(ini.WriteString("LANGUAGE", "Default", "Français"));
    QVERIFY(ini.WriteString("LANGUAGE", "New", "2"));
    QVERIFY(ini.WriteString("Fresh", "Key", "v"));
    QCOMPARE(ini.ReadString("language", "default", ""), QString("Français"));
    QCOMPARE(ini.ReadString("LANGUAGE", "Other", ""), QString("1"));
    QCOMPARE(ini.ReadString("LANGUAGE", "New", ""), QString("2"));
    QCOMPARE(ini.ReadString("ThisApp", "Daover", ""), QString("abc"));
    QCOMPARE(ini.ReadString("Fresh", "Key", ""), QString("v"));
    const QByteArray text = ReadText(path);
    // New keys go after the section's last key, ahead of the blank line, and the section header is
    // not duplicated.
    QVERIFY(text.startsWith("; keep me\n[language]\nDefault=Français\nOther=1\nNew=2\n"));
    QCOMPARE(text.count("[language]"), 1);
  }

  void writeCreatesFile() {
    QTemporaryDir dir;
    const vc::TIniFile ini(dir.path() + "/Options.ini");
    QVERIFY(ini.WriteString("LANGUAGE", "Default", "English"));
    // A new file gets the section and key spelled as the caller gave them.
    QCOMPARE(ReadText(ini.FileName()), QByteArray("[LANGUAGE]\nDefault=English\n"));
    // No folders are created, so a write into a missing folder fails.
    QVERIFY(!vc::TIniFile(dir.path() + "/no/such/folder/x.ini").WriteString("a", "b", "c"));
  }

  void titlePrefixFromDateKey_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("flag");
    const QDate today(2026, 12, 13);
    QTest::newRow("no file") << QByteArray() << true;
    QTest::newRow("no key") << QByteArray("[ThisApp]\n") << true;
    // Stored dates are compared with the date passed in: an earlier date sets the flag, and the
    // same or a later date clears it. The later-date row's lowercase section and key still match.
    QTest::newRow("earlier date") << ("[ThisApp]\nDaover=" + DateKey("2026-12-12").toLatin1() + "\n") << true;
    QTest::newRow("same date") << ("[ThisApp]\nDaover=" + DateKey("2026-12-13").toLatin1() + "\n") << false;
    QTest::newRow("later date") << ("[thisapp]\ndaover=" + DateKey("2027-01-01").toLatin1() + "\n") << false;
    // A value of 19 or 21 characters, or one that is not hexadecimal, counts like no value and
    // sets the flag.
    QTest::newRow("19 characters") << ("[ThisApp]\nDaover=" + DateKey("2027-01-01").toLatin1().left(19) + "\n") << true;
    QTest::newRow("21 characters") << ("[ThisApp]\nDaover=" + DateKey("2027-01-01").toLatin1() + "0\n") << true;
    QTest::newRow("not hexadecimal") << QByteArray("[ThisApp]\nDaover=zz32303237303130313\n") << true;
  }
  void titlePrefixFromDateKey() {
    QFETCH(QByteArray, content);
    QFETCH(bool, flag);
    QTemporaryDir dir;
    const QString path = dir.path() + "/Options.ini";
    if (!content.isEmpty()) WriteText(path, content);
    QCOMPARE(vc::ReadTitlePrefixFlag(path, QDate(2026, 12, 13)), flag);
  }

  void clearFolderKeepsFolderAndLinkTargets() {
    QTemporaryDir dir;
    const QString tmp = dir.path() + "/Tmp/";
    const QString outside = dir.path() + "/outside/";
    QVERIFY(QDir().mkpath(tmp + "sub/deeper"));
    QVERIFY(QDir().mkpath(outside));
    WriteText(tmp + "1.png", "x");
    WriteText(tmp + ".hidden", "x");
    WriteText(tmp + "sub/deeper/2.png", "x");
    WriteText(outside + "precious", "x");
    // The link to a folder outside must be removed without being followed, so the file it points
    // at survives.
    QVERIFY(QFile::link(outside, tmp + "link-to-folder"));
    QVERIFY(vc::ClearFolder(tmp));
    QVERIFY(QDir(tmp).exists());
    QVERIFY(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    QVERIFY(QFile::exists(outside + "precious"));
    // A missing folder counts as already clear.
    QVERIFY(vc::ClearFolder(dir.path() + "/missing/"));
  }

  void programFolders() {
    const QString app = vc::AppFolder();
    QVERIFY(app.endsWith('/'));
    // The app folder holds the running executable.
    QVERIFY(QFile::exists(app + QCoreApplication::applicationFilePath().section('/', -1)));
    QVERIFY(vc::TmpFolder().endsWith("Tmp/"));
    QVERIFY(vc::OptionsFilePath().endsWith("/Options.ini"));
    QCOMPARE(vc::LanguagesFolder(), app + "Languages/");
    QCOMPARE(vc::LibAVFolder(), app + "LibAV");
    // Started from the build folder, nothing is written into it.
    QVERIFY(!vc::TmpFolder().startsWith(app));
    QVERIFY(!vc::OptionsFilePath().startsWith(app));
  }

  // The XDG folders always, whether the program's folder is missing, is a
  // writable build folder or an installation; only a "portable" marker in a
  // writable program folder keeps them beside the program.
  void foldersAreXdgUnlessPortable() {
    QTemporaryDir dir;
    // Pointing the XDG variables into the temporary folder keeps the real home untouched.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + "/cache"));
    const QString config = dir.path() + "/config/video-converter/Options.ini";
    const QString cache = dir.path() + "/cache/video-converter/Tmp/";
    const QString gone = dir.path() + "/no/program/folder/";
    const QString build = dir.path() + "/build/app/";
    QVERIFY(QDir().mkpath(build));
    for (const QString& folder : {gone, build}) {
      QCOMPARE(vc::OptionsFilePathFor(folder), config);
      QCOMPARE(vc::TmpFolderFor(folder), cache);
    }
    // Resolving the options path creates its folder.
    QVERIFY(QDir(dir.path() + "/config/video-converter").exists());
    QFile marker(build + "portable");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QCOMPARE(vc::OptionsFilePathFor(build), build + "Options.ini");
    QCOMPARE(vc::TmpFolderFor(build), build + "Tmp/");
    // Root ignores permission bits, so the read-only case is checked only for other users.
    if (::getuid() != 0) {
      // A portable copy on a read-only medium cannot keep them.
      QVERIFY(QFile::setPermissions(build, QFile::ReadOwner | QFile::ExeOwner));
      QCOMPARE(vc::OptionsFilePathFor(build), config);
      // Write permission is restored so the temporary folder can be removed.
      QVERIFY(QFile::setPermissions(build, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_CACHE_HOME");
  }
};

QTEST_GUILESS_MAIN(IniAndFoldersTest)
#include "ini_and_folders_test.moc"
