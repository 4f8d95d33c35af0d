// The decoder's edge cases: still pictures, the end of a stream, the seek
// position rules, stream choice and its failures, frame rates, and copying
// pictures into bitmaps.
#include <cstring>

#include "decoder_fixture.h"

using namespace engine;

using DecoderEdgeCases = TDecoderFixture;

TEST_F(DecoderEdgeCases, StillPictureIsNotSeekedAndDecodesAgain) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Still(), "image2"));
  EXPECT_FALSE(decoder.Seek(0, 0));
  EXPECT_EQ(decoder.LastErrorText(), "\"image2\" format cannot to be seeked.");
  EXPECT_TRUE(Logged("\"image2\" format cannot to be seeked."));
  ASSERT_TRUE(decoder.Decode());
  const TShownPicture first = Shown(decoder);
  // The one picture stays; nothing more is read.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(decoder.Decode());
    EXPECT_EQ(Shown(decoder), first);
    EXPECT_FALSE(decoder.EndOfStream());
  }
  EXPECT_FALSE(decoder.Seek(sfBackward, 0));
  EXPECT_TRUE(decoder.PictureReady());
  EXPECT_FALSE(decoder.DecodeNextKeyFrame());
  EXPECT_FALSE(decoder.SeekPreviousKeyFrame());
  EXPECT_EQ(decoder.LastErrorText().rfind("Could not seek to the previous key-frame. ", 0), 0u);
  EXPECT_FALSE(decoder.DecodePreviousFrame());
  EXPECT_TRUE(decoder.Decode());
  EXPECT_EQ(Shown(decoder), first);
}

TEST_F(DecoderEdgeCases, EndOfStreamGivesDelayedPicturesThenFailsUntilASeek) {
  const std::vector<TProbeFrame> expected = ProbeFrames(H264());
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  size_t count = 0;
  size_t whileDraining = 0;
  while (decoder.Decode()) {
    ++count;
    if (decoder.Draining()) ++whileDraining;
  }
  EXPECT_EQ(count, expected.size());
  // The codec held pictures back for its B-frames: they come after the input.
  EXPECT_GE(whileDraining, 1u);
  EXPECT_TRUE(decoder.EndOfStream());
  EXPECT_TRUE(decoder.Draining());
  EXPECT_EQ(decoder.LastErrorText(), "TFFDecoder.Decode() for video: stream eof reached.");
  EXPECT_TRUE(Logged("TFFDecoder.Decode() for video: stream eof reached."));
  // The last picture stays.
  EXPECT_TRUE(decoder.PictureReady());
  EXPECT_EQ(decoder.FramePTS(), 5960000);
  EXPECT_FALSE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 5960000);

  ASSERT_TRUE(decoder.Seek(0, 0));
  EXPECT_FALSE(decoder.EndOfStream());
  EXPECT_FALSE(decoder.Draining());
  EXPECT_EQ(decoder.FramePTS(), DecoderNoTime);
  EXPECT_EQ(decoder.PreviousPTS(), 5960000);
  EXPECT_FALSE(decoder.PictureReady());
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
  EXPECT_EQ(decoder.PreviousPTS(), 5960000);
}

TEST_F(DecoderEdgeCases, SeekToZeroAsksForHalfAPictureEarlier) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  // No stream chosen yet: container time, unchanged.
  ASSERT_TRUE(decoder.Seek(0, 0));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 0);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FrameDuration(), 40000);
  // -20000 µs in the stream's time base of 1/12800.
  ASSERT_TRUE(decoder.Seek(0, 0));
  EXPECT_EQ(decoder.LastSeekTimestamp(), -256);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
  ASSERT_TRUE(decoder.Seek(sfBackward, 0));
  EXPECT_EQ(decoder.LastSeekTimestamp(), -256);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
  // Other positions are only converted, and the stream's start time added.
  ASSERT_TRUE(decoder.Seek(sfBackward, 1000000));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 12800);
  // This container cannot be entered at a byte position.
  EXPECT_FALSE(decoder.Seek(sfByte, 4096));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 4096);
  EXPECT_EQ(decoder.LastErrorText(), "TFFDecoder.Seek(): could not seek to position 4096 bytes");
  EXPECT_TRUE(Logged("TFFDecoder.Seek(): could not seek to position 4096 bytes"));
}

TEST_F(DecoderEdgeCases, SeekToABytePosition) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Transport()));
  ASSERT_TRUE(decoder.Decode());
  ASSERT_TRUE(decoder.Decode());
  ASSERT_TRUE(decoder.Seek(sfByte, 0));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 0);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
}

TEST_F(DecoderEdgeCases, SeekPositionsCountFromTheStreamStart) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Offset()));
  // The container's start time (3 s, in µs) is added without a stream.
  ASSERT_TRUE(decoder.Seek(sfBackward, 1000000));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 4000000);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 1000000);
  // With the stream chosen: its time base (1/1000) and start.
  ASSERT_TRUE(decoder.Seek(sfBackward, 2000000));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 5000);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 2000000);
  ASSERT_TRUE(decoder.Seek(0, 0));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 2980);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
}

