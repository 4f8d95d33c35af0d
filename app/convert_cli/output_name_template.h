#pragma once
// --name TEMPLATE: an output name made of the source's fields.
#include <QString>

namespace vc {

struct TNameFields {
  QString Name;     // the source's name without its last suffix
  QString Profile;  // the profile's short name
  QString Ext;      // the output's suffix, without the dot
  int Index = 1;    // the source's place on the command line, from 1
};

// The fields a template may hold, for --help and error texts.
QString NameTemplateFields();
// Empty when the template is usable, else why not.
QString CheckNameTemplate(const QString& nameTemplate);
// The template with each {field} replaced; "{{" and "}}" stand for braces.
QString ExpandNameTemplate(const QString& nameTemplate, const TNameFields& fields);

}  // namespace vc
