#pragma once
#include <QString>

namespace vc {

// The text of video-convert --help.
QString ConvertUsageText();
// The text of --list-profiles: short name and display name per row.
QString ProfileListText();

}  // namespace vc
