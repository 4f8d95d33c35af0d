#pragma once
// The program's title texts, by language.
#include <QString>

namespace vc {

inline constexpr char ProgramVersion[] = "2.4.1.1";

// The taskbar title: "<word> Video Converter"; for Chinese the Chinese title,
// with the title word in front when withWord is set.
QString ApplicationTitle(const QString& language, bool withWord);
// The title strip's text: the taskbar title + " - " + the version.
QString TitleStripText(const QString& language, bool withWord);

}  // namespace vc
