#pragma once
// Records the encoder component exchanges with the application: the options
// of an input or output file given to AddTask and SetOutput, and what its
// events carry (progress, termination, hooks, preview bitmaps).
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/samplefmt.h>
}

struct AVFrame;

namespace engine {

class TBitmap;

struct TInputOptions {
  std::string FileName;  // when empty, AddTask fills in its file-name argument
  std::string Options;   // argument text of the input
  std::string Presets;   // preset lines
};
using PInputOptions = TInputOptions*;

struct TOutputOptions {
  std::string FileName;  // when empty, SetOutput fills in its file-name argument
  std::string Options;   // argument text of the output
  std::string Presets;   // preset lines
  bool AudioInputHook = false;
  bool AudioOutputHook = false;
  bool VideoInputHook = false;
  bool VideoOutputHook = false;
  int BitsPixel = 32;  // depth of hook and preview bitmaps: 8, 15, 16, 24 or 32
  bool FrameInputHook = false;
  bool FrameOutputHook = false;
};
using POutputOptions = TOutputOptions*;

// Clear the texts and set the defaults; for records that are reused.
void InitInputOptions(TInputOptions& options);
void InitOutputOptions(TOutputOptions& options);

struct TProgressInfo {
  int TaskIndex = -1;
  int FileIndex = -1;       // always -1: the report covers the whole task
  int CurrentFrame = -1;    // frames of the first video output, -1 without one
  int CurrentFPS = -1;      // -1 before a video output was reported
  float Quality = -1;       // -1 for stream copy or when not available
  float BitRate = -1;       // kbit/s; negative when not available
  int64_t CurrentSize = 0;  // bytes written so far
  int64_t CurrentDuration = 0;  // output time reached, µs
  int64_t TotalDuration = 0;    // expected duration, µs; 0 or less when unknown
};
using PProgressInfo = TProgressInfo*;

struct TTerminateInfo {
  int TaskIndex = -1;      // -1 for the final notice after all tasks
  bool Finished = false;   // ran to its normal end, every trailer written
  bool Failed = false;     // ended through an error
  std::string ErrorMessage;
  // Packets the decoders could not decode, or decoded into damaged frames:
  // how many, and where the first and the last were (µs from the source's
  // start; -1 when none).
  int64_t DamagedPackets = 0;
  int64_t FirstDamageUs = -1;
  int64_t LastDamageUs = -1;
};

struct THookInfo {
  int TaskIndex = -1;
  TBitmap* Bitmap = nullptr;  // the picture, BitsPixel deep
  int FrameNumber = 0;        // 1-based within its stream
  int64_t PTS = 0;            // µs
  bool UpdateFrame = true;    // in/out: copy the bitmap back into the picture
  bool StopHook = false;      // in/out: no more calls of this hook for the task
};
using PHookInfo = THookInfo*;

struct TPreviewInfo {
  int TaskIndex = -1;
  TBitmap* Bitmap = nullptr;
  int FrameNumber = 0;
  int64_t PTS = 0;
};

struct TFrameHookInfo {
  int TaskIndex = -1;
  int FrameNumber = 0;
  AVFrame* Frame = nullptr;  // the picture; the handler may change its pixels
  int PixFmt = -1;
  int Width = 0;
  int Height = 0;
  int64_t PTS = 0;
};
using PFrameHookInfo = TFrameHookInfo*;

}  // namespace engine
