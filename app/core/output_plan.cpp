#include "core/output_plan.h"

#include <algorithm>

#include "core/argument_builder.h"
#include "core/encoder_threads.h"
#include "core/format_profiles.h"
#include "core/modern_output_options.h"
#include "core/modern_profiles.h"

namespace vc {

const TOutputFamily& OutputFamilyOf(const QString& container, const QString& key) {
  return IsModernProfile(container, key) ? ModernOutputFamily() : ClassicOutputFamily();
}

const TOutputFamily& OutputFamilyOf(int formatIndex) {
  return OutputFamilyOf(ProfileField(formatIndex, 0), ProfileField(formatIndex, 1));
}

TResolvedOutput ResolveOutput(const TCusOutputOptions& record, const TThreadShare& threads) {
  const TOutputFamily& family = OutputFamilyOf(record.FormatIndex);
  TResolvedOutput output = family.Resolve(record);
  output.Family = &family;
  output.SourceSize = QSize(record.SrcWidth, record.SrcHeight);
  // The sound as it comes out: a text left empty keeps the source's.
  output.SampleRate = output.SRateText.isEmpty() ? std::max(record.SrcSampleRate, 0) : output.SRateText.toInt();
  output.Channels = output.ChanText.isEmpty() ? std::max(record.SrcChannels, 0) : output.ChanText.toInt();
  if (output.ACodec.isEmpty()) output.SampleRate = output.Channels = 0;
  ShareThreads(output, threads);
  return output;
}

void ShareThreads(TResolvedOutput& output, const TThreadShare& threads) {
  output.EncoderThreads = EncoderThreadCount(threads.Processors, threads.PerTask);
  output.SharedThreads = threads.PerTask > 0;
}

QString OutputArgumentText(const TCusOutputOptions& record, const TResolvedOutput& output, const QString& tmpFolder) {
  const TOutputFamily& family = output.Family ? *output.Family : OutputFamilyOf(record.FormatIndex);
  return family.ArgumentText(record, output, tmpFolder);
}

}  // namespace vc
