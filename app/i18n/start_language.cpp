/*
 * Before any window exists, reads the language saved under key Default of section LANGUAGE, with
 * English when no value is saved. It then loads that language's messages and Qt translation.
 */
#include "i18n/start_language.h"

#include <QFileInfo>

#include "core/ini_file.h"
#include "i18n/message_loader.h"
#include "i18n/qt_translation.h"

namespace vc {

void LoadSavedLanguage(const QString& optionsFile, const QString& languagesFolder, TQtTranslation& qtTexts) {
  const QString language =
      TIniFile(optionsFile).ReadString(QStringLiteral("LANGUAGE"), QStringLiteral("Default"), QStringLiteral("English"));
  const QString file = languagesFolder + language + QStringLiteral(".isl");
  // With no file for the saved language, the messages and Qt's texts stay as they were.
  if (languagesFolder.isEmpty() || !QFileInfo(file).isFile()) return;
  LoadMessages(file);
  qtTexts.Apply(language);
}

}  // namespace vc
