#pragma once
#include <QString>

namespace vc {

// The main window's look over the skin: light panels, blue accents, white
// title texts.
QString MainWindowStyleSheet();

}  // namespace vc
