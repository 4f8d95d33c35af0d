// Encoding and frame-rate control, run end to end: duplicated and dropped
// pictures, sync methods, encoder opening, forced key frames, hooks and the
// video statistics file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pipeline_fixture.h"

namespace {

// Runs one input and one output through the fixture's task, then inspects the result through the
// task's counters and flags, the messages kept in Log, and the stream and frame listings from
// ProbeLines and ProbeText.
class EncodingTest : public TPipelineFixture {
protected:
  void SetUp() override {
    TPipelineFixture::SetUp();
    // Every test starts at debug level, since several of them look in Log for texts the run
    // writes, such as "*** 1 dup!" or "Forced keyframe at time".
    Log.Logger.SetLogLevel(engine::llDebug);
  }

  // Two seconds of 25 fps test picture.
  std::string MakeVideo25() {
    // 160x120 at 25 fps for 2 s gives 50 pictures; the counts of 50 checked below rest on this.
    return Make("in.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4 -q:v 3");
  }

  // Opens the input and one output, then runs the task to its end.
  void Run(const std::string& input, const std::string& outputOptions, const std::string& output) {
    // If preparing fails fatally, the assertion returns from Run before RunTranscode is called,
    // and the test's own checks then report on the state left behind.
    ASSERT_NO_FATAL_FAILURE(Prepare(input, "", outputOptions, output));
    Task->RunTranscode();
  }

  // Runs the test picture into the named file with the output options.
  void RunVideo25(const std::string& outputOptions, const std::string& output = "out.mp4") {
    Run(MakeVideo25(), outputOptions, Path(output));
  }

  // A run that ended well has Failed clear and Finished set; ErrorMessage is printed to explain a
  // failure.
  void ExpectSuccess() {
    EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
    EXPECT_TRUE(Task->Finished);
  }

  // (key frame, pts time) of every picture of the first video stream.
  static std::vector<std::pair<bool, double>> Frames(const std::string& file) {
    std::vector<std::pair<bool, double>> frames;
    for (const std::string& line : ProbeLines("-select_streams v:0 -show_entries frame=key_frame,pts_time", file)) {
      // Each listed line is expected as "key_frame,pts_time"; lines without a comma are skipped,
      // and only the text "1" counts as a key frame.
      const size_t comma = line.find(',');
      if (comma == std::string::npos) continue;
      frames.emplace_back(line.substr(0, comma) == "1", std::stod(line.substr(comma + 1)));
    }
    return frames;
  }

  // The times of the key pictures of the first video stream.
  static std::vector<double> KeyTimes(const std::string& file) {
    std::vector<double> keys;
    for (const auto& [key, time] : Frames(file))
      if (key) keys.push_back(time);
    return keys;
  }