TEST_F(DecoderEdgeCases, FrameFlagSeeksToAPictureNumber) {
  TFFDecoder decoder;
  // 25 fps, key frames at pictures 0, 50 and 100; nothing decoded yet, so
  // the container's time (µs) and the video stream's rate are used.
  ASSERT_TRUE(decoder.OpenFile(H264()));
  ASSERT_TRUE(decoder.Seek(sfFrame | sfBackward, 100));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 4000000);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 4000000);
  // With the stream chosen: its time base (1/12800); the key frame before
  // picture 75 is picture 50.
  ASSERT_TRUE(decoder.Seek(sfFrame | sfBackward, 75));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 38400);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 2000000);
  EXPECT_TRUE(decoder.KeyFrame());
  // Picture 0 keeps the half-picture rule of time 0.
  ASSERT_TRUE(decoder.Seek(sfFrame, 0));
  EXPECT_EQ(decoder.LastSeekTimestamp(), -256);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
  // Frame numbers beyond any time stay in range (the sanitizer build checks).
  decoder.Seek(sfFrame, INT64_MAX);
  decoder.Seek(sfFrame | sfBackward, INT64_MIN);

  // Without pictures there is no frame rate to count with.
  TFFDecoder audio;
  ASSERT_TRUE(audio.OpenFile(Wave()));
  EXPECT_FALSE(audio.Seek(sfFrame, 10));
  EXPECT_EQ(audio.LastErrorText(), "TFFDecoder.Seek(): could not seek to frame 10, the frame rate is not known");
}

TEST_F(DecoderEdgeCases, PreviousKeyFrameFromTheFirstKeyFrameFails) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  ASSERT_TRUE(decoder.Decode());
  ASSERT_TRUE(decoder.KeyFrame());
  const TShownPicture first = Shown(decoder);
  EXPECT_FALSE(decoder.SeekPreviousKeyFrame());
  EXPECT_EQ(decoder.LastErrorText().rfind("Could not seek to the previous key-frame. ", 0), 0u)
      << decoder.LastErrorText();
  EXPECT_TRUE(Logged("Could not seek to the previous key-frame. "));
  // Still on the first picture, going on from it.
  EXPECT_EQ(Shown(decoder), first);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 40000);

  // From the second picture the first key frame is the one before.
  ASSERT_TRUE(decoder.SeekPreviousKeyFrame());
  EXPECT_EQ(Shown(decoder), first);
  EXPECT_FALSE(decoder.DecodePreviousFrame());
  EXPECT_EQ(decoder.LastErrorText().rfind("Could not seek to the previous key-frame. ", 0), 0u);
}

TEST_F(DecoderEdgeCases, UnknownFrameRateMeansFortyMilliseconds) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  // A container that knows no rate at all.
  AVStream* st = decoder.FormatContext()->streams[0];
  st->avg_frame_rate = AVRational{0, 0};
  st->r_frame_rate = AVRational{0, 0};
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FrameRate().num, 0);
  EXPECT_EQ(decoder.FrameRate().den, 0);
  EXPECT_EQ(decoder.FrameDuration(), 40000);
  // Without a rate the position 0 stays 0.
  ASSERT_TRUE(decoder.Seek(0, 0));
  EXPECT_EQ(decoder.LastSeekTimestamp(), 0);
  // Stepping still works on the 40 ms guess.
  ASSERT_TRUE(decoder.Decode());
  ASSERT_TRUE(decoder.DecodeNextKeyFrame());
  EXPECT_EQ(decoder.FramePTS(), 2000000);
  ASSERT_TRUE(decoder.DecodePreviousFrame());
  EXPECT_EQ(decoder.FramePTS(), 1960000);
}

TEST_F(DecoderEdgeCases, FrameRateFallsBackToTheBaseRate) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  decoder.FormatContext()->streams[0]->avg_frame_rate = AVRational{0, 1};
  decoder.FormatContext()->streams[0]->r_frame_rate = AVRational{50, 1};
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FrameRate().num, 50);
  EXPECT_EQ(decoder.FrameDuration(), 20000);
  // The codec counts 50 ticks a second, two per picture: a whole multiple
  // of the base rate, nothing to report.
  EXPECT_FALSE(Logged("codec frame rate differs"));

  ASSERT_TRUE(decoder.OpenFile(H264()));
  decoder.FormatContext()->streams[0]->avg_frame_rate = AVRational{0, 0};
  decoder.FormatContext()->streams[0]->r_frame_rate = AVRational{30000, 1001};
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FrameRate().num, 30000);
  EXPECT_EQ(decoder.FrameDuration(), 33366);
  EXPECT_TRUE(Logged("Seems stream 0 codec frame rate differs from container frame rate: 50.00 (50/1) -> 29.97 "
                     "(30000/1001)"));
}

