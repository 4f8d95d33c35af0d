// Stepping through a source from any position: Decode gives the next
// picture in presentation order, DecodePreviousFrame exactly the one before
// (pixels compared with the forward sequence), SeekPreviousKeyFrame and
// DecodeNextKeyFrame the key frames around the current picture. Each source
// runs with the default picture cache, with none and with a small one, so
// that the held pictures and the decoding paths are both exercised.
#include <algorithm>
#include <random>
#include <string>
#include <tuple>

#include "decoder_fixture.h"

using namespace engine;

namespace {

// The transport and program streams have no index: the library's timestamp
// search may land anywhere near the time asked for.
enum TSource {
  srcH264,
  srcMpeg4,
  srcOffset,
  srcVfr,
  srcTsMpeg2,
  srcTsH264,
  srcAsf,
  srcPs,
  srcCutTs,
  srcNtscVob,
  srcPalVob,
  srcMpeg1Stills
};
enum TCache { cacheDefault, cacheNone, cacheSmall };

const char* SourceName(TSource source) {
  switch (source) {
    case srcH264: return "H264";
    case srcMpeg4: return "Mpeg4";
    case srcOffset: return "Offset";
    case srcVfr: return "Vfr";
    case srcTsMpeg2: return "TsMpeg2";
    case srcTsH264: return "TsH264";
    case srcAsf: return "AsfWmv2";
    case srcPs: return "PsMpeg2";
    case srcCutTs: return "CutTsH264";
    case srcNtscVob: return "NtscVob";
    case srcPalVob: return "PalVob";
    case srcMpeg1Stills: return "Mpeg1Stills";
  }
  return "?";
}

const char* CacheName(TCache cache) {
  switch (cache) {
    case cacheDefault: return "DefaultCache";
    case cacheNone: return "NoCache";
    case cacheSmall: return "SmallCache";
  }
  return "?";
}

class DecoderStepping : public TDecoderFixture, public ::testing::WithParamInterface<std::tuple<TSource, TCache>> {
protected:
  void SetUp() override {
    TDecoderFixture::SetUp();
    switch (std::get<0>(GetParam())) {
      case srcH264: Path = H264(); break;
      case srcMpeg4: Path = Mpeg4(); break;
      case srcOffset: Path = Offset(); break;
      case srcVfr: Path = Vfr(); break;
      case srcTsMpeg2: Path = TransportMpeg2(); break;
      case srcTsH264: Path = TransportH264(); break;
      case srcAsf: Path = Asf(); break;
      case srcPs: Path = ProgramStream(); break;
      case srcCutTs: Path = CutTransport(); break;
      case srcNtscVob: Path = NtscVob(); break;
      case srcPalVob: Path = PalVob(); break;
      case srcMpeg1Stills: Path = Mpeg1Stills(); break;
    }
    TFFDecoder reference;
    ASSERT_TRUE(reference.OpenFile(Path)) << reference.LastErrorText();
    Pictures = ForwardSequence(reference);
    ASSERT_GT(Pictures.size(), 20u);
    const size_t pictureBytes = size_t(reference.PictureWidth()) * reference.PictureHeight() * 3 / 2;
    ASSERT_TRUE(Decoder.OpenFile(Path)) << Decoder.LastErrorText();
    switch (std::get<1>(GetParam())) {
      case cacheDefault: break;
      case cacheNone: Decoder.SetPictureCacheLimit(0); break;
      // About six pictures.
      case cacheSmall: Decoder.SetPictureCacheLimit(6 * pictureBytes + 4096); break;
    }
  }

  // Puts the decoder on picture index the way an accurate seek does: the key
  // frame before it, then decoding forward.
  void GoTo(size_t index) {
    ASSERT_TRUE(Decoder.Seek(sfBackward, Pictures[index].PTS)) << Decoder.LastErrorText();
    ASSERT_TRUE(Decoder.Decode()) << Decoder.LastErrorText();
    while (Decoder.FramePTS() < Pictures[index].PTS) ASSERT_TRUE(Decoder.Decode()) << Decoder.LastErrorText();
    ASSERT_EQ(Shown(Decoder), Pictures[index]) << "at picture " << index;
  }

  // Index of the last key frame shown before picture index (-1 when none)
  // and of the first one after it (-1 when none).
  int KeyBefore(size_t index) const {
    for (int i = static_cast<int>(index) - 1; i >= 0; --i)
      if (Pictures[i].Key) return i;
    return -1;
  }
  int KeyAfter(size_t index) const {
    for (size_t i = index + 1; i < Pictures.size(); ++i)
      if (Pictures[i].Key) return static_cast<int>(i);
    return -1;
  }

  std::string Path;
  std::vector<TShownPicture> Pictures;
  TFFDecoder Decoder;
};

}  // namespace

