// Opening a task's input: what it creates, and the texts of every way it fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "task_fixture.h"

using namespace engine;
namespace fs = std::filesystem;

using OpenInput = TTaskFixture;

TEST_F(OpenInput, FailuresGiveTheirTexts) {
  const std::string missing = (Folder / "missing.mp4").string();
  const std::string random = (Folder / "random.mp4").string();
  {
    // The fixed seed keeps the 4096 bytes the same on every run, so the probe fails the same way
    // each time.
    std::mt19937 bytes(7);
    std::ofstream out(random, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(bytes()));
  }
  // An existing file of zero length must fail as invalid data, not as a missing file.
  const std::string empty = (Folder / "empty.mp4").string();
  { std::ofstream out(empty); }
  // Options holds the input options text, Name the input, Result the expected return code and
  // Error the expected LastErrorText. The "-to 0" row shows that a -to equal to the default zero
  // start is refused just like one below it.
  struct Case {
    std::string Options;
    std::string Name;
    int Result;
    std::string Error;
  } cases[] = {
      {"", missing, AVERROR(ENOENT), missing + ": No such file or directory"},
      {"", "nosuchproto://clip", AVERROR_PROTOCOL_NOT_FOUND, "nosuchproto://clip: Protocol not found"},
      {"", random, AVERROR_INVALIDDATA, random + ": Invalid data found when processing input"},
      {"", empty, AVERROR_INVALIDDATA, empty + ": Invalid data found when processing input"},
      {"", Folder.string(), AVERROR(EISDIR), Folder.string() + ": Is a directory"},
      {"-ss 20 -to 10", missing, AVERROR(EINVAL), "-to value smaller than -ss; aborting."},
      {"-to 0", missing, AVERROR(EINVAL), "-to value smaller than -ss; aborting."},
      {"-f nosuchformat", missing, AVERROR(EINVAL), "Unknown input format: \"nosuchformat\""},
  };
  // The three option rows use the missing file's name yet get option texts rather than ENOENT, so
  // options are checked before the name is opened.
  for (const Case& c : cases) {
    // The name is streamed into the failure message so that a failing row can be told apart.
    EXPECT_EQ(Open(c.Options, c.Name), c.Result) << c.Name;
    EXPECT_EQ(Task.LastErrorText, c.Error);
  }
  // The unknown protocol also logs a hint suggesting the file: prefix; the hint goes to the log,
  // not to LastErrorText.
  EXPECT_TRUE(Logged("Did you mean file:nosuchproto://clip?"));
  // None of the eight failures may leave a file or stream record behind or mark the task as
  // opened.
  EXPECT_TRUE(Task.InputFiles.empty());
  EXPECT_TRUE(Task.InputStreams.empty());
  EXPECT_FALSE(Task.InputOpened);
}

TEST_F(OpenInput, GeneratedSourceOpensWithItsStreams) {
  bool before = false;
  // The hook runs after the demuxer is opened but before stream probing, and the lavfi source
  // already shows its one stream then. before starts false, so a hook that never runs fails the
  // check.
  Task.OnBeforeFindStreamInfo = [&](TCustomFFmpegOpt* task, AVFormatContext* ctx) {
    before = task == &Task && ctx != nullptr && ctx->nb_streams == 1;
  };
  // Open returns the new input's index, 0 for the first; on failure LastErrorText is printed.
  ASSERT_EQ(Open("-f lavfi", "testsrc2=size=320x240:rate=25:duration=2"), 0) << Task.LastErrorText;
  EXPECT_TRUE(before);
  ASSERT_EQ(Task.InputFiles.size(), 1u);
  ASSERT_EQ(Task.InputStreams.size(), 1u);
  const TInputStream& video = *Task.InputStreams[0];
  EXPECT_EQ(video.St->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video.Dec, nullptr);
  EXPECT_EQ(video.DecCtx->width, 320);
  EXPECT_EQ(video.DecCtx->height, 240);
  EXPECT_EQ(video.St->discard, AVDISCARD_ALL);  // until the run picks what it needs
  // UserSetDiscard stays NONE because no -vn, -an or -discard was given, unlike St->discard, which
  // the open set to ALL.
  EXPECT_EQ(video.UserSetDiscard, AVDISCARD_NONE);
  EXPECT_TRUE(Task.InputOpened);
}

