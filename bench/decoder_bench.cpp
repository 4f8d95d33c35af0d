// Times the media decoder's stepping operations on a 1080p H.264 source with
// a 250-picture group of pictures (made at run time by the reference
// command-line tool and kept for later runs), next to the time one whole
// group takes to decode.
//
//   decoder_bench [POSITIONS]     positions per operation, 30 by default
//
// Every operation starts from a random picture reached the way an accurate
// seek does (the key frame before it, then decoding forward); only the
// operation itself is timed. The accurate seek itself is timed too: Seek to
// a random picture, then Decode until it is reached, against decoding the
// same pictures one by one on one thread (a decoder limited to one thread,
// sought to the key frame itself so that it has nothing to skip). Prints
// median, 95th percentile and mean in milliseconds, and the memory the held
// pictures take.
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "long_gop_source.h"
#include "sample_figures.h"
#include "engine/decoder.h"
#include "engine/loader.h"
#include "engine/logger.h"

using namespace engine;
using namespace bench;

namespace {

constexpr int64_t FrameUs = 40000;

// The most pictures (and bytes) held at any time of the run.
size_t PeakHeldBytes = 0;
size_t PeakHeldCount = 0;

void NoteHeld(const TFFDecoder& decoder) {
  PeakHeldBytes = std::max(PeakHeldBytes, decoder.PictureCacheBytes());
  PeakHeldCount = std::max(PeakHeldCount, decoder.PictureCacheCount());
}

void Fatal(const char* what, const TFFDecoder& decoder) {
  std::fprintf(stderr, "%s failed: %s\n", what, decoder.LastErrorText().c_str());
  std::exit(1);
}

// On picture index (40 ms apart), reached through the key frame before it.
void GoTo(TFFDecoder& decoder, int index) {
  const int64_t target = index * FrameUs;
  if (!decoder.Seek(sfBackward, target) || !decoder.Decode()) Fatal("seek", decoder);
  while (decoder.FramePTS() < target)
    if (!decoder.Decode()) Fatal("decode", decoder);
  NoteHeld(decoder);
}

// On picture index with nothing decoded before it held: the key frame a
// seek lands on.
void GoToKeyFrame(TFFDecoder& decoder, int index) {
  if (!decoder.Seek(sfBackward, index * FrameUs) || !decoder.Decode()) Fatal("seek", decoder);
}

using TOperation = std::function<bool(TFFDecoder&)>;

// Times op from each position, prepared by place (not timed).
std::vector<double> Time(TFFDecoder& decoder, const std::vector<int>& positions,
                         const std::function<void(TFFDecoder&, int)>& place, const TOperation& op) {
  std::vector<double> samples;
  for (int position : positions) {
    place(decoder, position);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = op(decoder);
    const auto end = std::chrono::steady_clock::now();
    if (ok) samples.push_back(Milliseconds(end - start));
    NoteHeld(decoder);
  }
  return samples;
}

void Print(const char* name, const TFigures& figures, double gop) {
  std::printf("%-52s %9.3f %9.3f %9.3f %8.4f %5zu\n", name, figures.Median, figures.P95, figures.Mean,
              figures.Mean / gop, figures.Count);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  FFLogger().SetLogLevel(llQuiet);
  if (!FFLoader().LoadLibs(DecoderLibs)) {
    std::fprintf(stderr, "%s\n", FFLoader().LoadErrorText().c_str());
    return 1;
  }
  const std::string source = MakeLongGopSource();
  TFFDecoder decoder;
  decoder.SetTriggerEventInMainThread(false);
  if (!decoder.OpenFile(source)) Fatal("open", decoder);
  const int pictures = Seconds * 25;

  // One whole group of pictures, from its key frame, for each group.
  std::vector<double> gops;
  for (int gop = 0; gop * GopSize < pictures; ++gop) {
    const auto start = std::chrono::steady_clock::now();
    GoToKeyFrame(decoder, gop * GopSize);
    for (int i = 1; i < GopSize; ++i)
      if (!decoder.Decode()) Fatal("decode", decoder);
    gops.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
  }
  const TFigures gop = Summarise(gops);

  std::mt19937 random(1080);
  auto positions = [&](int from, int to) {
    std::vector<int> result;
    std::uniform_int_distribution<int> pick(from, to);
    for (int i = 0; i < count; ++i) result.push_back(pick(random));
    return result;
  };
  // Away from the very start and end, where there is no previous or next
  // key frame.
  const std::vector<int> anywhere = positions(1, pictures - 2);
  const std::vector<int> beforeLastGop = positions(1, pictures - GopSize - 1);
  const std::vector<int> afterFirstGop = positions(GopSize + 1, pictures - 2);
  std::vector<int> keyFrames;
  for (int i = 0; i < count; ++i) keyFrames.push_back(GopSize * (1 + i % (pictures / GopSize - 1)));

  const TOperation decode = [](TFFDecoder& d) { return d.Decode(); };
  const TOperation nextKey = [](TFFDecoder& d) { return d.DecodeNextKeyFrame(); };
  const TOperation previousKey = [](TFFDecoder& d) { return d.SeekPreviousKeyFrame(); };
  const TOperation previous = [](TFFDecoder& d) { return d.DecodePreviousFrame(); };
  // Ten steps back in a row, timed per step.
  const TOperation tenBack = [](TFFDecoder& d) {
    for (int i = 0; i < 10; ++i)
      if (!d.DecodePreviousFrame()) return false;
    return true;
  };

  std::printf("source: %s (%d pictures of 1920x1080, key frame every %d)\n", source.c_str(), pictures, GopSize);
  std::printf("picture cache limit: %zu MiB\n", decoder.PictureCacheLimit() >> 20);
  std::printf("%-52s %9s %9s %9s %8s %5s\n", "operation (ms)", "median", "p95", "mean", "mean/GOP", "n");
  Print("decode one whole GOP (250 pictures)", gop, gop.Mean);
  Print("Decode", Summarise(Time(decoder, anywhere, GoTo, decode)), gop.Mean);
  Print("DecodeNextKeyFrame", Summarise(Time(decoder, beforeLastGop, GoTo, nextKey)), gop.Mean);
  Print("SeekPreviousKeyFrame", Summarise(Time(decoder, afterFirstGop, GoTo, previousKey)), gop.Mean);
  Print("DecodePreviousFrame", Summarise(Time(decoder, anywhere, GoTo, previous)), gop.Mean);
  {
    std::vector<double> steps;
    for (int position : afterFirstGop) {
      GoTo(decoder, position);
      for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!decoder.DecodePreviousFrame()) Fatal("previous frame", decoder);
        steps.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        NoteHeld(decoder);
      }
    }
    Print("DecodePreviousFrame, 10 steps back in a row", Summarise(steps), gop.Mean);
  }
  Print("DecodePreviousFrame from a key frame just sought",
        Summarise(Time(decoder, keyFrames, GoToKeyFrame, previous)), gop.Mean);

  {
    // The accurate seek, against the same pictures decoded one by one.
    TFFDecoder single;
    single.SetTriggerEventInMainThread(false);
    single.SetOption("threads", "1");
    if (!single.OpenFile(source)) Fatal("open", single);
    std::vector<double> seeks, oneByOne, seeksCpu, oneByOneCpu;
    for (int position : anywhere) {
      const int64_t target = position * FrameUs;
      auto start = std::chrono::steady_clock::now();
      double cpu = CpuMilliseconds();
      GoTo(decoder, position);
      seeks.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
      seeksCpu.push_back(CpuMilliseconds() - cpu);
      start = std::chrono::steady_clock::now();
      cpu = CpuMilliseconds();
      GoToKeyFrame(single, position / GopSize * GopSize);
      while (single.FramePTS() < target)
        if (!single.Decode()) Fatal("decode", single);
      oneByOne.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
      oneByOneCpu.push_back(CpuMilliseconds() - cpu);
    }
    const TFigures seek = Summarise(seeks);
    const TFigures plain = Summarise(oneByOne);
    const TFigures seekCpu = Summarise(seeksCpu);
    const TFigures plainCpu = Summarise(oneByOneCpu);
    Print("accurate seek (Seek, then Decode to the target)", seek, gop.Mean);
    Print("same pictures one by one, one thread", plain, gop.Mean);
    Print("accurate seek, processor time", seekCpu, gop.Mean);
    Print("same pictures one by one, processor time", plainCpu, gop.Mean);
    std::printf("accurate seek / one by one: median %.2f, p95 %.2f, mean %.2f (processor time: %.2f, %.2f, %.2f)\n",
                seek.Median / plain.Median, seek.P95 / plain.P95, seek.Mean / plain.Mean,
                seekCpu.Median / plainCpu.Median, seekCpu.P95 / plainCpu.P95, seekCpu.Mean / plainCpu.Mean);
  }

  std::printf("held pictures at most: %zu (%.1f MiB) within the %zu MiB limit\n", PeakHeldCount,
              static_cast<double>(PeakHeldBytes) / (1 << 20), decoder.PictureCacheLimit() >> 20);

  // The same without held pictures beyond the minimum, for comparison.
  decoder.SetPictureCacheLimit(0);
  Print("DecodePreviousFrame, cache limit 0 (two held)", Summarise(Time(decoder, anywhere, GoTo, previous)), gop.Mean);
  // Each step back past the two held pictures decodes from the key frame:
  // a few positions show it.
  const std::vector<int> some(afterFirstGop.begin(), afterFirstGop.begin() + std::min<size_t>(8, afterFirstGop.size()));
  Print("10 x DecodePreviousFrame in a row, cache limit 0", Summarise(Time(decoder, some, GoTo, tenBack)), gop.Mean);
  return 0;
}