TEST_P(DecoderStepping, DecodeGivesTheNextPictureFromAnyPosition) {
  for (size_t i = 0; i + 2 < Pictures.size(); i += 3) {
    GoTo(i);
    ASSERT_TRUE(Decoder.Decode());
    EXPECT_EQ(Shown(Decoder), Pictures[i + 1]) << "after picture " << i;
    EXPECT_EQ(Decoder.PreviousPTS(), Pictures[i].PTS);
    ASSERT_TRUE(Decoder.Decode());
    EXPECT_EQ(Shown(Decoder), Pictures[i + 2]) << "after picture " << i + 1;
  }
}

TEST_P(DecoderStepping, PreviousFrameFromAnyPosition) {
  for (size_t i = 1; i < Pictures.size(); ++i) {
    GoTo(i);
    ASSERT_TRUE(Decoder.DecodePreviousFrame()) << "from picture " << i << ": " << Decoder.LastErrorText();
    EXPECT_EQ(Shown(Decoder), Pictures[i - 1]) << "before picture " << i;
    // Forward again from there: the picture left, then the one after it.
    ASSERT_TRUE(Decoder.Decode());
    EXPECT_EQ(Shown(Decoder), Pictures[i]) << "back to picture " << i;
    if (i + 1 < Pictures.size()) {
      ASSERT_TRUE(Decoder.Decode());
      EXPECT_EQ(Shown(Decoder), Pictures[i + 1]);
    }
  }
}

TEST_P(DecoderStepping, PreviousFrameFromAKeyFrameReachedBySeeking) {
  // Nothing decoded before the key frame is at hand: the previous group of
  // pictures has to be decoded.
  int keys = 0;
  for (size_t i = 1; i < Pictures.size(); ++i) {
    if (!Pictures[i].Key) continue;
    ++keys;
    ASSERT_TRUE(Decoder.Seek(sfBackward, Pictures[i].PTS));
    ASSERT_TRUE(Decoder.Decode());
    ASSERT_EQ(Shown(Decoder), Pictures[i]);
    ASSERT_TRUE(Decoder.DecodePreviousFrame()) << Decoder.LastErrorText();
    EXPECT_EQ(Shown(Decoder), Pictures[i - 1]) << "before key frame " << i;
    ASSERT_TRUE(Decoder.DecodePreviousFrame()) << Decoder.LastErrorText();
    EXPECT_EQ(Shown(Decoder), Pictures[i - 2]) << "two before key frame " << i;
    ASSERT_TRUE(Decoder.Decode());
    ASSERT_TRUE(Decoder.Decode());
    EXPECT_EQ(Shown(Decoder), Pictures[i]);
  }
  EXPECT_GE(keys, 1);
}

TEST_P(DecoderStepping, WalkBackFromTheEndToTheStart) {
  while (Decoder.Decode()) {
  }
  EXPECT_TRUE(Decoder.EndOfStream());
  ASSERT_EQ(Shown(Decoder), Pictures.back());
  for (size_t i = Pictures.size() - 1; i > 0; --i) {
    ASSERT_TRUE(Decoder.DecodePreviousFrame()) << "from picture " << i << ": " << Decoder.LastErrorText();
    ASSERT_EQ(Shown(Decoder), Pictures[i - 1]) << "before picture " << i;
  }
  EXPECT_FALSE(Decoder.DecodePreviousFrame());
  EXPECT_EQ(Decoder.LastErrorText().rfind("Could not seek to the previous key-frame. ", 0), 0u)
      << Decoder.LastErrorText();
  // Still on the first picture, and forward from it.
  EXPECT_EQ(Shown(Decoder), Pictures[0]);
  for (size_t i = 1; i < 5; ++i) {
    ASSERT_TRUE(Decoder.Decode());
    EXPECT_EQ(Shown(Decoder), Pictures[i]);
  }
  // The current picture and the one before it are always held.
  if (std::get<1>(GetParam()) == cacheNone) {
    EXPECT_LE(Decoder.PictureCacheCount(), 2u);
  }
  if (std::get<1>(GetParam()) == cacheSmall) {
    EXPECT_TRUE(Decoder.PictureCacheBytes() <= Decoder.PictureCacheLimit() || Decoder.PictureCacheCount() <= 2);
  }
}

