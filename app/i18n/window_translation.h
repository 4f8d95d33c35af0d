#pragma once
// Translation of a window from the language in use: the texts of its section
// in the language file, and for Chinese the CJK font.
#include <QString>

class QWidget;

namespace vc {

// The section a window's texts live in: its object name, without the class
// prefix "T" of a "TFrm..." name ("TFrmDUzizudiri" reads "FrmDUzizudiri").
QString FormSectionName(const QWidget& window);

// Applies the window's section of the language file (see property_adapter.h).
// A bad line ends the window's translation there; the lines before it stay.
// A missing file or section changes nothing.
void TranslateForm(QWidget& window, const QString& languageFile);

// For secondary windows (progress window, auto-cut dialog) when they are
// created: TranslateForm with languagesFolder + language + ".isl" when that
// file exists, then for "Chinese" the window's font becomes the CJK font at
// 9 points, not bold.
void TranslateWindow(QWidget& window, const QString& languagesFolder, const QString& language);

}  // namespace vc
