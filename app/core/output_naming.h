#pragma once
// The one rule for a fresh output name: the output folder, the source's
// base name, "_new", a number of at least three digits and the profile's
// extension ("clip_new001.mp4"), the first number that is free. A real run
// takes the name by creating the file exclusively; a dry run only asks.
#include <QString>
#include <functional>

namespace vc {

enum class TNameClaim {
  Ask,      // nothing is created: the first name that does not exist and is not taken
  Reserve,  // the first name that can be created anew; it exists, empty, on return
};

// folder: the output folder (with or without a trailing "/"); ext: with or
// without its dot. taken (Ask only): names already handed out. Empty when no
// name is free, or (Reserve) the folder cannot take a file: error says why.
QString NumberedOutputName(const QString& folder, const QString& sourceFile, const QString& ext, TNameClaim claim,
                           const std::function<bool(const QString&)>& taken = {}, QString* error = nullptr);

}  // namespace vc
