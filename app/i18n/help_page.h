#pragma once
// The help page shipped inside the program, one per language.
#include <QString>

namespace vc {

// The page in the language: ":/vc/help_<locale>.html" ("help_de.html" for
// German), the English ":/vc/help.html" for English and for a language
// without a page of its own.
QString HelpPageResource(const QString& language);

// Copies the language's page, as "help.html", and the style sheet the pages
// share into folder, for a browser to open; the page's path, empty when it
// cannot be written.
QString WriteHelpPage(const QString& language, const QString& folder);

}  // namespace vc
