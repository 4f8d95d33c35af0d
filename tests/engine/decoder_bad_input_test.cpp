// Inputs that are not media, or not whole: each gives its error text (or
// decodes what is there), leaves the decoder closed or at a clean end, and
// the decoder opens the next file as if nothing had happened.
#include <fstream>
#include <random>

#include "decoder_fixture.h"

using namespace engine;

namespace {

class DecoderBadInput : public TDecoderFixture {
protected:
  // The decoder is closed and takes the next file.
  void ExpectClosedAndReusable(TFFDecoder& decoder) {
    EXPECT_EQ(decoder.FormatContext(), nullptr);
    EXPECT_EQ(decoder.StreamCount(), -1);
    EXPECT_EQ(decoder.FirstVideoStream(), -1);
    EXPECT_FALSE(decoder.PictureReady());
    EXPECT_FALSE(decoder.Decode());
    EXPECT_EQ(decoder.LastErrorText(), "file not loaded.");
    ASSERT_TRUE(decoder.OpenFile(H264())) << decoder.LastErrorText();
    ASSERT_TRUE(decoder.Decode());
    EXPECT_EQ(decoder.FramePTS(), 0);
  }

  // The first size bytes of a file.
  std::string Truncated(const std::string& source, size_t size, const std::string& name) {
    std::ifstream in(source, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    const std::string path = ScratchFile(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Decodes a file that opened to its end, stepping back and forth on the
  // way; true when it ended cleanly.
  bool DecodesToAnEnd(TFFDecoder& decoder) {
    int pictures = 0;
    while (decoder.Decode() && pictures < 10000) {
      if (++pictures % 7 == 0) {
        decoder.DecodePreviousFrame();
        decoder.Decode();
      }
    }
    return decoder.EndOfStream();
  }
};

}  // namespace

TEST_F(DecoderBadInput, MissingFile) {
  TFFDecoder decoder;
  const std::string path = ScratchFile("missing.mp4");
  EXPECT_FALSE(decoder.OpenFile(path));
  EXPECT_EQ(decoder.LastErrorText(), path + ": No such file or directory");
  EXPECT_TRUE(Logged(path + ": No such file or directory"));
  ExpectClosedAndReusable(decoder);
}

TEST_F(DecoderBadInput, Directory) {
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.OpenFile(Scratch.string()));
  EXPECT_EQ(decoder.LastErrorText(), Scratch.string() + ": Is a directory");
  ExpectClosedAndReusable(decoder);
}

TEST_F(DecoderBadInput, ZeroByteFile) {
  const std::string path = ScratchFile("empty.mp4");
  std::ofstream(path).close();
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.OpenFile(path));
  EXPECT_EQ(decoder.LastErrorText(), path + ": Invalid data found when processing input");
  ExpectClosedAndReusable(decoder);
}

TEST_F(DecoderBadInput, RandomBytes) {
  std::mt19937 generator(20240611);
  std::string bytes(64 * 1024, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator());
  const std::string path = ScratchFile("random.mp4");
  std::ofstream(path, std::ios::binary) << bytes;
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.OpenFile(path));
  EXPECT_EQ(decoder.LastErrorText(), path + ": Invalid data found when processing input");
  ExpectClosedAndReusable(decoder);
}

TEST_F(DecoderBadInput, TruncatedMp4WithoutItsIndex) {
  // The index of an MP4 made this way is at its end.
  const std::string path = Truncated(H264(), std::filesystem::file_size(H264()) / 2, "truncated.mp4");
  TFFDecoder decoder;
  EXPECT_FALSE(decoder.OpenFile(path));
  EXPECT_EQ(decoder.LastErrorText(), path + ": Invalid data found when processing input");
  ExpectClosedAndReusable(decoder);
}

TEST_F(DecoderBadInput, TruncatedFilesDecodeWhatTheyHold) {
  for (const std::string& source : {Offset(), Mpeg4(), Vfr()}) {
    SCOPED_TRACE(source);
    const size_t full = std::filesystem::file_size(source);
    for (const size_t size : {full / 3, full / 2 + 777, full - 100}) {
      const std::string path = Truncated(source, size, "truncated" + std::filesystem::path(source).extension().string());
      TFFDecoder decoder;
      if (!decoder.OpenFile(path)) {
        EXPECT_FALSE(decoder.LastErrorText().empty());
        ExpectClosedAndReusable(decoder);
        continue;
      }
      EXPECT_TRUE(DecodesToAnEnd(decoder)) << decoder.LastErrorText();
      // The end is not sticky: a seek starts again.
      if (decoder.Seek(0, 0)) {
        EXPECT_FALSE(decoder.EndOfStream());
        EXPECT_TRUE(decoder.Decode()) << decoder.LastErrorText();
      }
      decoder.SeekPreviousKeyFrame();
      decoder.DecodeNextKeyFrame();
      decoder.CloseFile();
      ExpectClosedAndReusable(decoder);
    }
  }
}

TEST_F(DecoderBadInput, DamagedBytesInsideAFile) {
  std::ifstream in(H264(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::mt19937 generator(7);
  // Overwrite stretches of the media data (the index at the end stays).
  for (int i = 0; i < 40; ++i) {
    const size_t at = 2000 + generator() % (bytes.size() / 2);
    for (size_t j = 0; j < 64 && at + j < bytes.size(); ++j) bytes[at + j] = static_cast<char>(generator());
  }
  const std::string path = ScratchFile("damaged.mp4");
  std::ofstream(path, std::ios::binary) << bytes;
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(path)) << decoder.LastErrorText();
  EXPECT_TRUE(DecodesToAnEnd(decoder));
  ASSERT_TRUE(decoder.Seek(sfBackward, 3000000));
  while (decoder.Decode()) {
  }
  for (int i = 0; i < 20; ++i) decoder.DecodePreviousFrame();
  decoder.SeekPreviousKeyFrame();
  decoder.DecodeNextKeyFrame();
  TBitmap bitmap;
  if (decoder.PictureReady()) {
    EXPECT_TRUE(decoder.CopyToBitmap(bitmap));
  }
}
