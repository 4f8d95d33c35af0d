// Stream copy and muxing: copies keep their packets and timestamps, copies
// that the hooks or the preview would need to see are refused, the muxing
// queue holds packets until the header and has a limit, output timestamps
// the muxer would refuse are repaired, and a failing muxer ends the run
// without a crash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pipeline_fixture.h"

namespace {

using engine::TCustomFFmpeg;
using engine::TOutputFile;
using engine::TOutputStream;

// One line per packet: "pts,dts,duration,size,flags".
std::vector<std::string> Packets(const std::string& file, const std::string& stream) {
  // Comparing these lists compares the order, timestamps, sizes and key flags of all packets at
  // once.
  return ProbeLines("-select_streams " + stream + " -show_entries packet=pts,dts,duration,size,flags", file);
}

class Muxing : public TPipelineFixture {
protected:
  // Three seconds of 25 fps video with a key frame every 5 pictures, and
  // sound, in Matroska.
  std::string MakeClip(const std::string& name = "clip.mkv") {
    // At 25 fps, -g 5 gives a key frame every 0.2 s, and the three seconds give 75 video packets.
    // -shortest keeps the sound from running longer than the picture.
    return Make(name,
                "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -f lavfi -i sine=duration=3 -c:v mpeg4 -g 5 "
                "-c:a mp2 -shortest");
  }
  std::string MakeVideoOnly(const std::string& name = "video.mkv") {
    return Make(name, "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -c:v mpeg4 -g 5");
  }

  // The copied video stream of a video-only input, prepared for muxing
  // without running the task.
  TOutputStream* PrepareCopiedVideo(const std::string& format, bool writeHeader) {
    // EXPECT rather than ASSERT, because the helper returns a value; a failed open leaves no
    // output streams, and then it returns nullptr.
    EXPECT_EQ(OpenIn("", MakeVideoOnly()), 0) << Task->LastErrorText;
    EXPECT_EQ(OpenOut("-c copy -f " + format, Path("out." + format)), 0) << Task->LastErrorText;
    if (Task->OutputStreams.empty()) return nullptr;
    TOutputStream* ost = Task->OutputStreams[0].get();
    std::string error;
    // These are the steps the task would run itself, called here one by one so that single packets
    // can be fed in afterwards.
    EXPECT_EQ(Task->InitOutputStreamStreamcopy(ost, error), 0) << error;
    EXPECT_EQ(Task->InitOutputBsfs(ost), 0);
    // Without a header, WritePacket only queues packets. With it written and HeaderWritten set,
    // they go straight to the muxer. A mux time base equal to the stream's lets the checked
    // timestamps be the same numbers the test writes.
    if (writeHeader) {
      TOutputFile& of = *Task->OutputFiles[0];
      EXPECT_GE(ff::avformat_write_header(of.Ctx, nullptr), 0);
      of.HeaderWritten = 1;
      ost->MuxTimebase = ost->St->time_base;
    }
    return ost;
  }

  // Hands one made-up key packet to the muxing side.
  void Write(TOutputStream* ost, int64_t pts, int64_t dts) {
    // 64 zero bytes per packet; two such packets give the 128 bytes the DTS test expects in
    // DataSize.
    engine::TPacketPtr packet(ff::av_packet_alloc());
    ASSERT_EQ(ff::av_new_packet(packet.get(), 64), 0);
    std::memset(packet->data, 0, 64);
    packet->flags |= AV_PKT_FLAG_KEY;
    packet->pts = pts;
    packet->dts = dts;
    Task->WritePacket(*Task->OutputFiles[0], packet.get(), ost, false);
  }
};

}  // namespace

TEST_F(Muxing, CopyKeepsEveryPacketAndItsTimestamps) {
  const std::string clip = MakeClip();
  ASSERT_NO_FATAL_FAILURE(Prepare(clip, "", "-c copy", Path("copy.mkv")));
  Task->RunTranscode();
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_TRUE(Task->Finished);

  // Both streams must match the source packet for packet.
  for (const char* stream : {"v:0", "a:0"}) {
    const std::vector<std::string> source = Packets(clip, stream);
    const std::vector<std::string> copy = Packets(Path("copy.mkv"), stream);
    ASSERT_FALSE(source.empty()) << stream;
    EXPECT_EQ(copy, source) << stream;
  }
}

