#pragma once
// Short names of the output profiles for command lines and scripts: the
// profile's key ("mp4", "iphone-h.264"), or its container for the audio-only
// rows ("mp3", "wav").
#include <QString>

namespace vc {

QString ProfileShortName(int row);
// Row of the profile named by its short name or display name (any letter
// case); -1 when none matches.
int FindProfile(const QString& name);

}  // namespace vc