TEST_P(DecoderStepping, SeekPreviousKeyFrameLandsOnTheKeyFrameBefore) {
  for (size_t i = 0; i < Pictures.size(); i += 2) {
    GoTo(i);
    const int key = KeyBefore(i);
    if (key < 0) {
      EXPECT_FALSE(Decoder.SeekPreviousKeyFrame()) << "from picture " << i;
      EXPECT_EQ(Decoder.LastErrorText().rfind("Could not seek to the previous key-frame. ", 0), 0u)
          << Decoder.LastErrorText();
      continue;
    }
    ASSERT_TRUE(Decoder.SeekPreviousKeyFrame()) << "from picture " << i << ": " << Decoder.LastErrorText();
    EXPECT_TRUE(Decoder.KeyFrame());
    EXPECT_EQ(Shown(Decoder), Pictures[key]) << "from picture " << i;
    // Decoding goes on from the key frame.
    ASSERT_TRUE(Decoder.Decode());
    EXPECT_EQ(Shown(Decoder), Pictures[key + 1]);
  }
}

TEST_P(DecoderStepping, DecodeNextKeyFrameLandsOnTheKeyFrameAfter) {
  for (size_t i = 0; i < Pictures.size(); i += 2) {
    GoTo(i);
    const int key = KeyAfter(i);
    if (key < 0) {
      // Nothing after: the picture stays, and decoding goes on from it.
      EXPECT_FALSE(Decoder.DecodeNextKeyFrame()) << "from picture " << i;
      EXPECT_EQ(Shown(Decoder), Pictures[i]);
      if (i + 1 < Pictures.size()) {
        ASSERT_TRUE(Decoder.Decode());
        EXPECT_EQ(Shown(Decoder), Pictures[i + 1]);
      }
      continue;
    }
    ASSERT_TRUE(Decoder.DecodeNextKeyFrame()) << "from picture " << i << ": " << Decoder.LastErrorText();
    EXPECT_TRUE(Decoder.KeyFrame());
    EXPECT_EQ(Shown(Decoder), Pictures[key]) << "from picture " << i;
  }
}

TEST_P(DecoderStepping, KeyFrameStepsThroughTheWholeFile) {
  ASSERT_TRUE(Decoder.Decode());
  std::vector<size_t> keys{0};
  for (size_t i = 1; i < Pictures.size(); ++i)
    if (Pictures[i].Key) keys.push_back(i);
  for (size_t k = 1; k < keys.size(); ++k) {
    ASSERT_TRUE(Decoder.DecodeNextKeyFrame()) << Decoder.LastErrorText();
    EXPECT_EQ(Shown(Decoder), Pictures[keys[k]]);
  }
  EXPECT_FALSE(Decoder.DecodeNextKeyFrame());
  ASSERT_TRUE(Decoder.Seek(sfBackward, Pictures[keys.back()].PTS));
  ASSERT_TRUE(Decoder.Decode());
  for (size_t k = keys.size() - 1; k > 0; --k) {
    ASSERT_TRUE(Decoder.SeekPreviousKeyFrame()) << Decoder.LastErrorText();
    EXPECT_EQ(Shown(Decoder), Pictures[keys[k - 1]]);
  }
  EXPECT_FALSE(Decoder.SeekPreviousKeyFrame());
}

TEST_P(DecoderStepping, AccurateSeeksToRandomPositionsInRandomOrder) {
  // Jumping back and forth as a user does: each position is reached by an
  // accurate seek from wherever the last step left the decoder.
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(1, Pictures.size() - 1);
  for (int round = 0; round < 16; ++round) {
    const size_t i = pick(random);
    SCOPED_TRACE("picture " + std::to_string(i));
    GoTo(i);
    ASSERT_TRUE(Decoder.DecodePreviousFrame()) << Decoder.LastErrorText();
    EXPECT_EQ(Shown(Decoder), Pictures[i - 1]);

    GoTo(i);
    const int before = KeyBefore(i);
    if (before >= 0) {
      ASSERT_TRUE(Decoder.SeekPreviousKeyFrame()) << Decoder.LastErrorText();
      EXPECT_EQ(Shown(Decoder), Pictures[before]);
    } else {
      EXPECT_FALSE(Decoder.SeekPreviousKeyFrame());
    }

    GoTo(i);
    const int after = KeyAfter(i);
    if (after >= 0) {
      ASSERT_TRUE(Decoder.DecodeNextKeyFrame()) << Decoder.LastErrorText();
      EXPECT_EQ(Shown(Decoder), Pictures[after]);
    } else {
      EXPECT_FALSE(Decoder.DecodeNextKeyFrame());
      EXPECT_EQ(Shown(Decoder), Pictures[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, DecoderStepping,
                         ::testing::Combine(::testing::Values(srcH264, srcMpeg4, srcOffset, srcVfr, srcTsMpeg2, srcTsH264,
                                                              srcAsf, srcPs, srcCutTs, srcNtscVob, srcPalVob,
                                                              srcMpeg1Stills),
                                            ::testing::Values(cacheDefault, cacheNone, cacheSmall)),
                         [](const auto& info) {
                           return std::string(SourceName(std::get<0>(info.param))) +
                                  CacheName(std::get<1>(info.param));
                         });
