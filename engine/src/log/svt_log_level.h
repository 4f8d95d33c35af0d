#pragma once
// SVT-AV1 (the AV1 encoder behind libsvtav1) writes its own lines to standard
// error, past avutil's log callback, at the level it reads from the
// environment variable SVT_LOG when an encoder opens. The engine's log level
// is passed on there, so a quiet engine keeps the encoder quiet too.

namespace engine {

// SVT's level (0 fatal .. 4 debug) for avutil's level. Its info lines are a
// banner of settings, what avutil calls verbose: at info only warnings pass.
int SvtLogLevelFor(int libraryLevel);

// Sets SVT_LOG for libraryLevel, unless the user set it before the engine did.
void PassLogLevelToSvt(int libraryLevel);

}  // namespace engine