TEST_F(Muxing, CopyAfterAnInputStartBeginsAtAKeyFrameNearZero) {
  const std::string clip = MakeClip();
  // -ss before the input seeks in the input, which lands on a key frame at or before 1 s.
  ASSERT_NO_FATAL_FAILURE(Prepare(clip, "-ss 1", "-c copy", Path("cut.mkv")));
  Task->RunTranscode();
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;

  const std::vector<std::string> video = Packets(Path("cut.mkv"), "v:0");
  ASSERT_FALSE(video.empty());
  // About two of the three seconds remain: the seek lands on the key frame
  // before the start (key frames come every 0.2 s) and, by default, the
  // packets before the start are kept.
  EXPECT_GE(video.size(), 50u);
  EXPECT_LE(video.size(), 56u);
  // The copy starts with a key frame, and the start time becomes 0.
  EXPECT_NE(video.front().find('K'), std::string::npos) << video.front();
  const long long firstPts = std::atoll(video.front().c_str());
  // The first kept key frame may lie slightly before the new zero, by at most 240 in the output's
  // time base.
  EXPECT_GE(firstPts, -240) << video.front();
  EXPECT_LE(firstPts, 0) << video.front();
}

TEST_F(Muxing, CopyPriorStartZeroDropsPacketsBeforeTheOutputStart) {
  const std::string clip = MakeClip();
  // With -ss as an output option and -copypriorss 0, packets before 1 s are dropped. Frame 25 is a
  // key frame because 25 is a multiple of 5, so 75 - 25 = 50 packets remain.
  ASSERT_NO_FATAL_FAILURE(Prepare(clip, "", "-c copy -an -ss 1 -copypriorss 0", Path("prior.mkv")));
  Task->RunTranscode();
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
  const std::vector<std::string> source = Packets(clip, "v:0");
  const std::vector<std::string> video = Packets(Path("prior.mkv"), "v:0");
  // The key frame 1 s after the first packet is the first one kept, and the
  // output starts 1 s earlier than the input.
  ASSERT_EQ(source.size(), 75u);
  ASSERT_EQ(video.size(), 50u);
  // The kept packets are moved back by 1 s, so the first one takes the source's first pts.
  EXPECT_EQ(std::atoll(video.front().c_str()), std::atoll(source.front().c_str())) << video.front();
  EXPECT_NE(video.front().find('K'), std::string::npos) << video.front();
}

TEST_F(Muxing, FrameLimitCountsCopiedPackets) {
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeClip(), "", "-c copy -an -frames:v 10", Path("ten.mkv")));
  Task->RunTranscode();
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_EQ(Packets(Path("ten.mkv"), "v:0").size(), 10u);
}

// Each setting needs decoded frames, which stream copy does not produce, so the start must fail
// with the matching text both in ErrorMessage and in the log.
TEST_F(Muxing, CopyIsRefusedWhereDecodedPicturesOrSoundAreNeeded) {
  struct TCase {
    const char* Options;
    std::function<void(TCustomFFmpeg&)> Enable;
    const char* Text;
  };
  const TCase cases[] = {
      {"-c copy", [](TCustomFFmpeg& t) { t.VideoInputHook = [](auto...) {}; },
       "-vcodec/-c:video copy and VideoHook are incompatible (frames are not decoded)"},
      {"-c copy", [](TCustomFFmpeg& t) { t.VideoOutputHook = [](auto...) {}; },
       "-vcodec/-c:video copy and VideoHook are incompatible (frames are not decoded)"},
      {"-c copy", [](TCustomFFmpeg& t) { t.FrameOutputHook = [](auto...) {}; },
       "-vcodec/-c:video copy and FrameHook are incompatible (frames are not decoded)"},
      {"-c copy", [](TCustomFFmpeg& t) { t.SetPreviewFlags(TCustomFFmpeg::PreviewWindowFlag); },
       "-vcodec/-c:video copy and Preview are incompatible (frames are not decoded)"},
      {"-vn -c:a copy", [](TCustomFFmpeg& t) { t.AudioInputHookReceiver = [](auto...) {}; },
       "-acodec/-c:audio copy and AudioHook are incompatible (frames are not decoded)"},
      {"-vn -c:a copy", [](TCustomFFmpeg& t) { t.AudioVolume = 512; },
       "-acodec/-c:audio copy and -vol are incompatible (frames are not decoded)"},
  };
  const std::string clip = MakeClip();
  int index = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // A fresh task for each case, so that a hook from an earlier case does not remain set.
    NewTask();
    c.Enable(*Task);
    ASSERT_NO_FATAL_FAILURE(Prepare(clip, "", c.Options, Path("refused" + std::to_string(index++) + ".mkv")));
    Task->RunTranscode();
    EXPECT_TRUE(Task->Failed);
    EXPECT_FALSE(Task->Finished);
    EXPECT_NE(Task->ErrorMessage.find(c.Text), std::string::npos) << Task->ErrorMessage;
    EXPECT_TRUE(Log.Logged(c.Text));
  }
}

