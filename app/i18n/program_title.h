#pragma once
// The program's title texts, by language.
#include <QString>

namespace vc {

// The project's version (set once, in the build).
extern const char ProgramVersion[];

// The taskbar title: "<word> Video Converter"; for Chinese the Chinese title,
// with the title word in front when withWord is set.
QString ApplicationTitle(const QString& language, bool withWord);
// The title strip's text: the taskbar title + " - " + the version.
QString TitleStripText(const QString& language, bool withWord);

}  // namespace vc
