// video-encode: the engine's command-line front end. One conversion per run,
// written like the reference command line:
//   video-encode [input options] -i INPUT [output options] OUTPUT ...
// or --version for the media libraries in use, --help for the usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "encode_run.h"
#include "usage_text.h"
#include "version_report.h"

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-version") == 0))
    return PrintVersions();
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
                    std::strcmp(argv[1], "-help") == 0)) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (argc < 2) {
    std::fputs(UsageText().c_str(), stderr);
    return 2;
  }
  return RunConversion(std::vector<std::string>(argv + 1, argv + argc));
}
