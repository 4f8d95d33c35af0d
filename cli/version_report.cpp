/*
 * Prints the program version, then loads the media libraries from the LibAV folder beside the
 * program and lists each one's name, version and file.
 */
#include "version_report.h"

#include <cstdio>

#include "engine/loader.h"
#include "engine/version_info.h"
#include "program_folder.h"
#include "program_version.h"

int PrintVersions() {
  std::printf("video-encode %s\n", VC_PROGRAM_VERSION);
  engine::TFFLoader& loader = engine::FFLoader();
  loader.SetLibraryPath(ProgramFolder() + "LibAV");
  if (!loader.LoadLibs(engine::EncoderLibs)) {
    std::fprintf(stderr, "%s\n", loader.LoadErrorText().c_str());
    return 1;
  }
  for (int i = 0; i < engine::LibraryCount; ++i) {
    // A library that fails to load beyond the required set is reported and skipped, and the exit
    // code stays 0.
    if (!loader.IsLibLoaded(i) && !loader.LoadLib(i)) {
      std::printf("%-12s not available: %s\n", engine::TFFLoader::Library(i).Name,
                  loader.LoadErrorText().c_str());
      continue;
    }
    std::printf("%-12s %-10s %s\n", engine::TFFLoader::Library(i).Name,
                engine::LibraryVersionText(i).c_str(), loader.LibFileName(i).c_str());
  }
  return 0;
}