TEST_F(DecoderEdgeCases, StreamChoice) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  EXPECT_FALSE(decoder.Decode(1));
  EXPECT_EQ(decoder.LastErrorText(), "stream #1 is not video stream.");
  EXPECT_FALSE(decoder.Decode(5));
  EXPECT_EQ(decoder.LastErrorText(), "stream index #5 is invalid.");
  EXPECT_FALSE(decoder.DecodePreviousFrame(1));
  EXPECT_FALSE(decoder.SeekPreviousKeyFrame(1));
  EXPECT_FALSE(decoder.DecodeNextKeyFrame(1));
  EXPECT_EQ(decoder.CurrentStream(), -1);
  ASSERT_TRUE(decoder.Decode(0));
  EXPECT_EQ(decoder.CurrentStream(), 0);
  ASSERT_TRUE(decoder.Decode(-1));
  EXPECT_EQ(decoder.FramePTS(), 40000);

  ASSERT_TRUE(decoder.OpenFile(Wave()));
  EXPECT_FALSE(decoder.Decode());
  EXPECT_EQ(decoder.LastErrorText(), "no video stream.");
  EXPECT_FALSE(decoder.PictureReady());
}

TEST_F(DecoderEdgeCases, CoverPictureOfAnMp3) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Mp3WithCover()));
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.CurrentStream(), 1);
  EXPECT_EQ(decoder.PictureWidth(), 64);
  EXPECT_EQ(decoder.PictureHeight(), 48);
  TBitmap bitmap;
  EXPECT_TRUE(decoder.CopyToBitmap(bitmap));
  EXPECT_EQ(bitmap.Width(), 64);
  EXPECT_FALSE(decoder.Decode());
  EXPECT_TRUE(decoder.EndOfStream());
  // A seek brings the picture back.
  ASSERT_TRUE(decoder.Seek(0, 0));
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.PictureWidth(), 64);
}

TEST_F(DecoderEdgeCases, CodecProblems) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  decoder.FormatContext()->streams[0]->codecpar->width = 0;
  EXPECT_FALSE(decoder.Decode());
  EXPECT_EQ(decoder.LastErrorText(), "frame size of codec is invalid.");

  ASSERT_TRUE(decoder.OpenFile(H264()));
  decoder.FormatContext()->streams[0]->codecpar->codec_id = AV_CODEC_ID_NONE;
  EXPECT_FALSE(decoder.Decode());
  EXPECT_EQ(decoder.LastErrorText(), "Unsupported codec (id=0) for input file stream #0");
  EXPECT_FALSE(decoder.PictureReady());
}

TEST_F(DecoderEdgeCases, CopyToBitmapBeforeDecodingLeavesTheBitmap) {
  TFFDecoder decoder;
  TBitmap bitmap(3, 2, pf24bit);
  std::memset(bitmap.Bits(), 0x5A, bitmap.SizeInBytes());
  EXPECT_FALSE(decoder.CopyToBitmap(bitmap));
  EXPECT_EQ(decoder.LastErrorText(), "picture not ready, please decode first");
  ASSERT_TRUE(decoder.OpenFile(H264()));
  EXPECT_FALSE(decoder.CopyToBitmap(bitmap));
  EXPECT_TRUE(Logged("picture not ready, please decode first"));
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
  for (size_t i = 0; i < bitmap.SizeInBytes(); ++i) ASSERT_EQ(bitmap.Bits()[i], 0x5A);
  // Nor after a seek, which forgets the picture.
  ASSERT_TRUE(decoder.Decode());
  ASSERT_TRUE(decoder.Seek(0, 0));
  EXPECT_FALSE(decoder.CopyToBitmap(bitmap));
  EXPECT_EQ(bitmap.Width(), 3);
}

TEST_F(DecoderEdgeCases, CopyToBitmapMatchesTheReferenceConversion) {
  const std::string path = Mpeg4();
  const std::string raw = ScratchFile("picture.bgra");
  const std::string command = "ffmpeg -nostdin -v error -y -i " + Quoted(path) +
                              " -frames:v 1 -sws_flags bicubic -pix_fmt bgra -f rawvideo " + Quoted(raw);
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<uint8_t> expected(std::filesystem::file_size(raw));
  FILE* file = std::fopen(raw.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fread(expected.data(), 1, expected.size(), file), expected.size());
  std::fclose(file);

  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(path));
  ASSERT_TRUE(decoder.Decode());
  TBitmap bitmap(1, 1, pf8bit);
  ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
  EXPECT_EQ(bitmap.Width(), 176);
  EXPECT_EQ(bitmap.Height(), 144);
  EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
  ASSERT_EQ(expected.size(), 176u * 144u * 4u);
  int worst = 0;
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 176 * 4; ++x)
      worst = std::max(worst, std::abs(bitmap.ScanLine(y)[x] - expected[y * 176 * 4 + x]));
  EXPECT_LE(worst, 2);
}