// dump_extra only adds extradata to key frames, so the packet count must stay the same if each
// packet passes through the filter.
TEST_F(Muxing, BitstreamFiltersSeeEveryCopiedPacket) {
  const std::string clip = MakeVideoOnly();
  ASSERT_NO_FATAL_FAILURE(Prepare(clip, "", "-c copy -bsf:v dump_extra=freq=keyframe", Path("filtered.mkv")));
  Task->RunTranscode();
  EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_EQ(Packets(Path("filtered.mkv"), "v:0").size(), Packets(clip, "v:0").size());
}

// h264_mp4toannexb accepts only H.264, and this clip is MPEG-4, so the filter fails to initialize
// and the run never starts.
TEST_F(Muxing, BitstreamFilterThatRefusesTheCodecFailsTheStart) {
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeVideoOnly(), "", "-c copy -bsf:v h264_mp4toannexb", Path("refused.mkv")));
  Task->RunTranscode();
  EXPECT_TRUE(Task->Failed);
  EXPECT_EQ(Task->ErrorMessage, "Error initializing bitstream filter: h264_mp4toannexb");
}

TEST_F(Muxing, FullDeviceEndsTheRunWithTheMuxerErrorAndNoCrash) {
  // Every write to /dev/full fails with "No space left on device".
  ASSERT_NO_FATAL_FAILURE(Prepare(MakeClip(), "", "-c copy -f matroska", "/dev/full"));
  Task->RunTranscode();
  EXPECT_FALSE(Task->Finished);
  EXPECT_TRUE(Log.Logged("av_interleaved_write_frame(): No space left on device. Please check error log "
                         "message(reported by FFLogger) to find out more detail information."));
  // The trailer cannot be written either.
  EXPECT_TRUE(Task->Failed);
  // The reason names the file and the system's error, not a generic text.
  EXPECT_EQ(Task->ErrorMessage.rfind("Error writing trailer of", 0), 0u) << Task->ErrorMessage;
  // The run must not have removed or replaced the device while handling the failed output.
  EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

TEST_F(Muxing, QueueHoldsPacketsUntilTheHeaderAndStopsAtItsLimit) {
  TOutputStream* ost = PrepareCopiedVideo("matroska", false);
  ASSERT_NE(ost, nullptr);
  // Before the header, packets wait in MuxingQueue; FrameNumber counts them, but none is written
  // yet.
  ost->MaxMuxingQueueSize = 20;
  for (int i = 0; i < 20; ++i) Write(ost, i, i);
  EXPECT_EQ(ost->MuxingQueue.size(), 20u);
  EXPECT_EQ(ost->FrameNumber, 20);
  EXPECT_EQ(ost->PacketsWritten, 0u);
  try {
    // The 21st packet goes beyond the limit of 20 and throws, naming the file and stream as "0:0".
    Write(ost, 20, 20);
    FAIL() << "no exception";
  } catch (const engine::FFmpegException& e) {
    EXPECT_STREQ(e.what(), "Too many packets buffered for output stream 0:0.");
  }
}

TEST_F(Muxing, QueueGrowsToTheDefaultLimitOf128) {
  TOutputStream* ost = PrepareCopiedVideo("matroska", false);
  ASSERT_NE(ost, nullptr);
  // Without a limit set, 128 packets fit, and the 129th throws.
  for (int i = 0; i < 128; ++i) Write(ost, i, i);
  EXPECT_EQ(ost->MuxingQueue.size(), 128u);
  EXPECT_THROW(Write(ost, 128, 128), engine::FFmpegException);
}

TEST_F(Muxing, FrameLimitDropsPacketsBeforeTheQueue) {
  TOutputStream* ost = PrepareCopiedVideo("matroska", false);
  ASSERT_NE(ost, nullptr);
  // Packets over MaxFrames are dropped before they reach the queue, so both the queue and
  // FrameNumber stop at 5, not 8.
  ost->MaxFrames = 5;
  for (int i = 0; i < 8; ++i) Write(ost, i, i);
  EXPECT_EQ(ost->MuxingQueue.size(), 5u);
  EXPECT_EQ(ost->FrameNumber, 5);
}

TEST_F(Muxing, DtsNotAboveThePreviousIsRaised) {
  TOutputStream* ost = PrepareCopiedVideo("matroska", true);
  ASSERT_NE(ost, nullptr);
  // A format with AVFMT_TS_NONSTRICT accepts equal DTS values, so it is raised only to 100;
  // otherwise it is raised to 101.
  const bool nonStrict = Task->OutputFiles[0]->Ctx->oformat->flags & AVFMT_TS_NONSTRICT;
  Write(ost, 100, 100);
  EXPECT_EQ(ost->LastMuxDts, 100);
  EXPECT_EQ(ost->PacketsWritten, 1u);
  // A DTS of 90 after 100 is not sent on unchanged: it is raised and a warning is logged, but the
  // packet is still written.
  Write(ost, 90, 90);
  const int64_t raised = nonStrict ? 100 : 101;
  EXPECT_EQ(ost->LastMuxDts, raised);
  EXPECT_TRUE(Log.Logged("Non-monotonous DTS in output stream 0:0; previous: 100, current: 90; "));
  EXPECT_TRUE(Log.Logged("changing to " + std::to_string(raised) +
                         ". This may result in incorrect timestamps in the output file."));
  EXPECT_EQ(ost->PacketsWritten, 2u);
  EXPECT_EQ(ost->DataSize, 128u);
}

TEST_F(Muxing, DtsAbovePtsIsReplacedByTheMedian) {
  TOutputStream* ost = PrepareCopiedVideo("matroska", true);
  ASSERT_NE(ost, nullptr);
  Write(ost, 100, 100);
  // Median of 120, 150 and 101.
  Write(ost, 120, 150);
  EXPECT_EQ(ost->LastMuxDts, 120);
  EXPECT_TRUE(Log.Logged("Invalid DTS: 150 PTS: 120 in output stream 0:0, replacing by guess"));
}

TEST_F(Muxing, NonMonotonousDtsEndsTheRunWithExitOnError) {
  TOutputStream* ost = PrepareCopiedVideo("matroska", true);
  ASSERT_NE(ost, nullptr);
  // With ExitOnError, the same DTS fault ends the run with an exception instead of being repaired.
  Task->ExitOnError = 1;
  Write(ost, 100, 100);
  try {
    Write(ost, 50, 50);
    FAIL() << "no exception";
  } catch (const engine::FFmpegException& e) {
    EXPECT_STREQ(e.what(), "Non-monotonous DTS in output stream 0:0; previous: 100, current: 50");
  }
  EXPECT_TRUE(Log.Logged("aborting."));
}

TEST_F(Muxing, QualityStatisticsOfVideoPacketsAreKept) {
  TOutputStream* ost = PrepareCopiedVideo("matroska", true);
  ASSERT_NE(ost, nullptr);
  engine::TPacketPtr packet(ff::av_packet_alloc());
  ASSERT_EQ(ff::av_new_packet(packet.get(), 16), 0);
  std::memset(packet->data, 0, 16);
  packet->flags |= AV_PKT_FLAG_KEY;
  packet->pts = packet->dts = 0;
  // The quality side data: a 32-bit little-endian quality, then a picture type byte, an error
  // count byte and two spare bytes, then 64-bit error values from offset 8. The value 236 fits in
  // the lowest byte.
  uint8_t* stats = ff::av_packet_new_side_data(packet.get(), AV_PKT_DATA_QUALITY_STATS, 4 + 4 + 3 * 8);
  ASSERT_NE(stats, nullptr);
  std::memset(stats, 0, 4 + 4 + 3 * 8);
  stats[0] = 236;  // quality 2 * 118
  stats[4] = AV_PICTURE_TYPE_I;
  stats[5] = 3;  // three error values
  stats[8] = 7;
  stats[16] = 8;
  stats[24] = 9;
  Task->WritePacket(*Task->OutputFiles[0], packet.get(), ost, false);
  EXPECT_EQ(ost->Quality, 236);
  EXPECT_EQ(ost->PictType, AV_PICTURE_TYPE_I);
  EXPECT_EQ(ost->Error[0], 7);
  EXPECT_EQ(ost->Error[1], 8);
  EXPECT_EQ(ost->Error[2], 9);
  // Only three error values are given, so the fourth stays at -1.
  EXPECT_EQ(ost->Error[3], -1);

  // A packet without statistics resets them.
  Write(ost, 40, 40);
  EXPECT_EQ(ost->Quality, -1);
  EXPECT_EQ(ost->PictType, AV_PICTURE_TYPE_NONE);
  EXPECT_EQ(ost->Error[0], -1);
}
