#pragma once
// Settings file in the INI format with the semantics Windows programs expect:
// section and key names without letter case, values trimmed and freed of one
// pair of surrounding double quotes, UTF-8; a write changes one key and keeps
// every other section, key and comment line.
#include <QList>
#include <QString>
#include <utility>

namespace vc {

class TIniFile {
public:
  explicit TIniFile(QString fileName) : FFileName(std::move(fileName)) {}
  const QString& FileName() const { return FFileName; }

  // defaultValue when the file, section or key is missing.
  QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
  // Creates the file and section when missing; false when it cannot be written.
  bool WriteString(const QString& section, const QString& key, const QString& value) const;
  // Every key line of a section in file order: trimmed key, value as ReadString
  // gives it. Empty when the file or section is missing.
  QList<std::pair<QString, QString>> ReadSectionValues(const QString& section) const;

private:
  QString FFileName;
};

}  // namespace vc
