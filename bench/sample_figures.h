#pragma once
// Median, 95th percentile and mean of timed samples, and the clocks they are
// taken with.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

struct TFigures {
  double Median = 0;
  double P95 = 0;
  double Mean = 0;
  size_t Count = 0;
};

inline TFigures Summarise(std::vector<double> samples) {
  TFigures figures;
  if (samples.empty()) return figures;
  std::sort(samples.begin(), samples.end());
  figures.Count = samples.size();
  figures.Median = samples[samples.size() / 2];
  figures.P95 = samples[std::min(samples.size() - 1, static_cast<size_t>(static_cast<double>(samples.size()) * 0.95))];
  double sum = 0;
  for (double sample : samples) sum += sample;
  figures.Mean = sum / static_cast<double>(samples.size());
  return figures;
}

inline double Milliseconds(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Processor time of the whole process (all its threads): on a shared
// machine the wall-clock figures also measure everyone else.
inline double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1000000.0;
}

}  // namespace bench
