#include "i18n/window_translation.h"

#include <QAction>
#include <QFileInfo>
#include <QWidget>

#include "core/ini_file.h"
#include "i18n/language_fonts.h"
#include "i18n/property_adapter.h"

namespace vc {

namespace {

// The component a key names: the window for an empty name, else the first
// child widget or action with that object name.
QObject* FindComponent(QWidget& window, const QString& name) {
  if (name.isEmpty()) return &window;
  if (auto* widget = window.findChild<QWidget*>(name)) return widget;
  if (auto* action = window.findChild<QAction*>(name)) return action;
  return nullptr;
}

}  // namespace

QString FormSectionName(const QWidget& window) {
  QString name = window.objectName();
  if (name.startsWith(QLatin1String("TFrm"))) name.remove(0, 1);
  return name;
}

void TranslateForm(QWidget& window, const QString& languageFile) {
  const TIniFile file(languageFile);
  for (const auto& [key, value] : file.ReadSectionValues(FormSectionName(window))) {
    const int dot = key.indexOf(QLatin1Char('.'));
    const QString component = dot < 0 ? QString() : key.left(dot).trimmed();
    const QString property = (dot < 0 ? key : key.mid(dot + 1)).trimmed();
    QObject* target = FindComponent(window, component);
    if (!target) continue;
    if (SetTranslatedProperty(*target, property, value) == TPropertySet::Failed) return;
  }
}

void TranslateWindow(QWidget& window, const QString& languagesFolder, const QString& language) {
  const QString file = languagesFolder + language + QStringLiteral(".isl");
  if (QFileInfo(file).isFile()) TranslateForm(window, file);
  // Bold CJK glyphs at this size run together: the whole window is plain.
  if (IsChinese(language)) ApplyWindowFont(window, CjkFont(9), true);
}

}  // namespace vc
