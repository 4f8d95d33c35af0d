#pragma once
// The saved language for what the program says before its window exists
// (a second start, a lock that cannot be used).
#include <QString>

namespace vc {

class TQtTranslation;

// Loads the message texts of the language saved in the settings file and
// has Qt's own buttons follow it; nothing changes when its file is missing.
void LoadSavedLanguage(const QString& optionsFile, const QString& languagesFolder, TQtTranslation& qtTexts);

}  // namespace vc
