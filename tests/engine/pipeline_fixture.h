#pragma once
// Test support for runs of the pipeline: a whole task (not only its option
// layer) in the scratch folder, opening of its inputs and outputs from
// argument texts as the component does it, and what the reference probe
// tool reads back from the files written.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "hw/hw_device.h"
#include "pipeline/custom_ffmpeg.h"
#include "task/options_context.h"
#include "task_fixture.h"

class TPipelineFixture : public TScratchFixture {
protected:
  void SetUp() override {
    TScratchFixture::SetUp();
    if (HasFatalFailure()) return;
    NewTask();
  }
  void TearDown() override {
    Task.reset();
    engine::HwDeviceFreeAll();
    TScratchFixture::TearDown();
  }

  // A fresh task with its option table in place of the current one.
  void NewTask() {
    Task = std::make_unique<engine::TCustomFFmpeg>();
    Task->BuildOptionTable();
  }

  // Opens an input or an output file with the option text, each with an
  // option context of its own; gives the file's index, or the error (a
  // fatal error is a test failure and gives -1).
  int Open(const std::string& options, const std::string& name, bool input) {
    Task->Opts.InitParseContext();
    engine::TOptionsContext context;
    context.Group = &Task->Opts.CurrentGroup;
    Task->LastErrorText.clear();
    int result = -1;
    try {
      result = input ? Task->OpenInputFile(&context, options, name, "")
                     : Task->OpenOutputFile(&context, options, name, "");
    } catch (const engine::FFmpegException& e) {
      ADD_FAILURE() << "opening " << name << " with \"" << options << "\": " << e.what();
    }
    Task->Opts.UninitParseContext();
    return result;
  }
  int OpenIn(const std::string& options, const std::string& name) { return Open(options, name, true); }
  int OpenOut(const std::string& options, const std::string& name) { return Open(options, name, false); }

  // Opens one more input and one more output, both of which must open.
  void Prepare(const std::string& input, const std::string& inputOptions, const std::string& outputOptions,
               const std::string& output) {
    const int inputs = static_cast<int>(Task->InputFiles.size());
    ASSERT_EQ(OpenIn(inputOptions, input), inputs) << Task->LastErrorText;
    const int outputs = static_cast<int>(Task->OutputFiles.size());
    ASSERT_EQ(OpenOut(outputOptions, output), outputs) << Task->LastErrorText;
  }

  std::unique_ptr<engine::TCustomFFmpeg> Task;
};

// What the reference probe tool prints, as values without headers, for the
// arguments on the file; empty when it fails.
inline std::string ProbeText(const std::string& arguments, const std::string& file) {
  const std::string command = "ffprobe -v error " + arguments + " -of csv=p=0 '" + file + "'";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  if (pclose(pipe) != 0) output.clear();
  return output;
}

// The probe's lines that are not empty.
inline std::vector<std::string> ProbeLines(const std::string& arguments, const std::string& file) {
  std::istringstream text(ProbeText(arguments, file));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(text, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The numbers the probe prints, one per stream chosen.
inline std::vector<int> ProbeCounts(const std::string& arguments, const std::string& file) {
  std::istringstream text(ProbeText(arguments, file));
  std::vector<int> counts;
  int count = 0;
  while (text >> count) counts.push_back(count);
  return counts;
}

// Packets of every stream of the file, in stream order.
inline std::vector<int> PacketCounts(const std::string& file) {
  return ProbeCounts("-count_packets -show_entries stream=nb_read_packets", file);
}

// Packets of the file's first video stream; -1 when unreadable.
inline int VideoPackets(const std::string& file) {
  const std::vector<int> counts =
      ProbeCounts("-select_streams v:0 -count_packets -show_entries stream=nb_read_packets", file);
  return counts.empty() ? -1 : counts[0];
}

// Decoded pictures of the file's first video stream; -1 when unreadable.
inline int VideoFrames(const std::string& file) {
  const std::vector<int> counts =
      ProbeCounts("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames", file);
  return counts.empty() ? -1 : counts[0];
}
