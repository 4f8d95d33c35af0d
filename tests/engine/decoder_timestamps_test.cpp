// Every picture the decoder gives, decoding a file from the start to its
// end, carries the presentation time the reference prober reports for that
// picture (measured from the stream's start), and the key-frame mark.
#include <string>

#include "decoder_fixture.h"

using namespace engine;

namespace {

class DecoderTimestamps : public TDecoderFixture {
protected:
  void CheckAgainstProbe(const std::string& path) {
    SCOPED_TRACE(path);
    const std::vector<TProbeFrame> expected = ProbeFrames(path);
    ASSERT_FALSE(expected.empty());
    auto stream = Probe(path, "stream=start_time", "-select_streams v:0");
    const int64_t start = stream["start_time"] == "N/A" ? 0 : Micro(stream["start_time"]);

    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(path)) << decoder.LastErrorText();
    size_t count = 0;
    int64_t previous = DecoderNoTime;
    while (decoder.Decode()) {
      ASSERT_LT(count, expected.size());
      if (std::isnan(expected[count].Time)) {
        EXPECT_EQ(decoder.FramePTS(), DecoderNoTime) << "picture " << count;
      } else {
        const int64_t want = std::llround(expected[count].Time * 1000000.0) - start;
        EXPECT_NEAR(decoder.FramePTS(), want, 1) << "picture " << count;
      }
      EXPECT_EQ(decoder.KeyFrame(), expected[count].Key) << "picture " << count;
      EXPECT_EQ(decoder.PreviousPTS(), previous) << "picture " << count;
      EXPECT_TRUE(decoder.PictureReady());
      previous = decoder.FramePTS();
      ++count;
    }
    EXPECT_EQ(count, expected.size());
    EXPECT_TRUE(decoder.EndOfStream()) << decoder.LastErrorText();
  }
};

}  // namespace

TEST_F(DecoderTimestamps, H264WithBFrames) { CheckAgainstProbe(H264()); }
TEST_F(DecoderTimestamps, Mpeg4InAvi) { CheckAgainstProbe(Mpeg4()); }
TEST_F(DecoderTimestamps, Mp3CoverPicture) { CheckAgainstProbe(Mp3WithCover()); }
TEST_F(DecoderTimestamps, StartTimeOffset) { CheckAgainstProbe(Offset()); }
TEST_F(DecoderTimestamps, TransportStream) { CheckAgainstProbe(Transport()); }
TEST_F(DecoderTimestamps, VariableFrameRate) { CheckAgainstProbe(Vfr()); }
TEST_F(DecoderTimestamps, TransportStreamMpeg2) { CheckAgainstProbe(TransportMpeg2()); }
TEST_F(DecoderTimestamps, TransportStreamH264) { CheckAgainstProbe(TransportH264()); }
TEST_F(DecoderTimestamps, AsfWmv2) { CheckAgainstProbe(Asf()); }
TEST_F(DecoderTimestamps, ProgramStream) { CheckAgainstProbe(ProgramStream()); }
TEST_F(DecoderTimestamps, TransportStreamEnteredMidGroup) { CheckAgainstProbe(CutTransport()); }

TEST_F(DecoderTimestamps, StillPicture) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Still()));
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
  EXPECT_TRUE(decoder.KeyFrame());
  EXPECT_EQ(decoder.PictureWidth(), 96);
  EXPECT_EQ(decoder.PictureHeight(), 64);
  EXPECT_FALSE(decoder.Decode());
  EXPECT_TRUE(decoder.EndOfStream());
}

TEST_F(DecoderTimestamps, StartOffsetIsMeasuredFromTheStreamStart) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Offset()));
  EXPECT_EQ(decoder.GetFileInfo().StartTime, 3000000);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
  EXPECT_EQ(decoder.PreviousPTS(), DecoderNoTime);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 40000);
  EXPECT_EQ(decoder.PreviousPTS(), 0);
  // Positions are measured the same way.
  ASSERT_TRUE(decoder.Seek(sfBackward, 2000000));
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 2000000);
}

