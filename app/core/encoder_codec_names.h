#pragma once
// Encoder names shown to the user mapped onto the engine's codec names.
#include <QString>

namespace vc {

// "H.264" -> "libx264", "XviD" -> "libxvid", ...; an unknown text is kept
// lower-cased.
QString VideoCodecName(const QString& displayText);
// Matched on the lower-cased text: "mp3" -> "libmp3lame", "windows media
// audio 2" -> "wmav2", ...; any other text lower-cased ("aac", "ac3").
QString AudioCodecName(const QString& displayText);

}  // namespace vc
