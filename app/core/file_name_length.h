#pragma once
// File names are limited to NAME_MAX bytes (255 on Linux file systems) in
// the file system's encoding; a source's name may already be near that, and
// its output adds "_new001", the extension, and ".partial" should the task
// fail. Output names are made to fit by shortening the source's part.
#include <QString>

namespace vc {

// The most bytes one name in a folder may have.
constexpr int MaxFileNameBytes = 255;
// Kept free for what a failed or stopped task's file gets added: ".2.partial".
constexpr int PartialNameRoom = 12;

// text, shortened at its end (never inside a character) to at most
// maxBytes in the file system's encoding.
QString FittedText(const QString& text, qsizetype maxBytes);
// base, shortened so that base + tail plus PartialNameRoom fits MaxFileNameBytes.
QString FittedBaseName(const QString& base, const QString& tail);
// The file name's bytes beyond what fits with PartialNameRoom (0: it fits).
qsizetype FileNameExcess(const QString& fileName);

}  // namespace vc
