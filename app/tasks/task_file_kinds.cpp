#include "tasks/task_file_kinds.h"

#include <QFileInfo>

namespace vc {

const char* const VideoExtensions =
    "*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.FLV;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.NSV;*.OGM;*.RM;"
    "*.RMVB;*.TP;*.TS;*.VOB;*.WMV;";
const char* const AudioExtensions =
    "*.AAC;*.AC3;*.APE;*.DTS;*.FLAC;*.M4A;*.MKA;*.MP2;*.MP3;*.MPA;*.MPC;*.OFR;*.OGG;*.RA;*.TTA;"
    "*.WAV;*.WMA;";
const char* const PictureExtensions = "*.BMP;*.GIF;*.JPEG;*.JPG;*.PNG;";

namespace {

// Whole entries only: ".M" must not match ".MP4", so the test is on "*.EXT;".
bool Listed(const char* list, const QString& suffix) {
  if (suffix.isEmpty()) return false;
  return QString::fromLatin1(list).contains(QStringLiteral("*.") + suffix + QLatin1Char(';'));
}

}  // namespace

TTaskImage TaskImageForFile(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toUpper();
  if (Listed(VideoExtensions, suffix)) return tiVideo;
  if (Listed(AudioExtensions, suffix)) return tiAudio;
  if (Listed(PictureExtensions, suffix)) return tiPicture;
  return tiOther;
}

QString VideoOpenFilter(const QString& videoLabel) {
  // Qt filters separate patterns by blanks; the list text keeps its look in
  // the label and becomes patterns inside the brackets.
  QString patterns = QString::fromLatin1(VideoExtensions);
  patterns.chop(1);
  QStringList both;
  for (const QString& pattern : patterns.split(QLatin1Char(';'))) {
    both << pattern << pattern.toLower();
  }
  return videoLabel + QStringLiteral("(") + QString::fromLatin1(VideoExtensions) +
         QStringLiteral(") (") + both.join(QLatin1Char(' ')) + QStringLiteral(")");
}

}  // namespace vc
