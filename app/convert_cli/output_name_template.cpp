/*
 * Checks and expands --name templates whose {field} markers name parts of the source and profile.
 * One walker, Expand, does both jobs: with no fields it only looks for malformed text, and with
 * fields it also builds the name. CheckNameTemplate is meant to run first. ExpandNameTemplate
 * throws the error away, so an unchecked malformed template yields an empty name. For example,
 * "{name}_{{x}}.{ext}" with Name "clip" and Ext "mp4" gives "clip_{x}.mp4".
 */
#include "output_name_template.h"

#include <QStringList>

namespace vc {

namespace {

const QStringList FieldNames = {"name", "profile", "ext", "index"};

QString FieldValue(const QString& field, const TNameFields& fields) {
  if (field == QLatin1String("name")) return fields.Name;
  if (field == QLatin1String("profile")) return fields.Profile;
  if (field == QLatin1String("ext")) return fields.Ext;
  // Reached only for "index", because Expand accepts no other unknown name before calling this.
  return QString::number(fields.Index);
}

// Walks the template; a null result with error set when it is malformed.
QString Expand(const QString& text, const TNameFields* fields, QString* error) {
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A doubled brace stands for one literal brace, and the second one is skipped.
    if ((c == QLatin1Char('{') || c == QLatin1Char('}')) && i + 1 < text.size() && text[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == QLatin1Char('}')) return *error = QStringLiteral("a lone \"}\" (write \"}}\" for a brace)"), QString();
    if (c != QLatin1Char('{')) {
      out += c;
      continue;
    }
    // The field runs to the first "}", so in "{a{b}" the field text is "a{b", which is rejected as
    // unknown.
    const int close = text.indexOf(QLatin1Char('}'), i + 1);
    if (close < 0) return *error = QStringLiteral("a \"{\" without its \"}\""), QString();
    const QString field = text.mid(i + 1, close - i - 1);
    if (!FieldNames.contains(field))
      return *error = QStringLiteral("unknown field {%1}; the fields are %2").arg(field, NameTemplateFields()), QString();
    // With no fields given, only the syntax is checked and nothing is substituted.
    if (fields) out += FieldValue(field, *fields);
    i = close;
  }
  return out;
}

}  // namespace

QString NameTemplateFields() { return QStringLiteral("{name}, {profile}, {ext} and {index}"); }

QString CheckNameTemplate(const QString& nameTemplate) {
  QString error;
  Expand(nameTemplate, nullptr, &error);
  // A template ending in "/" would expand to a folder path, so it is refused even when its fields
  // are valid.
  if (error.isEmpty() && nameTemplate.endsWith(QLatin1Char('/'))) error = QStringLiteral("it names a folder, not a file");
  return error;
}

QString ExpandNameTemplate(const QString& nameTemplate, const TNameFields& fields) {
  QString error;
  return Expand(nameTemplate, &fields, &error);
}

}  // namespace vc
