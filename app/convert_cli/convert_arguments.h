#pragma once
// The video-convert command line into a request. Every setting is checked
// against what the chosen profile offers in the window, so a value the
// window could not select is refused here too.
#include <QString>
#include <QStringList>

#include "convert_request.h"

namespace vc {

// False with error set (one line, no program name) on a bad command line.
bool ParseConvertArguments(const QStringList& arguments, TConvertRequest& request, QString& error);

}  // namespace vc
