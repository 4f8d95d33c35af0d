#pragma once
// video-convert's sources turned into task records exactly as the window's
// panels would store them: probe, checks against the profile, clip and
// watermark place. Also the --dry-run listing.
#include <QImage>
#include <QString>
#include <optional>
#include <set>

#include "convert_request.h"
#include "core/argument_builder.h"

namespace engine {
class TFFEncoder;
}

namespace vc {

class TConvertSources {
 public:
  TConvertSources(const TConvertRequest& request, engine::TFFEncoder& encoder, const QString& outputFolder)
      : R(request), Encoder(encoder), OutputFolder(outputFolder) {}

  // Empty when the watermark picture (if any) can be read, else the reason.
  QString LoadWatermark();
  // Empty when the --subtitle-file (if any) can be read as subtitles, else the reason.
  QString LoadSubtitleFile();
  // Empty when file makes a task, else why not (record then holds the file name).
  QString FillRecord(const QString& file, TCusOutputOptions& record);
  // The argument texts the task would get (output: its resolved output), on
  // standard output. A fresh numbered name is only asked for, not created.
  void PrintTexts(const TCusOutputOptions& record, const TResolvedOutput& output,
                  const TBuildEnvironment& environment);

 private:
  QString SetClip(int64_t firstPicture, TCusOutputOptions& record);
  QString CheckTracks(const TCusOutputOptions& record) const;
  void PlaceWatermark(TCusOutputOptions& record) const;

  const TConvertRequest& R;
  engine::TFFEncoder& Encoder;
  QString OutputFolder;
  QImage Watermark;
  std::optional<TSourceTrack> SubtitleFile;
  std::set<QString> DryRunNames;
  int DryRunCount = 0;
};

}  // namespace vc
