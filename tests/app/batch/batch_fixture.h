#pragma once
// The task record of a source as the window makes it: probed, its settings
// stored, written into a folder with one profile.
#include <QString>

#include "batch/source_probe.h"
#include "core/task_record.h"
#include "engine/decoder.h"
#include "engine/encoder.h"

namespace fixture {

// An empty record (no FileName) when the source does not open.
inline vc::TCusOutputOptions ProbedRecord(engine::TFFEncoder& encoder, const QString& source, const QString& folder,
                                          int profile) {
  vc::TCusOutputOptions record;
  record.FileName = source;
  record.FormatIndex = profile;
  record.OutputFolder = vc::WithTrailingSlash(folder);
  record.SettingsSaved = true;
  const vc::TSourceProbe probe = vc::ProbeSourceInto(*encoder.Decoder(), record);
  encoder.Decoder()->CloseFile();
  return probe.Opened ? record : vc::TCusOutputOptions();
}

}  // namespace fixture
