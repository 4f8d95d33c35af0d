// What the live preview costs: the pipeline benchmark's 1080p transcode
// (1080p H.264 + AAC source to 720p libx264 + AAC) with preview bitmaps on at
// the default interval, against the same run with them off, in one process.
//
//   preview_bench [PAIRS] [SECONDS] [INTERVAL_MS]
//       5 pairs of runs, a 20 s source, the engine's preview interval by default
//
// The two kinds of run take turns going first; each prints its wall and CPU
// time, and the medians and their ratio close the output. The handler copies
// each bitmap, as an application that paints it later would. The source is
// made by the reference command-line tool and kept for later runs.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bitmap.h"
#include "engine/encoder.h"
#include "engine/logger.h"
#include "engine/main_thread.h"

using namespace engine;

namespace {

std::string MakeSource(int seconds) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vc-preview-bench-" + std::to_string(getuid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / ("hd-" + std::to_string(seconds) + "s.mp4");
  if (std::filesystem::exists(path)) return path.string();
  const std::filesystem::path partial = folder / ("partial-" + std::to_string(getpid()) + ".mp4");
  std::fprintf(stderr, "making %s ...\n", path.c_str());
  const std::string duration = std::to_string(seconds);
  const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=" +
                              duration + " -f lavfi -i sine=sample_rate=48000:duration=" + duration +
                              " -ac 2 -c:v libx264 -preset veryfast -c:a aac '" + partial.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cannot make the source (is ffmpeg installed?)\n");
    std::exit(1);
  }
  std::filesystem::rename(partial, path);
  return path.string();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TFigures {
  double Wall = 0;
  double Cpu = 0;
  int Previews = 0;
};

TFigures Transcode(TFFEncoder& encoder, const std::string& source, const std::string& output, bool preview) {
  std::filesystem::remove(output);
  encoder.SetPreviewBitmap(preview);
  std::atomic<bool> done{false};
  bool finished = false;
  TFigures figures;
  TBitmap kept;
  encoder.SetOnPreviewBitmap([&](TObject*, const TPreviewInfo& info) {
    kept = *info.Bitmap;
    ++figures.Previews;
  });
  encoder.SetOnTerminate([&](TObject*, const TTerminateInfo& info) {
    if (info.TaskIndex >= 0)
      finished = info.Finished;
    else
      done = true;
  });
  TInputOptions input;
  const int task = encoder.AddTask(source, &input);
  TOutputOptions out;
  out.Options = "-vf scale=1280:720 -c:v libx264 -preset veryfast -c:a aac -b:a 128k";
  if (task < 0 || encoder.SetOutput(task, output, &out) < 0) {
    std::fprintf(stderr, "cannot set up the task: %s\n", encoder.LastErrorText().c_str());
    std::exit(1);
  }
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  encoder.StartTask(1);
  while (!done) CheckSynchronize(50);
  figures.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.Cpu = CpuSeconds() - cpuStart;
  encoder.ClearTasks();
  if (!finished) {
    std::fprintf(stderr, "the transcode did not finish\n");
    std::exit(1);
  }
  return figures;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const std::string source = MakeSource(seconds);
  const std::string output =
      (std::filesystem::temp_directory_path() / ("vc-preview-bench-" + std::to_string(getpid()) + ".mp4")).string();

  FFLogger().SetLogLevel(llQuiet);
  TFFEncoder encoder;
  if (!encoder.LoadLibraries("")) {
    std::fprintf(stderr, "%s\n", encoder.LastErrorText().c_str());
    return 1;
  }
  if (argc > 3) encoder.SetPreviewInterval(std::atoi(argv[3]));
  std::printf("1080p H.264 -> 720p libx264 + AAC, %d s source, preview interval %d ms, %d pairs\n", seconds,
              encoder.PreviewInterval(), pairs);
  std::printf("%-6s %-8s %8s %8s %9s\n", "run", "preview", "wall s", "cpu s", "previews");
  std::vector<double> wall[2], cpu[2];
  for (int pair = 0; pair < pairs; ++pair) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool preview = (pair + turn) % 2 == 1;
      const TFigures f = Transcode(encoder, source, output, preview);
      wall[preview].push_back(f.Wall);
      cpu[preview].push_back(f.Cpu);
      std::printf("%-6d %-8s %8.2f %8.2f %9d\n", pair + 1, preview ? "on" : "off", f.Wall, f.Cpu, f.Previews);
      std::fflush(stdout);
    }
  }
  std::filesystem::remove(output);
  const double wallOff = Median(wall[0]), wallOn = Median(wall[1]);
  const double cpuOff = Median(cpu[0]), cpuOn = Median(cpu[1]);
  std::printf("%-15s %8s %8s %8s\n", "median", "off", "on", "on/off");
  std::printf("%-15s %8.2f %8.2f %8.3f\n", "wall s", wallOff, wallOn, wallOn / wallOff);
  std::printf("%-15s %8.2f %8.2f %8.3f\n", "cpu s", cpuOff, cpuOn, cpuOn / cpuOff);
  std::printf("preview costs %+.1f %% wall, %+.1f %% cpu (goal: at most +3 %%)\n", (wallOn / wallOff - 1) * 100,
              (cpuOn / cpuOff - 1) * 100);
  return 0;
}
