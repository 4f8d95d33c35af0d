#pragma once
// What a task's settings become on its source with its profile: worked out
// once per task, then read by the argument text, the parallel plan and its
// memory figure, the refused-settings check and video-convert's listings.
// The long-standing profiles and today's ones each have their own Auto
// rules (one TOutputFamily each); which applies is decided in one place.
#include <QSize>
#include <QString>

#include "core/format_profiles.h"
#include "core/quality_mode.h"
#include "core/task_record.h"
#include "core/track_plan.h"

namespace vc {

class TOutputFamily;

// The processors a task's video encoder is planned for.
struct TThreadShare {
  int Processors = 0;  // logical processors; below 1: the system's count
  int PerTask = 0;     // > 0: tasks run side by side, each scaling encoder gets this many
};

struct TResolvedOutput {
  const TOutputFamily* Family = nullptr;
  QString Container, Key, Ext;  // Ext with its dot
  bool AudioOnly = false;
  // Texts as the arguments carry them; an empty one is left to the source
  // (today's profiles keep its rate, sample rate and channels).
  QString SizeText, AspectText, FpsText, VCodec, VRateText;
  // How the picture is brought to SizeText (a TResizeMode): the record's,
  // or Fit where a device's Auto size puts the picture between bars.
  int ResizeMode = rmStretch;
  // The quality step in force, or qcBitRate where VRateText applies.
  TQualityChoice Quality = qcBitRate;
  double ARate = 0;  // kb/s; 0: none given (PCM, FLAC)
  QString SRateText, ChanText, ACodec;
  // The output's sound in figures, the source's where Auto keeps it; 0: unknown.
  int SampleRate = 0, Channels = 0;
  // The threads the video encoder may use: every processor, or its share
  // when tasks run side by side (SharedThreads).
  int EncoderThreads = 1;
  bool SharedThreads = false;
  QSize SourceSize;  // the pictures as stored: what the decoder holds
  // The steps on the source's own pictures (tone mapping, deinterlacing,
  // squaring the pixels), laid under a watermark; then the sizing steps
  // (cut or pad, scale, flips, turn, pixel formats and palette).
  // A text subtitle track burned in is the last of the source's steps.
  QString PictureSteps, SizingSteps;
  // The sound and subtitle tracks kept, each sound track with its own figures
  // (ARate, SRateText, ChanText above are the first kept track's).
  TTrackPlan Tracks;
};

// One profile family's rules.
class TOutputFamily {
 public:
  virtual ~TOutputFamily() = default;
  // Auto keeps the source's values and means a quality step (today's profiles).
  virtual bool KeepsSourceValues() const = 0;
  // Everything but the thread share.
  virtual TResolvedOutput Resolve(const TCusOutputOptions& record) const = 0;
  // What the window and video-convert offer for one of its profiles (after Auto).
  virtual QStringList OfferedItems(TOfferedList list, const QString& container, const QString& key) const = 0;
  virtual bool RotateOffered(const QString& container, const QString& key) const = 0;
  // The output options' text (leading blank before each option); tmpFolder
  // ends in "/" and takes the prepared watermark picture.
  virtual QString ArgumentText(const TCusOutputOptions& record, const TResolvedOutput& output,
                               const QString& tmpFolder) const = 0;
};

// The family of a profile row, or of its container and key.
const TOutputFamily& OutputFamilyOf(const QString& container, const QString& key);
const TOutputFamily& OutputFamilyOf(int formatIndex);

TResolvedOutput ResolveOutput(const TCusOutputOptions& record, const TThreadShare& threads = {});
// Plans the encoder's threads again (the parallel plan's share is known
// only once every job is resolved).
void ShareThreads(TResolvedOutput& output, const TThreadShare& threads);

// The output options of a resolved output.
QString OutputArgumentText(const TCusOutputOptions& record, const TResolvedOutput& output, const QString& tmpFolder);

}  // namespace vc