TEST_F(OpenInput, FileWithVideoAndAudio) {
  // Four-second clip with one mpeg4 video and one flac audio stream; -shortest ends both together.
  const std::string clip = Make("clip.mkv",
                                "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000:duration=4 -c:v mpeg4 -c:a flac -shortest");
  // Given -t and -to together, the open keeps -t and logs a warning; -an marks the audio as
  // discarded by the user.
  ASSERT_EQ(Open("-ss 1 -t 2 -to 3 -an", clip), 0) << Task.LastErrorText;
  EXPECT_TRUE(Logged("-t and -to cannot be used together; using -t."));
  const TInputFile& file = *Task.InputFiles[0];
  // Times are in microseconds: -ss 1 gives 1,000,000 and -t 2 gives 2,000,000.
  EXPECT_EQ(file.StartTime, 1000000);
  EXPECT_EQ(file.RecordingTime, 2000000);
  EXPECT_EQ(file.NbStreams, 2);
  EXPECT_EQ(file.IstIndex, 0);
  // start_time may be unknown (NoTime) and then counts as 0. TsOffset is minus the sum of -ss and
  // the container start, e.g. -1,000,000 when the container starts at 0.
  const int64_t start = file.Ctx->start_time == NoTime ? 0 : file.Ctx->start_time;
  EXPECT_EQ(file.TsOffset, -(1000000 + start));
  // About 3 s is expected, within 50 ms, not the 2 s of -t.
  EXPECT_NEAR(static_cast<double>(Task.LongestInputDuration), 3000000.0, 50000.0);
  EXPECT_EQ(Task.InputStreams[1]->St->codecpar->codec_type, AVMEDIA_TYPE_AUDIO);
  EXPECT_EQ(Task.InputStreams[1]->UserSetDiscard, AVDISCARD_ALL);
  EXPECT_EQ(Task.InputStreams[0]->UserSetDiscard, AVDISCARD_NONE);

  // A second input follows the first in the task's lists.
  ASSERT_EQ(Open("-sseof -1", clip), 1) << Task.LastErrorText;
  // The first file's two streams hold indexes 0 and 1, so the second file's streams start at 2.
  EXPECT_EQ(Task.InputFiles[1]->IstIndex, 2);
  // -sseof -1 on the four-second clip starts 1 s before the end: 4 − 1 = 3 s, about 3,000,000 µs.
  EXPECT_NEAR(static_cast<double>(Task.InputFiles[1]->StartTime), 3000000.0, 50000.0);
  // A positive -sseof returns EINVAL and adds no records, so two files with two streams each
  // remain.
  EXPECT_EQ(Open("-sseof 5", clip), AVERROR(EINVAL));
  EXPECT_EQ(Task.LastErrorText, "-sseof value must be negative; aborting");
  EXPECT_EQ(Task.InputFiles.size(), 2u);
  EXPECT_EQ(Task.InputStreams.size(), 4u);
}

TEST_F(OpenInput, CodecOptionsMustBeDecodingOptions) {
  const std::string clip = Make("clip.mkv", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v mpeg4");
  // Some failures throw FFmpegException instead of returning a code; reaching FAIL means -g was
  // accepted.
  try {
    Open("-g 12", clip);
    FAIL() << "an encoding option was accepted for an input";
  } catch (const FFmpegException& e) {
    // rfind(prefix, 0) == 0 checks that the message begins with the prefix; the rest of the
    // message names the input's index and path.
    EXPECT_EQ(std::string(e.what()).rfind("Codec AVOption g (", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find("specified for input file #0 (" + clip + ") is not a decoding option."),
              std::string::npos)
        << e.what();
  }
  // The throw leaves no file or stream record behind.
  EXPECT_TRUE(Task.InputFiles.empty());
  EXPECT_TRUE(Task.InputStreams.empty());
  // -b belongs to outputs in the option table itself.
  EXPECT_EQ(Open("-b:a 128k", clip), AVERROR(EINVAL));
  // -b:a is refused through a logged message and an EINVAL return, not through an exception.
  EXPECT_TRUE(Logged("Option b:a (video bitrate (please use -b:v)) cannot be applied to input file"));

  // Decoding options are accepted and copied into the stream's DecoderOpts.
  ASSERT_EQ(Open("-skip_frame nokey -threads 1 -request_sample_fmt s16", clip), 0) << Task.LastErrorText;
  EXPECT_STREQ(Task.InputStreams[0]->DecoderOpts.Get("threads"), "1");
  EXPECT_TRUE(Logged("Codec AVOption request_sample_fmt"));  // an audio option with no audio stream: reported only
}

TEST_F(OpenInput, ForcedDecodersAndTheirErrors) {
  const std::string clip = Make("clip.mkv", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v mpeg4");
  // The successful open leaves one file and one stream, which each failing case below must not
  // change.
  ASSERT_EQ(Open("-c:v mpeg4", clip), 0) << Task.LastErrorText;
  EXPECT_STREQ(Task.InputStreams[0]->Dec->name, "mpeg4");
  struct Case {
    const char* Options;
    const char* What;
  } cases[] = {{"-c:v nosuchdecoder", "Unknown decoder \"nosuchdecoder\""},
               {"-c:v mp3", "Invalid decoder type \"mp3\""},
               {"-hwaccel nosuchaccel", "Unrecognized hwaccel: nosuchaccel."},
               {"-discard:v nonsense", "Error parsing discard nonsense."}};
  for (const Case& c : cases) {
    try {
      // ADD_FAILURE rather than FAIL, so the loop goes on with the remaining cases.
      Open(c.Options, clip);
      ADD_FAILURE() << c.Options;
    } catch (const FFmpegException& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.What, 0), 0u) << e.what();
      // The thrown text is also stored in LastErrorText.
      EXPECT_EQ(Task.LastErrorText, e.what());
    }
    // Nothing of the failed file stays behind.
    EXPECT_EQ(Task.InputFiles.size(), 1u) << c.Options;
    EXPECT_EQ(Task.InputStreams.size(), 1u) << c.Options;
  }
}

TEST_F(OpenInput, StopRequestCutsTheOpen) {
  const std::string clip = Make("clip.mkv", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -c:v mpeg4");
  // Set before the call, the stop flag makes the open return AVERROR_EXIT and keep no file record.
  Task.StopRequested = true;
  EXPECT_EQ(Open("", clip), AVERROR_EXIT);
  EXPECT_EQ(Task.LastErrorText, clip + ": Immediate exit requested");
  EXPECT_TRUE(Task.InputFiles.empty());
  // A "reading/writing broken" message is logged as well.
  EXPECT_TRUE(Logged("reading/writing broken"));
}
