#pragma once
#include <QString>

namespace vc {

// Extension lists of the task list (upper case, "*.EXT;" per entry): the
// image of a task and the open dialog's filter come from them.
extern const char* const VideoExtensions;
extern const char* const AudioExtensions;
extern const char* const PictureExtensions;

// Image of a task list item by the file's extension.
enum TTaskImage { tiVideo = 0, tiAudio = 1, tiPicture = 2, tiOther = 3 };
TTaskImage TaskImageForFile(const QString& fileName);

// The open dialog's filter: the video label, the list in brackets, then the list.
QString VideoOpenFilter(const QString& videoLabel);

}  // namespace vc
