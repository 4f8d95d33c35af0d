#include "i18n/message_loader.h"

#include <QHash>

#include "core/ini_file.h"
#include "core/message_texts.h"

namespace vc {

void LoadMessages(const QString& languageFile) {
  // A key written twice counts once, as the INI reader reads it: the first line.
  QHash<QString, QString> found;
  for (const auto& [key, value] : TIniFile(languageFile).ReadSectionValues(QStringLiteral("Messages")))
    if (!found.contains(key.toLower())) found.insert(key.toLower(), value);
  const TMessageTexts defaults = TMessageTexts::EnglishDefaults();
  TMessageTexts& texts = Messages();
  for (const TMessageKey& entry : MessageKeys()) {
    const auto it = found.constFind(QString::fromLatin1(entry.Key).toLower());
    texts.*entry.Text = it != found.cend() ? *it : defaults.*entry.Text;
  }
}

}  // namespace vc
