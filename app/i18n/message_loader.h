#pragma once
#include <QString>

namespace vc {

// Reads section "Messages" of a language file into the process-wide message
// texts (vc::Messages()); a key the file lacks gets its English default.
void LoadMessages(const QString& languageFile);

}  // namespace vc
