#pragma once
// Output names are taken by creating the file exclusively, so two tasks or
// two programs writing into one folder can never be handed the same name.
#include <QString>

namespace vc {

// The first numbered name (output_naming.h) that could be created anew (it
// exists, empty, on return). Empty with error set when the folder cannot
// take a file.
QString ReserveOutputName(const QString& folder, const QString& sourceFile, const QString& suffix,
                          QString* error = nullptr);

}  // namespace vc

namespace vc {

// Takes the name asked for: created anew, or (overwrite) emptied when it
// exists. Empty with error set when it exists and may not be replaced, or
// cannot be written.
QString ClaimOutputName(const QString& name, bool overwrite, QString* error = nullptr);

// A hidden stand-in beside target (".BASE.replacing.EXT", created anew) that
// a conversion writes until it can replace target. Empty with error set when
// the folder cannot take it.
QString ReserveStandIn(const QString& target, QString* error = nullptr);

// Puts the finished stand-in in target's place in one step (rename).
bool ReplaceWithStandIn(const QString& standIn, const QString& target, QString* error = nullptr);

}  // namespace vc
