#pragma once
// Output names are taken by creating the file exclusively, so two tasks or
// two programs writing into one folder can never be handed the same name.
#include <QString>

namespace vc {

// folder + the source's base name + "_new" + 3-digit number + "." + suffix:
// the first such file that could be created anew (it exists, empty, on
// return). Empty with error set when the folder cannot take a file.
QString ReserveOutputName(const QString& folder, const QString& sourceFile, const QString& suffix,
                          QString* error = nullptr);

}  // namespace vc
