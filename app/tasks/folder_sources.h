#pragma once
// The files a folder added to the task list stands for: its video files (and
// its audio files when an audio profile is chosen), one level deep, judged by
// the open dialog's kinds and sorted as a person reads names ("clip 2" before
// "clip 10"). It lists a folder without opening any file in it; it still
// waits for a slow mount, so it runs on the probe worker.
#include <QString>
#include <QStringList>

namespace vc {

QStringList SourceFilesInFolder(const QString& folder, bool withAudio);

// Names compared as read: runs of digits by their value, letters without
// case ("clip 2" < "Clip 10"); negative, zero or positive.
int NaturalCompare(const QString& a, const QString& b);

}  // namespace vc
