#pragma once
// Turns a task record into the engine's input and output descriptions and
// adds them as one task to the run encoder.
#include <QSize>
#include <QString>
#include <cstdint>

#include "core/output_plan.h"
#include "core/task_record.h"
#include "engine/encoder_records.h"

namespace engine {
class TCustomEncoder;
}

namespace vc {

// What the builder needs besides the record.
struct TBuildEnvironment {
  // Tasks already added: their first output names are not used again.
  const engine::TCustomEncoder* Encoder = nullptr;
  // Where prepared watermark pictures go (ends in "/"); empty: TmpFolder().
  QString TmpFolder;
  // Logical processors; below 1: asks the system.
  int LogicalProcessors = 0;
  // > 0: tasks run side by side and a video encoder that spreads over
  // threads gets this many (its share of the cores) instead of every core.
  int ThreadsPerTask = 0;
  // A name the caller has reserved (created empty); empty: the builder picks one.
  QString OutputFileName;
};

// The long-standing profiles' family (OutputFamilyOf picks it; today's
// profiles share its rules with the source's size as the Auto size).
const TOutputFamily& ClassicOutputFamily();

// The thread share the environment plans for.
TThreadShare ThreadShareOf(const TBuildEnvironment& environment);

bool UseOutputSeek(const TCusOutputOptions& record);
// The output's clip options ("-ss S -t D", or "-t D" after an input seek);
// empty when no clip is in force.
QString ClipOutputOptions(const TCusOutputOptions& record);

// The source's picture as it is shown: upright (the engine turns it before
// the filters), and as wide as its pixels' shape makes it.
QSize UprightSourceSize(const TCusOutputOptions& record);
// The source stores pixels that are not square (DVD, DV, HDV).
bool HasNonSquarePixels(const TCusOutputOptions& record);

engine::TInputOptions BuildInputOptions(const TCusOutputOptions& record);
// The output's options and name: resolved here with the environment's thread
// share, or from the output the caller resolved (its threads as planned).
engine::TOutputOptions BuildOutputOptions(const TCusOutputOptions& record, const TBuildEnvironment& environment);
engine::TOutputOptions BuildOutputOptions(const TCusOutputOptions& record, const TResolvedOutput& output,
                                          const TBuildEnvironment& environment);

// The video filter chain's parts. The steps on the source's own pictures, before a watermark is
// laid over them: tone mapping, deinterlacing, squaring the pixels.
QString SourcePictureSteps(const TCusOutputOptions& record, const TResolvedOutput& values);
// Cut or pad, scale, flips and rotation.
QString SizingChain(const TCusOutputOptions& record, const TResolvedOutput& values);
// first, the watermark when the record has one, then chain.
QString JoinedChain(const TCusOutputOptions& record, const QString& first, const QString& chain,
                    const QString& tmpFolder);

// Source W x H to target w x h; empty when nothing is cut or padded.
QString CropFilter(int sourceWidth, int sourceHeight, int width, int height);
QString PadFilter(int sourceWidth, int sourceHeight, int width, int height);

// kbps as a decimal integer.
QString EstimateVideoBitRate(const QString& sizeText, const QString& fpsText, const QString& vcodec,
                             const QString& ext);

// Scaled copy of the record's watermark picture saved as PNG "<n>.png" in
// tmpFolder (smallest free n >= 1); empty when it cannot be loaded or saved.
QString PrepareWatermarkPicture(const QString& pictureFile, double scale, const QString& tmpFolder);
// The path written so that the movie source of a filter graph gets it intact.
QString FilterGraphPath(const QString& path);
// The chain with the watermark laid over the source frame first (after the
// chain first, when given); unchanged when the picture cannot be prepared.
QString WatermarkChain(const QString& chain, const TCusOutputOptions& record, const QString& tmpFolder,
                       const QString& first = QString());

// The numbered name (output_naming.h) that does not exist and is not the
// first output of a task already added; nothing is created.
QString MakeOutputFileName(const QString& folder, const QString& sourceFile, const QString& ext,
                           const engine::TCustomEncoder* encoder);

// Adds the task to the encoder: empty on success, else the error text
// (open or conversion message, one space, the engine's text).
QString SubmitTask(const TCusOutputOptions& record, engine::TCustomEncoder& encoder);
QString SubmitTask(const TCusOutputOptions& record, engine::TCustomEncoder& encoder,
                   TBuildEnvironment environment);
QString SubmitTask(const TCusOutputOptions& record, const TResolvedOutput& output, engine::TCustomEncoder& encoder,
                   TBuildEnvironment environment);

}  // namespace vc
