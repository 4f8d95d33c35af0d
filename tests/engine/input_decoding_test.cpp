// Input reading and decoding: decoder opening texts, whole inputs decoded
// packet by packet, looping, timestamp jumps, damaged files, rate emulation,
// streams that appear late and subtitles held back for their duration fix.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "pipeline_fixture.h"

namespace {

using engine::TCustomFFmpeg;
using engine::TInputFile;
using engine::TInputStream;

// Fixture for driving one input through the run's own reading and decoding steps: inputs are made
// with Make or Path, opened with OpenIn, prepared with PrepareDecoding and then read with
// ReadToEnd, in that order, since reading needs the decoders opened and the start clock set.
class InputDecodingTest : public TPipelineFixture {
protected:
  // Two seconds of 25 fps video and 44.1 kHz audio in MPEG-TS.
  std::string MakeAudioVideoTs(const std::string& name, const std::string& extra = "") {
    // The extra text comes after the codec options, so it acts as an output option of the clip.
    // The counts the tests expect follow from here: 2 s × 25 fps gives 50 pictures, and 2 s ×
    // 44100 Hz = 88200 samples in MP2 frames of 1152 gives 76.6, so 77 audio frames.
    return Make(name,
                "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                "sine=frequency=440:sample_rate=44100:duration=2 -c:v mpeg4 -c:a mp2 -shortest " +
                    extra);
  }

  TInputFile& File(int index = 0) { return *Task->InputFiles[index]; }
  // Streams are numbered across all files: stream i of file f is Stream(File(f).IstIndex + i).
  TInputStream& Stream(int index) { return *Task->InputStreams[index]; }