// Asked to, the decoder counts from the file's start: a video that starts
// after the audio shows its pictures at their times in the file (the
// prober's times less the container's start), and seeks take such times; a
// time before the video's start gives its first picture. Frame numbers
// still count the stream's pictures.
TEST_F(DecoderTimestamps, TimesFromTheFileStartForAVideoThatStartsLate) {
  for (const int late : {1, 10}) {
    const std::string path = LateVideo(late);
    SCOPED_TRACE(path);
    const std::vector<TProbeFrame> expected = ProbeFrames(path);
    ASSERT_GT(expected.size(), 50u);
    auto format = Probe(path, "format=start_time");
    const int64_t fileStart = Micro(format["start_time"]);
    TFFDecoder decoder;
    decoder.SetTimesFromFileStart(true);
    ASSERT_TRUE(decoder.OpenFile(path)) << decoder.LastErrorText();
    std::vector<int64_t> times;
    while (decoder.Decode()) times.push_back(decoder.FramePTS());
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i)
      EXPECT_NEAR(times[i], std::llround(expected[i].Time * 1000000.0) - fileStart, 1) << "picture " << i;
    EXPECT_GE(times[0], late * int64_t(1000000));

    // Accurate seeks (key frame before, then forward) to pictures by their
    // file times, from anywhere.
    for (const size_t i : {size_t(60), size_t(3), size_t(37), size_t(0), times.size() - 1}) {
      ASSERT_TRUE(decoder.Seek(sfBackward, times[i])) << decoder.LastErrorText();
      ASSERT_TRUE(decoder.Decode());
      EXPECT_LE(decoder.FramePTS(), times[i]);
      while (decoder.FramePTS() < times[i]) ASSERT_TRUE(decoder.Decode());
      EXPECT_EQ(decoder.FramePTS(), times[i]) << "picture " << i;
      if (i > 0) {
        ASSERT_TRUE(decoder.DecodePreviousFrame()) << decoder.LastErrorText();
        EXPECT_EQ(decoder.FramePTS(), times[i - 1]);
        EXPECT_EQ(decoder.PreviousPTS(), i > 1 ? times[i - 2] : DecoderNoTime);
      }
    }
    for (const TSeekFlags flags : {TSeekFlags(0), TSeekFlags(sfBackward)}) {
      ASSERT_TRUE(decoder.Seek(flags, 0)) << decoder.LastErrorText();
      ASSERT_TRUE(decoder.Decode());
      EXPECT_EQ(decoder.FramePTS(), times[0]);
    }
    ASSERT_TRUE(decoder.Seek(sfFrame | sfBackward, 50));
    ASSERT_TRUE(decoder.Decode());
    while (decoder.FramePTS() < times[50]) ASSERT_TRUE(decoder.Decode());
    EXPECT_EQ(decoder.FramePTS(), times[50]);
    ASSERT_TRUE(decoder.DecodeNextKeyFrame());
    EXPECT_TRUE(decoder.KeyFrame());
    EXPECT_GT(decoder.FramePTS(), times[50]);

    // The same file on the stream's own time line (from its start when the
    // library found it, else from the stamps' zero).
    TFFDecoder streamTimes;
    ASSERT_TRUE(streamTimes.OpenFile(path));
    ASSERT_TRUE(streamTimes.Decode());
    const int64_t first = streamTimes.FramePTS();
    EXPECT_LE(first, times[0]);
    const int64_t target = first + times[60] - times[0];
    ASSERT_TRUE(streamTimes.Seek(sfBackward, target));
    ASSERT_TRUE(streamTimes.Decode());
    while (streamTimes.FramePTS() < target) ASSERT_TRUE(streamTimes.Decode());
    EXPECT_EQ(streamTimes.FramePTS(), target);
  }
}

TEST_F(DecoderTimestamps, PacketDetailsOfThePicture) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  EXPECT_EQ(decoder.PacketStreamIndex(), -1);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.PacketStreamIndex(), 0);
  EXPECT_EQ(decoder.PacketPTS(), 0);
  // The decode stamp of the packet that completed the picture: the codec
  // holds the first picture back for two pictures (B-frames).
  EXPECT_EQ(decoder.PacketDTS(), 0);
  EXPECT_GT(decoder.PacketPos(), 0);
  EXPECT_EQ(decoder.PictType(), AV_PICTURE_TYPE_I);
  EXPECT_EQ(decoder.PicturePixelFormat(), AV_PIX_FMT_YUV420P);
  EXPECT_FALSE(decoder.Interlaced());
}
