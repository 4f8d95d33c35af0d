#pragma once
// The 1080p H.264 source the stepping benchmarks share: B-frames and a
// 250-picture group of pictures, made once by the reference command-line
// tool and kept in the temporary folder for later runs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

constexpr int GopSize = 250;
constexpr int Seconds = 30;  // three groups of pictures at 25 fps

inline std::string MakeLongGopSource() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vc-decoder-bench-" + std::to_string(getuid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / "gop250-1080p.mp4";
  if (std::filesystem::exists(path)) return path.string();
  // Made under another name first: an interrupted run leaves no half file behind the real name.
  const std::filesystem::path partial = folder / ("partial-" + std::to_string(getpid()) + ".mp4");
  std::fprintf(stderr, "making %s ...\n", path.c_str());
  const std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=" + std::to_string(Seconds) +
      " -c:v libx264 -preset veryfast -bf 2 -g " + std::to_string(GopSize) + " -keyint_min " +
      std::to_string(GopSize) + " -sc_threshold 0 -pix_fmt yuv420p '" + partial.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "could not make the source: %s\n", command.c_str());
    std::exit(1);
  }
  std::filesystem::rename(partial, path);
  return path.string();
}

}  // namespace bench