  // Every audio, video and subtitle stream of the file is decoded, as if an
  // output used it; the decoders are opened as the run opens them.
  void PrepareDecoding(int fileIndex = 0) {
    TInputFile& file = File(fileIndex);
    // Data and other stream types are left as they are; only audio, video and subtitles are marked
    // as needed by an output and no longer discarded, so the demuxer hands over their packets.
    for (int i = 0; i < file.NbStreams; ++i) {
      TInputStream& ist = Stream(file.IstIndex + i);
      const AVMediaType type = ist.St->codecpar->codec_type;
      if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_SUBTITLE) continue;
      ist.DecodingNeeded = engine::DecodingForOst;
      ist.Discard = 0;
      // Both discard flags are cleared, the task's own and the one on the library's stream.
      ist.St->discard = AVDISCARD_DEFAULT;
    }
    // A second pass, so that every stream is marked before any decoder opens. Streams not marked
    // still go through InitInputStream, which then only resets their timestamp predictions. The
    // ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    for (int i = 0; i < file.NbStreams; ++i) {
      std::string error;
      ASSERT_EQ(Task->InitInputStream(file.IstIndex + i, error), 0) << error;
    }
    const int64_t now = ff::av_gettime_relative();
    // All streams share one start time; rate emulation measures elapsed time from it (see
    // Elapsed).
    for (auto& ist : Task->InputStreams) ist->Start = now;
  }

  // Reads the file the way the run does until it has ended; returns the
  // number of packets read.
  int ReadToEnd(int fileIndex = 0) {
    int packets = 0;
    // The guard bounds the loop if the end never comes, and the EXPECT below then reports it.
    for (int guard = 0; guard < 100000 && !File(fileIndex).EofReached; ++guard) {
      const int result = Task->ProcessInput(fileIndex);
      // Only a result of 0 counts as a packet read; EAGAIN and other results are retried until
      // EofReached is set.
      if (result == 0) ++packets;
      // EAGAIN with the file's Eagain flag set means nothing is ready yet, so the loop waits 1 ms
      // instead of spinning.
      if (result == AVERROR(EAGAIN) && File(fileIndex).Eagain) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(File(fileIndex).EofReached);
    return packets;
  }

  // Reads as ReadToEnd does; gives the text of the fatal error that must stop it.
  std::string FatalErrorOfReading(int fileIndex = 0) {
    try {
      ReadToEnd(fileIndex);
    } catch (const engine::FFmpegException& e) {
      return e.what();
    }
    // Reaching here means reading ended without a throw; the empty string then fails the caller's
    // comparison as well.
    ADD_FAILURE() << "no exception";
    return "";
  }

  // The clip opened, its first stream to be decoded with the decoder option.
  void OpenWithDecoderOption(const std::string& name, const std::string& value) {
    ASSERT_EQ(OpenIn("", MakeAudioVideoTs("in.ts")), 0);
    Stream(0).DecodingNeeded = engine::DecodingForOst;
    // The option is only stored; InitInputStream is left to the test so it can check what opening
    // does with it.
    Stream(0).DecoderOpts.Set(name, value);
  }

  // Opens the file as the only input and decodes all of it.
  void DecodeWhole(const std::string& options, const std::string& name) {
    ASSERT_EQ(OpenIn(options, name), 0);
    PrepareDecoding();
    ReadToEnd();
  }

  // The bytes of a file, and a file made of bytes.
  static std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being read as a function
    // declaration. A file that cannot be opened gives an empty vector.
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string Write(const std::string& name, const std::vector<char>& bytes) {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // The files one after the other in a new file of the name.
  std::string Join(const std::string& name, std::initializer_list<std::string> parts) {
    // Raw bytes are joined without any remuxing, so the seam is seen by the demuxer as it is, for
    // example as a timestamp jump or a broken continuity counter in MPEG-TS.
    std::vector<char> joined;
    for (const std::string& part : parts) {
      const std::vector<char> bytes = Bytes(part);
      joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    return Write(name, joined);
  }

};

TEST_F(InputDecodingTest, MissingDecoderNamesTheCodecAndTheStream) {
  ASSERT_EQ(OpenIn("", MakeAudioVideoTs("in.ts")), 0);
  TInputStream& ist = Stream(1);
  ist.DecodingNeeded = engine::DecodingForOst;
  // Clearing Dec stands for a codec with no decoder; the text takes the codec name from the
  // library and the stream as file:stream, here #0:1.
  ist.Dec = nullptr;
  std::string error;
  EXPECT_EQ(Task->InitInputStream(1, error), AVERROR(EINVAL));
  EXPECT_EQ(error, std::string("Decoder (codec ") + ff::avcodec_get_name(ist.St->codecpar->codec_id) +
                       ") not found for input stream #0:1");
  EXPECT_TRUE(Task->OpenDecoders.empty());
}

TEST_F(InputDecodingTest, StreamsNotDecodedOnlyLoseTheirPredictions) {
  ASSERT_EQ(OpenIn("", MakeAudioVideoTs("in.ts")), 0);
  // Stream 0 is not marked for decoding, so opening succeeds and only the two predictions go back
  // to NoTime.
  Stream(0).NextDts = 5;
  Stream(0).NextPts = 6;
  std::string error;
  EXPECT_EQ(Task->InitInputStream(0, error), 0);
  EXPECT_EQ(Stream(0).NextDts, engine::NoTime);
  EXPECT_EQ(Stream(0).NextPts, engine::NoTime);
  EXPECT_TRUE(Task->OpenDecoders.empty());
}

TEST_F(InputDecodingTest, OpenedDecoderIsRegisteredWithItsCallbacks) {
  ASSERT_EQ(OpenIn("", MakeAudioVideoTs("in.ts")), 0);
  PrepareDecoding();
  TInputStream& ist = Stream(0);
  // opaque points back at the stream, and the stream at its task; this is how the static GetFormat
  // and GetBuffer callbacks find their stream. DecoderOpts is left empty, as the options the
  // decoder used are taken out of it.
  EXPECT_EQ(ist.DecCtx->opaque, &ist);
  EXPECT_EQ(ist.Task, Task.get());
  EXPECT_EQ(ist.DecCtx->get_format, &TCustomFFmpeg::GetFormat);
  EXPECT_EQ(ist.DecCtx->get_buffer2, &TCustomFFmpeg::GetBuffer);
  EXPECT_EQ(av_cmp_q(ist.DecCtx->pkt_timebase, ist.St->time_base), 0);
  EXPECT_EQ(Task->OpenDecoders.size(), 2u);
  EXPECT_TRUE(ist.DecoderOpts.Empty());
}

TEST_F(InputDecodingTest, DecoderThatCannotOpenGivesTheTextWithABlankBeforeTheColon) {
  // "many" is not a valid thread count, so opening the decoder fails; rfind(…, 0) == 0 checks that
  // the text starts with the prefix.
  ASSERT_NO_FATAL_FAILURE(OpenWithDecoderOption("threads", "many"));
  std::string error;
  EXPECT_LT(Task->InitInputStream(0, error), 0);
  EXPECT_EQ(error.rfind("Error while opening decoder for input stream #0:0 : ", 0), 0u) << error;
  EXPECT_TRUE(Task->OpenDecoders.empty());
}

TEST_F(InputDecodingTest, LeftDecoderOptionIsStoredWhenLenient) {
  // An option no decoder knows is still left over after opening; leniently, its text goes to
  // LastErrorText and the decoder stays open and registered.
  ASSERT_NO_FATAL_FAILURE(OpenWithDecoderOption("no_such_decoder_option", "1"));
  Task->StrictOptions = false;
  std::string error;
  EXPECT_EQ(Task->InitInputStream(0, error), 0);
  EXPECT_EQ(Task->LastErrorText, "Option no_such_decoder_option not found.");
  EXPECT_EQ(Task->OpenDecoders.size(), 1u);
}

TEST_F(InputDecodingTest, LeftDecoderOptionIsFatalWhenStrict) {
  ASSERT_NO_FATAL_FAILURE(OpenWithDecoderOption("no_such_decoder_option", "1"));
  // Strictly, the same leftover option throws an FFmpegException with the same text.
  Task->StrictOptions = true;
  std::string error;
  try {
    Task->InitInputStream(0, error);
    FAIL() << "no exception";
  } catch (const engine::FFmpegException& e) {
    EXPECT_STREQ(e.what(), "Option no_such_decoder_option not found.");
  }
}

TEST_F(InputDecodingTest, WholeInputIsDecodedFrameByFrame) {
  ASSERT_NO_FATAL_FAILURE(DecodeWhole("", MakeAudioVideoTs("in.ts")));
  EXPECT_EQ(Stream(0).FramesDecoded, 50u);
  EXPECT_EQ(Stream(1).FramesDecoded, 77u);
  EXPECT_EQ(Stream(1).SamplesDecoded, 77u * 1152);
  // DecodeErrorStat[0] counts frames decoded and [1] decoding errors: 50 pictures + 77 audio
  // frames = 127.
  EXPECT_EQ(Task->DecodeErrorStat[0], 127);
  EXPECT_EQ(Task->DecodeErrorStat[1], 0);
  EXPECT_GT(Stream(0).NbPackets, 0u);
  EXPECT_GT(Stream(0).DataSize, 0u);
  EXPECT_TRUE(Stream(0).GotOutput);
  // Two seconds of pictures (times run from the file's start, which the
  // audio sets 11 ms before the first picture); the drain left the stream at
  // the end of the last one.
  EXPECT_NEAR(static_cast<double>(Stream(0).Pts), 2011000.0, 5000.0);
}

TEST_F(InputDecodingTest, TimestampDebuggingAndPacketDumpsAreLogged) {
  // Short, as every packet gives a dozen lines.
  ASSERT_EQ(OpenIn("", Make("in.ts",
                          "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 -f lavfi -i "
                          "sine=sample_rate=44100:duration=0.4 -c:v mpeg4 -c:a mp2 -shortest")),
            0);
  // Both switches log at every stage, from demuxer through decoder; the first video line still
  // shows NOPTS, as no prediction exists before the first packet.
  Task->DebugTs = 1;
  Task->DoPacketDump = 1;
  PrepareDecoding();
  ReadToEnd();
  EXPECT_TRUE(Log.Logged("demuxer -> ist_index:0 type:video next_dts:NOPTS next_dts_time:NOPTS"));
  EXPECT_TRUE(Log.Logged("demuxer+ffencoder -> ist_index:1 type:audio pkt_pts:0 pkt_pts_time:0 pkt_dts:0"));
  EXPECT_TRUE(Log.Logged("decoder -> ist_index:0 type:video frame_pts:"));
  EXPECT_TRUE(Log.Logged("keyframe=1"));
}

TEST_F(InputDecodingTest, LoopedInputIsDecodedTwiceWithContinuingTimestamps) {
  // With one loop the file is read twice; Loop drops to 0 once the second pass starts, and
  // Duration holds the length of a pass for the timestamp shift.
  ASSERT_EQ(OpenIn("-stream_loop 1", MakeAudioVideoTs("in.ts")), 0);
  EXPECT_EQ(File().Loop, 1);
  PrepareDecoding();
  ReadToEnd();
  EXPECT_EQ(Stream(0).FramesDecoded, 100u);
  EXPECT_EQ(Stream(1).FramesDecoded, 154u);
  EXPECT_EQ(File().Loop, 0);
  EXPECT_GT(File().Duration, 0);
  // The second pass follows the first: about four seconds of packet times.
  const double span = av_q2d(Stream(0).St->time_base) * static_cast<double>(Stream(0).MaxPts - Stream(0).MinPts);
  // 100 pictures spaced 40 ms apart span 99 × 0.04 = 3.96 s from the first to the last packet
  // time.
  EXPECT_NEAR(span, 3.96, 0.1);
  EXPECT_NEAR(static_cast<double>(Stream(0).Pts), 3960000.0, 100000.0);
}

TEST_F(InputDecodingTest, LoopedInputIsEncodedTwiceInAWholeRun) {
  ASSERT_NO_FATAL_FAILURE(
      Prepare(MakeAudioVideoTs("in.ts"), "-stream_loop 1", "-c:v mpeg4 -c:a mp2", Path("out.mkv")));
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_TRUE(Task->Finished);
  // Decoded frames of both passes: 100 pictures + 154 audio frames = 254, with no errors.
  EXPECT_EQ(Task->DecodeErrorStat[0], 100 + 154);
  EXPECT_EQ(Task->DecodeErrorStat[1], 0);
  const std::vector<int> packets = PacketCounts(Path("out.mkv"));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], 100);
  // The audio count after re-encoding is allowed to differ by 2.
  EXPECT_NEAR(packets[1], 154, 2);
}