  static std::vector<unsigned char> ReadFile(const std::string& file) {
    // The whole file is read as bytes; a file that can't be opened gives an empty vector, which
    // the size checks then catch.
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

TEST_F(EncodingTest, ConstantRateFrom25To30DuplicatesAboutEveryFifthPicture) {
  RunVideo25("-vsync 1 -r 30 -c:v mpeg4 -an");
  ExpectSuccess();
  // 50 pictures become 60: one repeat per five.
  EXPECT_GE(Task->NbFramesDup, 8);
  EXPECT_LE(Task->NbFramesDup, 12);
  // Raising the rate only repeats pictures, so no drops are expected and the dup/drop change flag
  // must be set; 58 to 62 written pictures leave two of slack either side of 60.
  EXPECT_EQ(Task->NbFramesDrop, 0);
  EXPECT_TRUE(Task->DupDropChanged);
  EXPECT_TRUE(Log.Logged("*** 1 dup!"));
  const size_t frames = Frames(Path("out.mp4")).size();
  EXPECT_GE(frames, 58u);
  EXPECT_LE(frames, 62u);
}

TEST_F(EncodingTest, ConstantRateFrom25To20DropsPictures) {
  RunVideo25("-vsync 1 -r 20 -c:v mpeg4 -an");
  ExpectSuccess();
  // Going from 25 to 20 fps turns 50 pictures into 40, so about 10 drops; 6 to 12 drops and 38 to
  // 44 written pictures leave room for rounding at the ends.
  EXPECT_GE(Task->NbFramesDrop, 6);
  EXPECT_LE(Task->NbFramesDrop, 12);
  EXPECT_EQ(Task->NbFramesDup, 0);
  EXPECT_TRUE(Log.Logged("*** dropping frame"));
  const size_t frames = Frames(Path("out.mp4")).size();
  EXPECT_GE(frames, 38u);
  EXPECT_LE(frames, 44u);
}

TEST_F(EncodingTest, AviWithAutomaticSyncNeverDuplicates) {
  // The same -r 30 as the constant-rate test, but without -vsync and into an .avi file: the run
  // must add no repeated picture and log no dup message.
  RunVideo25("-r 30 -c:v mpeg4 -an", "out.avi");
  ExpectSuccess();
  EXPECT_EQ(Task->NbFramesDup, 0);
  EXPECT_FALSE(Log.Logged(" dup!"));
}

TEST_F(EncodingTest, BitRateInKilobitsIsWarnedAbout) {
  // 128 without a suffix means 128 bits per second, low enough to draw the warning, while the run
  // still ends well.
  RunVideo25("-c:v mpeg4 -b:v 128 -an");
  ExpectSuccess();
  EXPECT_TRUE(Log.Logged("The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s"));
}

TEST_F(EncodingTest, ReasonableBitRateIsNotWarnedAbout) {
  RunVideo25("-c:v mpeg4 -b:v 200k -an");
  ExpectSuccess();
  EXPECT_FALSE(Log.Logged("The bitrate parameter is set too low"));
}

TEST_F(EncodingTest, EncoderThatCannotOpenFailsTheRunWithItsText) {
  // H.263 only takes a handful of picture sizes.
  RunVideo25("-c:v h263 -s 320x240 -an", "out.3gp");
  // The failure must surface from the run itself: Finished stays clear and ErrorMessage carries
  // both the encoder open text and the stream initialisation text.
  EXPECT_TRUE(Task->Failed);
  EXPECT_FALSE(Task->Finished);
  EXPECT_NE(Task->ErrorMessage.find("Error while opening encoder for output stream #0:0 (h263) - maybe incorrect "
                                    "parameters such as bit_rate, rate, width or height. Please check error log "
                                    "message(reported by FFLogger) to find out more detail information."),
            std::string::npos)
      << Task->ErrorMessage;
  EXPECT_NE(Task->ErrorMessage.find("Error initializing output stream 0:0 -- "), std::string::npos);
}

TEST_F(EncodingTest, UnknownEncoderOptionValueFailsTheOpen) {
  ASSERT_GE(OpenIn("", MakeVideo25()), 0);
  // An output that already refuses the bad value when it is opened ends the test as skipped; only
  // if the option gets as far as the encoder must the run fail with the encoder open text.
  if (OpenOut("-c:v mpeg4 -b:v nonsense -an", Path("out.mp4")) < 0) {
    GTEST_SKIP() << "refused while opening the output: " << Task->LastErrorText;
  }
  Task->RunTranscode();
  EXPECT_TRUE(Task->Failed);
  EXPECT_NE(Task->ErrorMessage.find("Error while opening encoder for output stream #0:0 (mpeg4)"), std::string::npos)
      << Task->ErrorMessage;
}

TEST_F(EncodingTest, ForcedKeyFramesAtGivenTimes) {
  // At 25 fps pictures are 0.04 s apart, so 0.52 is picture 13 and 1.2 is picture 30; -g 1000
  // exceeds the 50 pictures, and the test expects the first picture and these two as the only key
  // frames.
  RunVideo25("-c:v mpeg4 -g 1000 -force_key_frames 0.52,1.2 -an");
  ExpectSuccess();
  ASSERT_EQ(Frames(Path("out.mp4")).size(), 50u);
  const std::vector<double> keys = KeyTimes(Path("out.mp4"));
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_NEAR(keys[0], 0.0, 0.001);
  EXPECT_NEAR(keys[1], 0.52, 0.001);
  EXPECT_NEAR(keys[2], 1.2, 0.001);
  EXPECT_TRUE(Log.Logged("Forced keyframe at time"));
}

TEST_F(EncodingTest, ForcedKeyFramesByExpression) {
  // Every tenth picture, and the first one from t = 1.3 on.
  RunVideo25("-c:v mpeg4 -g 1000 -force_key_frames expr:eq(mod(n,10),0)+gte(t,1.3)*lt(t,1.34) -an");
  ExpectSuccess();
  const std::vector<double> keys = KeyTimes(Path("out.mp4"));
  // mod(n,10) hits pictures 0, 10, 20, 30 and 40, at 0, 0.4, 0.8, 1.2 and 1.6 s; the window 1.3 <=
  // t < 1.34 holds only picture 33 at 1.32 s, since its neighbours sit at 1.28 and 1.36.
  const std::vector<double> expected{0, 0.4, 0.8, 1.2, 1.32, 1.6};
  ASSERT_EQ(keys.size(), expected.size());
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_NEAR(keys[i], expected[i], 0.001);
  EXPECT_TRUE(Log.Logged("force_key_frame: n:"));
}

TEST_F(EncodingTest, InvalidForcedKeyFrameExpressionFails) {
  // The expression ends in an unfinished argument list, so parsing fails and the quoted expression
  // appears in ErrorMessage.
  RunVideo25("-c:v mpeg4 -force_key_frames expr:gte(t,, -an");
  EXPECT_TRUE(Task->Failed);
  EXPECT_NE(Task->ErrorMessage.find("Invalid force_key_frames expression \"gte(t,,\""), std::string::npos)
      << Task->ErrorMessage;
}

// Raw RGB output: 64 x 48 pictures of 3 bytes per pixel.
constexpr size_t RawFrameSize = 64 * 48 * 3;

// True when picture number frame of the raw rgb24 data has every pixel equal to (r, g, b); data
// too short to hold that whole picture gives false. Example: frame 3 spans bytes 27648 to 36863.
bool AllPixels(const std::vector<unsigned char>& data, size_t frame, unsigned char r, unsigned char g, unsigned char b) {
  if (data.size() < (frame + 1) * RawFrameSize) return false;
  for (size_t p = frame * RawFrameSize; p < (frame + 1) * RawFrameSize; p += 3)
    if (data[p] != r || data[p + 1] != g || data[p + 2] != b) return false;
  return true;
}

// Fills a 32-bit bitmap with one colour; bytes go in blue, green, red, alpha order, so
// Paint(bitmap, 0, 0, 255) gives red, which reads back as (255, 0, 0) from the rgb24 file.
void Paint(engine::TBitmap* bitmap, unsigned char b, unsigned char g, unsigned char r) {
  // A failed assertion here only leaves Paint; the calling hook goes on and the test then fails on
  // its pixel checks.
  ASSERT_EQ(bitmap->PixelFormat(), engine::pf32bit);
  for (int y = 0; y < bitmap->Height(); ++y) {
    unsigned char* row = bitmap->ScanLine(y);
    for (int x = 0; x < bitmap->Width(); ++x) {
      row[4 * x] = b;
      row[4 * x + 1] = g;
      row[4 * x + 2] = r;
      row[4 * x + 3] = 255;
    }
  }
}

// Each picture comes out as 64x48 rgb24 with no container, so the file is RawFrameSize bytes per
// picture laid end to end.
const char* RawOutput = "-c:v rawvideo -pix_fmt rgb24 -s 64x48 -f rawvideo -an";

TEST_F(EncodingTest, VideoOutputHookPaintsTheEncodedPicturesUntilItStops) {
  int calls = 0;
  std::vector<int> numbers;
  std::vector<int64_t> times;
  Task->VideoOutputHook = [&](engine::TCustomFFmpeg*, engine::TBitmap* bitmap, int64_t pts, int frameNumber,
                              bool& updateFrame, bool& stopHook) {
    ++calls;
    numbers.push_back(frameNumber);
    times.push_back(pts);
    EXPECT_TRUE(updateFrame);
    EXPECT_FALSE(stopHook);
    EXPECT_EQ(bitmap->Width(), 64);
    EXPECT_EQ(bitmap->Height(), 48);
    Paint(bitmap, 0, 0, 255);
    // Setting stopHook on the third call ends the hooking: the checks below expect no fourth call
    // and the hook member cleared after the run.
    if (calls == 3) stopHook = true;
  };
  RunVideo25(RawOutput, "out.rgb");
  ExpectSuccess();
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(Task->VideoOutputHook);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
  // Frame numbers count from 1, and the times are 40000 apart, one 25 fps picture interval in
  // microseconds.
  EXPECT_EQ(times, (std::vector<int64_t>{0, 40000, 80000}));

  const std::vector<unsigned char> data = ReadFile(Path("out.rgb"));
  // All 50 pictures are written, 460800 bytes; only the first three were painted red, so the
  // fourth must differ.
  ASSERT_EQ(data.size(), 50 * RawFrameSize);
  for (size_t frame = 0; frame < 3; ++frame) EXPECT_TRUE(AllPixels(data, frame, 255, 0, 0)) << frame;
  EXPECT_FALSE(AllPixels(data, 3, 255, 0, 0));
}

TEST_F(EncodingTest, VideoOutputHookThatKeepsThePictureChangesNothing) {
  const std::string input = MakeVideo25();
  Run(input, RawOutput, Path("plain.rgb"));
  ExpectSuccess();
  const std::vector<unsigned char> plain = ReadFile(Path("plain.rgb"));

  // A fresh task for the second run over the same input.
  NewTask();
  int calls = 0;
  Task->VideoOutputHook = [&](engine::TCustomFFmpeg*, engine::TBitmap* bitmap, int64_t, int, bool& updateFrame,
                              bool&) {
    ++calls;
    Paint(bitmap, 0, 255, 0);
    // Clearing updateFrame discards the painting, so the hooked output must match the plain run
    // byte for byte even though the hook saw all 50 pictures.
    updateFrame = false;
  };
  Run(input, RawOutput, Path("hooked.rgb"));
  ExpectSuccess();
  EXPECT_EQ(calls, 50);
  EXPECT_EQ(ReadFile(Path("hooked.rgb")), plain);
}

TEST_F(EncodingTest, VideoHookExceptionIsLoggedAndLeavesThePicture) {
  // The hook paints green and then throws; the run must still succeed, log the exception's text,
  // and not carry the green into the output.
  Task->VideoOutputHook = [&](engine::TCustomFFmpeg*, engine::TBitmap* bitmap, int64_t, int, bool&, bool&) {
    Paint(bitmap, 0, 255, 0);
    throw std::runtime_error("handler broke");
  };
  RunVideo25(RawOutput, "out.rgb");
  ExpectSuccess();
  EXPECT_TRUE(Log.Logged("Error occurs VideoHook event: handler broke"));
  EXPECT_FALSE(AllPixels(ReadFile(Path("out.rgb")), 0, 0, 255, 0));
}

TEST_F(EncodingTest, FrameOutputHookChangesTheEncodedPictures) {
  int calls = 0;
  Task->FrameOutputHook = [&](engine::TCustomFFmpeg*, AVFrame* frame, int frameNumber, int pixFmt, int width,
                              int height, int64_t) {
    ++calls;
    EXPECT_EQ(frameNumber, calls);
    EXPECT_EQ(pixFmt, AV_PIX_FMT_RGB24);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Rows are linesize[0] bytes apart, which can be more than 3 * width, so each pixel is
        // found from its row start.
        uint8_t* pixel = frame->data[0] + y * frame->linesize[0] + 3 * x;
        pixel[0] = 1;
        pixel[1] = 2;
        pixel[2] = 3;
      }
  };
  RunVideo25(RawOutput, "out.rgb");
  ExpectSuccess();
  // frameNumber matches the call count, so numbering starts at 1; the first and last of the 50
  // pictures both come out as (1, 2, 3).
  EXPECT_EQ(calls, 50);
  const std::vector<unsigned char> data = ReadFile(Path("out.rgb"));
  EXPECT_TRUE(AllPixels(data, 0, 1, 2, 3));
  EXPECT_TRUE(AllPixels(data, 49, 1, 2, 3));
}

TEST_F(EncodingTest, VideoInputHookChangesWhatIsFiltered) {
  // One second of 64x48 rgb24 at 25 fps stored raw in NUT, so 25 pictures reach the input hook.
  const std::string input = Make("in.nut", "-f lavfi -i testsrc=size=64x48:rate=25:duration=1 -c:v rawvideo -pix_fmt rgb24");
  int calls = 0;
  std::vector<int> numbers;
  Task->VideoInputHook = [&](engine::TCustomFFmpeg*, engine::TBitmap* bitmap, int64_t, int frameNumber, bool&,
                             bool&) {
    ++calls;
    numbers.push_back(frameNumber);
    // Paint's byte order makes this blue, read back as (0, 0, 255); seeing it in the output shows
    // the input hook's change passes through filtering and encoding.
    Paint(bitmap, 255, 0, 0);
  };
  Run(input, RawOutput, Path("out.rgb"));
  ExpectSuccess();
  EXPECT_EQ(calls, 25);
  ASSERT_GE(numbers.size(), 2u);
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[1], 2);
  const std::vector<unsigned char> data = ReadFile(Path("out.rgb"));
  EXPECT_TRUE(AllPixels(data, 0, 0, 0, 255));
  EXPECT_TRUE(AllPixels(data, 24, 0, 0, 255));
}

TEST_F(EncodingTest, AudioHooksSeeDecodedAndEncodedFrames) {
  // One second of mono sine at 44100 Hz: the input hook must see 44100 samples in total, and
  // 16-bit mono makes size two bytes per sample on both sides.
  const std::string input = Make("in.wav", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 1");
  int inputCalls = 0;
  int outputCalls = 0;
  int64_t inputSamples = 0;
  Task->AudioInputHookReceiver = [&](engine::TCustomFFmpeg*, int64_t, AVFrame* frame, int size, int sampleRate,
                                     int channels, AVSampleFormat format) {
    ++inputCalls;
    inputSamples += frame->nb_samples;
    EXPECT_EQ(sampleRate, 44100);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(format, AV_SAMPLE_FMT_S16);
    EXPECT_EQ(size, frame->nb_samples * 2);
  };
  Task->AudioOutputHookReceiver = [&](engine::TCustomFFmpeg*, int64_t, AVFrame* frame, int size, int sampleRate,
                                      int channels, AVSampleFormat format) {
    ++outputCalls;
    EXPECT_EQ(sampleRate, 22050);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(format, AV_SAMPLE_FMT_S16);
    EXPECT_EQ(size, frame->nb_samples * 2);
  };
  // -ar 22050 resamples for the output, which is why the output hook expects 22050 Hz while the
  // input hook sees 44100.
  Run(input, "-ar 22050 -c:a pcm_s16le", Path("out.wav"));
  ExpectSuccess();
  EXPECT_GT(inputCalls, 0);
  EXPECT_GT(outputCalls, 0);
  EXPECT_EQ(inputSamples, 44100);
}

TEST_F(EncodingTest, VideoStatisticsFileGetsALinePerPicture) {
  RunVideo25("-c:v mpeg4 -an -vstats_file stats.log");
  ExpectSuccess();
  std::ifstream in(Path("stats.log"));
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    // Every line must name output file 0, stream 0, and carry frame, size and type fields; one
    // line per picture gives 50.
    EXPECT_EQ(line.rfind("out=  0 st=  0 frame= ", 0), 0u) << line;
    EXPECT_NE(line.find(" f_size= "), std::string::npos);
    EXPECT_NE(line.find(" type= "), std::string::npos);
  }
  EXPECT_EQ(lines, 50);
}

TEST_F(EncodingTest, EncoderTagNamesTheLibraryAndTheEncoder) {
  RunVideo25("-c:v mpeg4 -an", "out.mkv");
  ExpectSuccess();
  // The stream's encoder tag must start with "Lavc" and mention the mpeg4 encoder.
  const std::string tag = ProbeText("-select_streams v:0 -show_entries stream_tags=encoder", Path("out.mkv"));
  EXPECT_EQ(tag.rfind("Lavc", 0), 0u) << tag;
  EXPECT_NE(tag.find(" mpeg4"), std::string::npos) << tag;
}

TEST_F(EncodingTest, DispositionIsApplied) {
  RunVideo25("-c:v mpeg4 -an -disposition:v:0 default+forced", "out.mkv");
  ExpectSuccess();
  // The probe text starts with the forced flag, 1 when set.
  const std::string forced = ProbeText("-select_streams v:0 -show_entries stream_disposition=forced", Path("out.mkv"));
  EXPECT_EQ(forced.substr(0, 1), "1") << forced;
}

TEST_F(EncodingTest, SubtitlesAreEncoded) {
  {
    // The subtitle file is written and closed inside this block, before Make reads it.
    std::ofstream srt(Path("in.srt"));
    srt << "1\n00:00:00,500 --> 00:00:01,000\nFirst\n\n2\n00:00:01,200 --> 00:00:01,800\nSecond\n";
  }
  // The source holds a video stream and the subtitles converted to ASS; the output maps only the
  // subtitles and turns them back into SRT, where the first cue's times must survive unchanged.
  const std::string input = Make("in.mkv", "-f lavfi -i testsrc=size=64x48:rate=25:duration=2 -i '" + Path("in.srt") +
                                               "' -map 0 -map 1 -c:v mpeg4 -c:s ass");
  Run(input, "-map 0:s -c:s srt", Path("out.srt"));
  ExpectSuccess();
  const std::vector<unsigned char> data = ReadFile(Path("out.srt"));
  const std::string text(data.begin(), data.end());
  EXPECT_NE(text.find("00:00:00,500 --> 00:00:01,000"), std::string::npos) << text;
  EXPECT_NE(text.find("Second"), std::string::npos) << text;
}

}  // namespace
