#pragma once
// What one video-convert command line asks for.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "core/format_profiles.h"
#include "core/task_record.h"

namespace vc {

struct TConvertRequest {
  bool Help = false;
  bool ListProfiles = false;
  bool Version = false;
  int ShowProfileRow = -1;  // --show-profile NAME: the profile to describe
  bool DryRun = false;
  bool Quiet = false;

  int ProfileRow = DefaultFormatIndex;
  // The output panel's settings, as the window stores them (display texts,
  // empty for Auto); the source fields are filled per file.
  TCusOutputOptions Settings;

  // --subtitle-file: one more subtitle track for every source.
  QString SubtitleFile;

  bool Clip = false;
  int64_t ClipStart = 0;        // µs
  int64_t ClipEnd = NoTime;     // µs; NoTime: to the end of the source

  QString OutputFolder;  // empty: the current folder
  QString OutputName;    // -o: the one source's output file
  QString NameTemplate;  // --name: outputs named from the source's fields
  bool Overwrite = false;   // an existing -o/--name target is replaced
  bool NoClobber = false;   // an existing -o/--name target is skipped with a line
  bool Json = false;        // events as JSON lines on standard output
  bool NullTerminated = false;  // --null: each produced name ends in a NUL, not a line end
  // --jobs: conversions at once; 0 (AutoParallel) lets the machine and the
  // encoder decide. One by default: scripts and job schedulers that start
  // several runs get what they had, and the x264 output is the same bytes.
  int Parallel = 1;
  QStringList Files;
};

}  // namespace vc
