#pragma once
#include <QString>

namespace vc {

// The text of video-convert --help.
QString ConvertUsageText();
// The text of --version: "video-convert 1.2.3".
QString VersionText();
// The text of --list-profiles: short name and display name per row.
QString ProfileListText();

}  // namespace vc
