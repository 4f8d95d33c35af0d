// The optional filter chain the decoded pictures pass through.
#include "decoder_fixture.h"

using namespace engine;

using DecoderFilter = TDecoderFixture;

// Decodes the same file once plain and once through a scale chain; each filtered picture must keep
// the plain run's time and count while its size changes.
TEST_F(DecoderFilter, ScaledPicturesKeepTheirTimes) {
  TFFDecoder plain;
  ASSERT_TRUE(plain.OpenFile(H264()));
  // The unfiltered pictures, in presentation order, are the reference for times and count.
  const std::vector<TShownPicture> reference = ForwardSequence(plain);

  TFFDecoder decoder;
  decoder.SetVideoFilter("scale=80:60");
  EXPECT_EQ(decoder.VideoFilter(), "scale=80:60");
  ASSERT_TRUE(decoder.OpenFile(H264()));
  size_t count = 0;
  while (decoder.Decode()) {
    // Fails before indexing past the reference if the chain gives extra pictures.
    ASSERT_LT(count, reference.size());
    EXPECT_EQ(decoder.FramePTS(), reference[count].PTS);
    EXPECT_EQ(decoder.PictureWidth(), 80);
    EXPECT_EQ(decoder.PictureHeight(), 60);
    // Held to the decoder's own format.
    EXPECT_EQ(decoder.PicturePixelFormat(), AV_PIX_FMT_YUV420P);
    ++count;
  }
  EXPECT_EQ(count, reference.size());
  EXPECT_TRUE(decoder.EndOfStream());
  TBitmap bitmap;
  // After the end the last picture stays, so it still copies at the chain's 80-pixel width.
  ASSERT_TRUE(decoder.CopyToBitmap(bitmap));
  EXPECT_EQ(bitmap.Width(), 80);

  // Stepping back and seeking go through the chain too.
  ASSERT_TRUE(decoder.Seek(sfBackward, 2000000));
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 2000000);
  // At 25 fps one picture back from 2000000 µs is 2000000 - 40000 = 1960000 µs.
  ASSERT_TRUE(decoder.DecodePreviousFrame());
  EXPECT_EQ(decoder.FramePTS(), 1960000);
  EXPECT_EQ(decoder.PictureWidth(), 80);
}

TEST_F(DecoderFilter, ChainTimesAreTheChainOutput) {
  TFFDecoder decoder;
  decoder.SetVideoFilter("setpts=PTS+1/TB");
  ASSERT_TRUE(decoder.OpenFile(H264()));
  ASSERT_TRUE(decoder.Decode());
  // setpts adds one second in the chain's time base, and FramePTS reports the chain output:
  // picture 0 reads 1000000 µs, picture 1 40000 µs later.
  EXPECT_EQ(decoder.FramePTS(), 1000000);
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 1040000);
}

TEST_F(DecoderFilter, ChainThatHoldsPicturesBackIsEmptiedAtTheEnd) {
  TFFDecoder plain;
  ASSERT_TRUE(plain.OpenFile(Mpeg4()));
  // The tmix chain must give this same number of pictures.
  const size_t pictures = ForwardSequence(plain).size();

  TFFDecoder decoder;
  // Each output picture needs the next input picture: the last one comes
  // only when the chain is told the input ended.
  decoder.SetVideoFilter("tmix=frames=2");
  ASSERT_TRUE(decoder.OpenFile(Mpeg4()));
  size_t count = 0;
  while (decoder.Decode()) ++count;
  EXPECT_EQ(count, pictures);
}

TEST_F(DecoderFilter, BrokenChainIsDroppedAndPicturesGoOn) {
  TFFDecoder decoder;
  decoder.SetVideoFilter("nosuchfilter");
  ASSERT_TRUE(decoder.OpenFile(H264()));
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 0);
  EXPECT_EQ(decoder.PictureWidth(), 320);
  // A chain that fails to configure is cleared, its library message stays in the error text and
  // log, and decoding goes on unfiltered at 320 wide.
  EXPECT_EQ(decoder.VideoFilter(), "");
  EXPECT_EQ(decoder.LastErrorText().rfind("Error while configuring the filtergraph: ", 0), 0u)
      << decoder.LastErrorText();
  EXPECT_TRUE(Logged("Error while configuring the filtergraph: "));
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.FramePTS(), 40000);
}

TEST_F(DecoderFilter, NewChainAppliesToPicturesDecodedAfterwards) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  ASSERT_TRUE(decoder.Decode());
  // A chain set between two Decode calls acts on the very next picture; an empty string removes
  // it.
  decoder.SetVideoFilter("scale=32:24");
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.PictureWidth(), 32);
  decoder.SetVideoFilter("");
  ASSERT_TRUE(decoder.Decode());
  EXPECT_EQ(decoder.PictureWidth(), 320);
  // Third picture, 2 × 40000 µs: changing chains skipped or repeated none.
  EXPECT_EQ(decoder.FramePTS(), 80000);
}