TEST_F(InputDecodingTest, LoopedInputIsCopiedTwiceInAWholeRun) {
  // Copied packets pass unchanged, so the counts are exactly twice 50 and 77.
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeAudioVideoTs("in.ts"), "-stream_loop 1", "-c copy", Path("out.mkv")));
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_TRUE(Task->Finished);
  const std::vector<int> packets = PacketCounts(Path("out.mkv"));
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], 100);
  EXPECT_EQ(packets[1], 154);
}

TEST_F(InputDecodingTest, TimestampJumpInMpegTsMovesTheOffsetInsteadOfLeavingAGap) {
  const std::string first = Make("a.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4");
  // The second part starts 100 s later, while the first ends at about 2 s, so the joint jumps by
  // about 98 s.
  const std::string second =
      Make("b.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4 -output_ts_offset 100");
  ASSERT_EQ(OpenIn("", Join("jump.ts", {first, second})), 0);
  const int64_t offsetBefore = File().TsOffset;
  PrepareDecoding();
  ReadToEnd();
  EXPECT_EQ(Stream(0).FramesDecoded, 100u);
  // About 98 s were taken out, so the picture times run on without a gap.
  EXPECT_NEAR(static_cast<double>(File().TsOffset - offsetBefore), -98000000.0, 1000000.0);
  EXPECT_NEAR(static_cast<double>(Stream(0).Pts), 3960000.0, 200000.0);
  // The joint breaks the transport stream's continuity counter.
  EXPECT_TRUE(Log.Logged("jump.ts: corrupt input packet in stream 0"));
}

