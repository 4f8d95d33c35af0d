/*
 * Reads and edits an INI settings file by rereading the whole file on every call, with nothing
 * cached, so each call sees what earlier writes left. ReadLines loads the text as lines, and
 * SectionName and KeyLine sort each line into a section header, a key line or neither. The two
 * reads walk those lines in file order. WriteString edits the same line list and saves every line
 * back.
 */
#include "core/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace vc {

namespace {

// When the file cannot be opened, exists is false and the list is empty, so reads return their
// defaults and a write creates the file.
QStringList ReadLines(const QString& fileName, bool& exists) {
  QFile file(fileName);
  exists = file.open(QIODevice::ReadOnly);
  if (!exists) return {};
  QString text = QString::fromUtf8(file.readAll());
  // A leading byte order mark is dropped so it cannot hide the first section's bracket.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  // CRLF is replaced before lone CR so that "a\r\nb" becomes two lines, not three with an empty
  // one between.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // The final newline makes split yield an empty last item; dropping it keeps each rewrite from
  // adding another blank line.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// "[name]" gives name (trimmed); anything else is not a section line.
bool SectionName(const QString& line, QString& name) {
  const QString trimmed = line.trimmed();
  if (!trimmed.startsWith(QLatin1Char('['))) return false;
  const int close = trimmed.indexOf(QLatin1Char(']'));
  if (close < 0) return false;
  // Text after the first ']' is ignored: "[ Main ] x" gives "Main".
  name = trimmed.mid(1, close - 1).trimmed();
  return true;
}

// "key=value" gives the trimmed key and the raw value text.
bool KeyLine(const QString& line, QString& key, QString& value) {
  const QString trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';'))) return false;
  const int equals = trimmed.indexOf(QLatin1Char('='));
  // No '=' at all, or '=' as the first character, means there is no key; spaces after '=' stay in
  // the raw value for CleanValue to trim.
  if (equals <= 0) return false;
  key = trimmed.left(equals).trimmed();
  value = trimmed.mid(equals + 1);
  return true;
}

QString CleanValue(const QString& raw) {
  QString value = raw.trimmed();
  // Only one outer pair is removed: "\"\"x\"\"" gives "\"x\"", and a lone '"' is kept because the
  // size must be at least 2.
  if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
    value = value.mid(1, value.size() - 2);
  return value;
}

bool Same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
  bool exists = false;
  const QStringList lines = ReadLines(FFileName, exists);
  bool inSection = false;
  for (const QString& line : lines) {
    QString name, value;
    if (SectionName(line, name)) {
      // Every header resets inSection, so a later section with the same name is searched too.
      inSection = Same(name, section.trimmed());
      continue;
    }
    // The first matching key in file order wins.
    if (inSection && KeyLine(line, name, value) && Same(name, key.trimmed())) return CleanValue(value);
  }
  return defaultValue;
}

QList<std::pair<QString, QString>> TIniFile::ReadSectionValues(const QString& section) const {
  bool exists = false;
  const QStringList lines = ReadLines(FFileName, exists);
  QList<std::pair<QString, QString>> values;
  bool inSection = false;
  for (const QString& line : lines) {
    QString name, value;
    if (SectionName(line, name)) {
      inSection = Same(name, section.trimmed());
      continue;
    }
    if (inSection && KeyLine(line, name, value)) values.append({name, CleanValue(value)});
  }
  return values;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) const {
  bool exists = false;
  QStringList lines = ReadLines(FFileName, exists);
  const QString keyLine = key.trimmed() + QLatin1Char('=') + value;
  int sectionLine = -1;
  int lastLineOfSection = -1;
  bool written = false;
  bool inSection = false;
  for (int i = 0; i < lines.size() && !written; ++i) {
    QString name, raw;
    if (SectionName(lines[i], name)) {
      // Only the first section with the name is searched; a key that exists only in a later
      // duplicate section is added to the first one.
      if (inSection) break;  // our section ended without the key
      inSection = Same(name, section.trimmed());
      // lastLineOfSection starts at the header, so an empty section gets the key right after it.
      if (inSection) sectionLine = lastLineOfSection = i;
      continue;
    }
    if (!inSection) continue;
    // Blank lines are not counted, so the key goes in before the blank lines that separate the
    // section from the next header.
    if (!lines[i].trimmed().isEmpty()) lastLineOfSection = i;
    if (KeyLine(lines[i], name, raw) && Same(name, key.trimmed())) {
      lines[i] = keyLine;
      written = true;
    }
  }
  if (!written) {
    if (sectionLine >= 0) {
      lines.insert(lastLineOfSection + 1, keyLine);
    } else {
      lines << QLatin1Char('[') + section.trimmed() + QLatin1Char(']') << keyLine;
    }
  }
  // Written whole to a temporary file and then renamed: a crash or a full
  // disk never leaves a half-written settings file.
  QSaveFile file(FFileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Lines are joined with '\n' and end with one newline, so a file that had CRLF endings is saved
  // with LF.
  file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  return file.commit();
}

}  // namespace vc
