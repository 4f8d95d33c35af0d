#pragma once
// The choices a person makes once and expects again at the next start: the
// language, the output folder with the "same folder for all tasks" choice,
// and the format with its settings. They live in the settings file beside
// the other options; missing keys give today's defaults, so an old file or
// none at all starts the window as before.
#include <QString>

#include "core/task_record.h"

namespace vc {

struct TRememberedChoices {
  QString Language = QStringLiteral("English");
  QString OutputFolder;  // empty: none remembered (the home folder is shown)
  bool SameFolderForAll = true;
  // The output panel's settings as a task record holds them (format and
  // settings fields only); valid when HasOutputSettings.
  bool HasOutputSettings = false;
  TCusOutputOptions Output;
};

class TRememberedSettings {
 public:
  explicit TRememberedSettings(QString optionsFile) : FOptionsFile(std::move(optionsFile)) {}

  TRememberedChoices Load() const;
  // Writes every remembered key; false when the file cannot be written.
  bool Save(const TRememberedChoices& choices) const;
  bool SaveLanguage(const QString& language) const;

  // The settings of a record that are remembered, copied into another one
  // (source, clip and folder fields stay). Of the track choices the modes
  // and forced-only are remembered; a chosen track list (a chosen mode reads
  // as the default track) and the burned track's number (the first) are not.
  static void CopyOutputSettings(const TCusOutputOptions& from, TCusOutputOptions& to);

 private:
  QString FOptionsFile;
};

}  // namespace vc
