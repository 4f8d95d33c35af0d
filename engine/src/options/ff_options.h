#pragma once
// The parse state of one task: the library option dictionaries being filled,
// the global group and the current file's group.
#include <string>

#include "options/option_def.h"

namespace engine {

class TFFOptions {
public:
  TFFOptions();

  // Resets both groups and the working dictionaries.
  void InitParseContext();
  void UninitParseContext();
  // Moves the working dictionaries into the current group and starts a
  // fresh working set.
  void FinishGroup();

  // Routes a name the option table does not know to the libraries' own
  // option sets (codec, container, scaler, resampler). 0 when one took it,
  // AVERROR_OPTION_NOT_FOUND when none did, another negative code on error.
  int DefaultOption(const std::string& name, const std::string& value, std::string& parseMessage);

  int SwsFlags;
  TDictionary SwsOpts;
  TDictionary SwrOpts;
  TDictionary FormatOpts;
  TDictionary CodecOpts;
  TDictionary ResampleOpts;
  TOptionGroup GlobalGroup;
  TOptionGroup CurrentGroup;

private:
  void ResetWorkingSet();
};

}  // namespace engine
