// video-encode: the engine's command-line front end. For now it offers the
// self-check that loads the media libraries and prints their versions.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/loader.h"
#include "engine/version_info.h"

namespace {

std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string folder(path, static_cast<size_t>(length));
  return folder.substr(0, folder.rfind('/') + 1);
}

int PrintVersions() {
  engine::TFFLoader& loader = engine::FFLoader();
  loader.SetLibraryPath(ProgramFolder() + "LibAV");
  if (!loader.LoadLibs(engine::EncoderLibs)) {
    std::fprintf(stderr, "%s\n", loader.LoadErrorText().c_str());
    return 1;
  }
  for (int i = 0; i < engine::LibraryCount; ++i) {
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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-version") == 0))
    return PrintVersions();
  std::fprintf(stderr, "usage: %s --version\n", argv[0]);
  return 2;
}