TEST_F(InputDecodingTest, CorruptInputPacketIsFatalWithExitOnError) {
  const std::string first = Make("a.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4");
  // A file joined to itself breaks the continuity counter; with ExitOnError the corrupt flag
  // throws with the file's path in the text.
  ASSERT_EQ(OpenIn("", Join("joined.ts", {first, first})), 0);
  Task->ExitOnError = 1;
  PrepareDecoding();
  EXPECT_EQ(FatalErrorOfReading(), Path("joined.ts") + ": corrupt input packet in stream 0");
}

TEST_F(InputDecodingTest, JumpBeyondTheErrorThresholdUnsetsTimestampsInContinuousFormats) {
  const std::string path = Make("gap.mkv",
                                "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                "-vf 'setpts=PTS+gte(N\\,25)*5/TB' -fps_mode passthrough -c:v mpeg4");
  ASSERT_EQ(OpenIn("", path), 0);
  // With a threshold of 1 s the 5 s jump is too large, so the timestamps are unset rather than
  // shifting the offset; the pictures themselves are still decoded, all 50.
  Task->DtsErrorThreshold = 1;
  PrepareDecoding();
  ReadToEnd();
  EXPECT_EQ(Stream(0).FramesDecoded, 50u);
  EXPECT_TRUE(Log.Logged("DTS 6000, next:1000000 st:0 invalid dropping"));
  EXPECT_TRUE(Log.Logged("PTS 6000, next:1000000 invalid dropping st:0"));
}

TEST_F(InputDecodingTest, TruncatedFileDecodesWhatItHas) {
  std::vector<char> bytes = Bytes(MakeAudioVideoTs("whole.ts"));
  // 60% of the file plus 77 bytes ends inside a transport packet, so the last packet read is
  // incomplete.
  bytes.resize(bytes.size() * 6 / 10 + 77);  // mid-packet
  ASSERT_NO_FATAL_FAILURE(DecodeWhole("", Write("cut.ts", bytes)));
  EXPECT_GT(Stream(0).FramesDecoded, 10u);
  EXPECT_LT(Stream(0).FramesDecoded, 50u);
  EXPECT_GT(Stream(1).FramesDecoded, 10u);
}

// Motion JPEG whose pictures 10, 20 and 30 lost their headers.
class DamagedPicturesTest : public InputDecodingTest {
protected:
  std::string MakeDamaged() {
    std::vector<char> bytes =
        Bytes(Make("clean.avi", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mjpeg"));
    std::vector<size_t> starts;
    // Each picture begins with the JPEG start-of-image marker followed by another marker, which
    // finds the 50 pictures.
    for (size_t i = 0; i + 2 < bytes.size(); ++i)
      if (bytes[i] == '\xff' && bytes[i + 1] == '\xd8' && bytes[i + 2] == '\xff') starts.push_back(i);
    EXPECT_EQ(starts.size(), 50u);
    for (int picture : {10, 20, 30})
      for (size_t i = starts[picture]; i < starts[picture] + 600; ++i) bytes[i] = 0;
    return Write("damaged.avi", bytes);
  }
};

TEST_F(DamagedPicturesTest, DecodingErrorsAreCountedAndTheRestIsDecoded) {
  ASSERT_NO_FATAL_FAILURE(DecodeWhole("", MakeDamaged()));
  // 50 pictures less the 3 damaged ones; each error is logged once.
  EXPECT_EQ(Stream(0).FramesDecoded, 47u);
  EXPECT_EQ(Task->DecodeErrorStat[0], 47);
  EXPECT_EQ(Task->DecodeErrorStat[1], 3);
  EXPECT_EQ(Log.Count("Error while decoding stream #0:0: Invalid data found when processing input"), 3);
}

TEST_F(DamagedPicturesTest, DecodingErrorIsFatalWithExitOnError) {
  ASSERT_EQ(OpenIn("", MakeDamaged()), 0);
  Task->ExitOnError = 1;
  PrepareDecoding();
  // With ExitOnError reading stops at the first damaged picture, so only one error is counted.
  EXPECT_EQ(FatalErrorOfReading(), "decode video error");
  EXPECT_EQ(Task->DecodeErrorStat[1], 1);
}

class RateEmulationTest : public InputDecodingTest {
protected:
  void OpenVideo() {
    ASSERT_EQ(OpenIn("-re", Make("in.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v mpeg4")), 0);
    PrepareDecoding();
  }
  // Microseconds of wall clock since the stream's start, less the time spent paused.
  int64_t Elapsed() const { return ff::av_gettime_relative() - Task->InputStreams[0]->Start - Task->PausedTime; }
};

TEST_F(RateEmulationTest, ReadingWaitsRightAfterTheStart) {
  OpenVideo();
  int calls = 0;
  int result = 0;
  while (calls < 5 && (result = Task->ProcessInput(0)) == 0) ++calls;
  EXPECT_EQ(result, AVERROR(EAGAIN));
  EXPECT_LE(calls, 3);
  EXPECT_EQ(File().Eagain, 1);
  EXPECT_FALSE(File().EofReached);
}

TEST_F(RateEmulationTest, PacketsAreNotReadAheadOfTheClock) {
  OpenVideo();
  int packets = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < until) {
    const int result = Task->ProcessInput(0);
    if (result == 0) {
      ++packets;
      // Only the packet just read may lie ahead of the clock, by one frame.
      EXPECT_LE(File().LastTs, Elapsed() + 40000 + 5000);
    } else {
      ASSERT_EQ(result, AVERROR(EAGAIN));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // 400 ms at 25 fps is 10 frames; the range allows the packets due at the start and timing slack.
  EXPECT_GE(packets, 8);
  EXPECT_LE(packets, 13);
}

TEST_F(RateEmulationTest, TimeSpentPausedDoesNotMakeTheInputRush) {
  OpenVideo();
  while (Task->ProcessInput(0) == 0) {
  }
  // A pause of one second: the wall clock ran on, the pause total grew alike.
  for (auto& ist : Task->InputStreams) ist->Start -= 1000000;
  Task->PausedTime = 1000000;
  int packets = 0;
  while (Task->ProcessInput(0) == 0) ++packets;
  EXPECT_LE(packets, 1);
}

TEST_F(InputDecodingTest, PacketsOfAStreamThatAppearedLaterAreDroppedWithOneWarning) {
  ASSERT_EQ(OpenIn("", MakeAudioVideoTs("in.ts")), 0);
  PrepareDecoding();
  // As if the audio stream had not been there when the file was opened.
  File().NbStreams = 1;
  ReadToEnd();
  EXPECT_EQ(Stream(0).FramesDecoded, 50u);
  EXPECT_EQ(Stream(1).FramesDecoded, 0u);
  EXPECT_EQ(Stream(1).NbPackets, 0u);
  EXPECT_EQ(File().NbStreamsWarn, 2);
  EXPECT_EQ(Log.Count("New audio stream 0:1 at pos:"), 1);
}

class SubtitleDecodingTest : public InputDecodingTest {
protected:
  std::string MakeSubtitles() {
    const std::string path = Path("in.srt");
    std::ofstream out(path);
    // Three cues; the second lies inside the first in time.
    out << "1\n00:00:01,000 --> 00:00:04,000\nfirst\n\n"
           "2\n00:00:02,000 --> 00:00:03,000\nsecond\n\n"
           "3\n00:00:05,000 --> 00:00:06,000\nthird\n\n";
    return path;
  }
};

TEST_F(SubtitleDecodingTest, EverySubtitleIsDecoded) {
  ASSERT_NO_FATAL_FAILURE(DecodeWhole("", MakeSubtitles()));
  EXPECT_EQ(Stream(0).FramesDecoded, 3u);
  EXPECT_EQ(Task->DecodeErrorStat[0], 3);
}

TEST_F(SubtitleDecodingTest, DurationFixHoldsBackOneSubtitleAndStillDeliversTheLast) {
  // With the duration fix each subtitle is held until the next one arrives; at the end the held
  // one is still delivered, so all 3 are decoded and none is left held.
  ASSERT_EQ(OpenIn("-fix_sub_duration", MakeSubtitles()), 0);
  EXPECT_EQ(Stream(0).FixSubDuration, 1);
  PrepareDecoding();
  ReadToEnd();
  EXPECT_EQ(Stream(0).FramesDecoded, 3u);
  EXPECT_FALSE(Stream(0).PrevSubGot);
}

}  // namespace
