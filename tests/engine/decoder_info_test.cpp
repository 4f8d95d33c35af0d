// What the decoder reports about a file and its streams, against the
// reference prober: stream counts and first indexes, durations, start
// times, sizes, frame rates and codec names; and the records' unknown states.
#include <cstdlib>
#include <string>

#include "decoder_fixture.h"
#include "options/ff_options.h"

using namespace engine;

namespace {

// Shares the decoder fixture's media and helpers; its one helper opens a file and checks each
// count and record the decoder reports against the prober's answer for the same file.
class DecoderInfo : public TDecoderFixture {
protected:
  // Compares everything the prober knows about the file with the decoder.
  void CheckAgainstProbe(const std::string& path) {
    // Tags every failure below with the path, since the same helper runs for eight sources.
    SCOPED_TRACE(path);
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(path)) << decoder.LastErrorText();

    // Streams by index: a transport stream lists its streams under each
    // program as well.
    const std::string types = CommandOutput("ffprobe -v error -show_entries stream=index,codec_type -of csv=p=0 " +
                                            Quoted(path));
    // A map keyed by index collapses repeated entries into one and iterates in ascending order, so
    // the first audio or video stream met below is the one with the lowest index.
    std::map<int, std::string> byIndex;
    std::istringstream lines(types);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t comma = line.find(',');
      // Each line reads as index,type: atoi stops at the comma, so "1,audio" sets byIndex[1] to
      // "audio"; a line without a comma is skipped.
      if (comma != std::string::npos) byIndex[std::atoi(line.c_str())] = line.substr(comma + 1);
    }
    int streams = 0, audio = 0, video = 0, subtitle = 0, firstAudio = -1, firstVideo = -1;
    for (const auto& [index, type] : byIndex) {
      // The post-increment tests the count before it rises, so only the first stream of a type
      // stores its index: with video at 0 and audio at 1, firstVideo becomes 0 and firstAudio 1.
      if (type == "audio" && audio++ == 0) firstAudio = index;
      if (type == "video" && video++ == 0) firstVideo = index;
      if (type == "subtitle") ++subtitle;
      ++streams;
    }
    EXPECT_EQ(decoder.StreamCount(), streams);
    EXPECT_EQ(decoder.AudioStreamCount(), audio);
    EXPECT_EQ(decoder.VideoStreamCount(), video);
    EXPECT_EQ(decoder.SubtitleStreamCount(), subtitle);
    EXPECT_EQ(decoder.FirstAudioStream(), firstAudio);
    EXPECT_EQ(decoder.FirstVideoStream(), firstVideo);
    EXPECT_EQ(decoder.FirstSubtitleStream(), -1);
    EXPECT_EQ(decoder.ProgramCount(), std::atoi(Probe(path, "format=nb_programs")["nb_programs"].c_str()));
    EXPECT_EQ(decoder.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));

    auto format = Probe(path, "format=duration,start_time,bit_rate,format_name");
    const TFileStreamInfo file = decoder.GetFileInfo();
    EXPECT_EQ(decoder.GetFormatName(), format["format_name"]);
    // The prober prints N/A for a value it does not know; the decoder is then expected to report
    // -1 for the duration and DecoderNoTime for the start time.
    if (format["duration"] == "N/A") {
      EXPECT_EQ(file.Duration, -1);
    } else {
      // Compared within one after Micro converts the prober's decimal text, so rounding in the
      // printed seconds does not fail the check.
      EXPECT_NEAR(file.Duration, Micro(format["duration"]), 1);
    }
    if (format["start_time"] == "N/A") {
      EXPECT_EQ(file.StartTime, DecoderNoTime);
    } else {
      EXPECT_NEAR(file.StartTime, Micro(format["start_time"]), 1);
    }
    // An unknown bit rate is not checked at all, unlike the duration and start time above.
    if (format["bit_rate"] != "N/A") {
      EXPECT_EQ(file.BitRate, std::atoll(format["bit_rate"].c_str()));
    }

    // Short names make the codec name the bare identifier the prober prints; by default the
    // decoder appends the description in parentheses.
    decoder.SetLongCodecNames(false);
    if (firstVideo >= 0) {
      // v:0 selects the first video stream, and the argument-less GetVideoInfo below is compared
      // with it.
      auto probe = Probe(path, "stream=codec_name,width,height,avg_frame_rate,r_frame_rate,duration,start_time",
                         "-select_streams v:0");
      const TVideoStreamInfo info = decoder.GetVideoInfo();
      EXPECT_EQ(info.CodecName, probe["codec_name"]);
      EXPECT_EQ(info.Width, std::atoi(probe["width"].c_str()));
      EXPECT_EQ(info.Height, std::atoi(probe["height"].c_str()));
      // The prober prints 0/0 for an average rate it cannot tell, and r_frame_rate is used then;
      // the decoder's rate is compared as text, so 25 over 1 must match "25/1" exactly.
      const std::string rate = probe["avg_frame_rate"] != "0/0" ? probe["avg_frame_rate"] : probe["r_frame_rate"];
      EXPECT_EQ(std::to_string(info.FrameRateNum) + "/" + std::to_string(info.FrameRateDen), rate);
      if (probe["duration"] == "N/A") {
        EXPECT_EQ(info.DurationUs, -1);
      } else {
        EXPECT_NEAR(info.DurationUs, Micro(probe["duration"]), 1);
      }
      if (probe["start_time"] == "N/A") {
        // For a stream an unknown start is -1, not the DecoderNoTime the file record uses.
        EXPECT_EQ(info.StartTimeUs, -1);
      } else {
        EXPECT_NEAR(info.StartTimeUs, Micro(probe["start_time"]), 1);
      }
    }
    if (firstAudio >= 0) {
      auto probe = Probe(path, "stream=codec_name,sample_rate,channels,duration,start_time", "-select_streams a:0");
      const TAudioStreamInfo info = decoder.GetAudioInfo();
      EXPECT_EQ(info.CodecName, probe["codec_name"]);
      EXPECT_EQ(info.SampleRate, std::atoi(probe["sample_rate"].c_str()));
      EXPECT_EQ(info.Channels, std::atoi(probe["channels"].c_str()));
      // Audio durations and start times the prober cannot tell are left unchecked.
      if (probe["duration"] != "N/A") {
        EXPECT_NEAR(info.DurationUs, Micro(probe["duration"]), 1);
      }
      if (probe["start_time"] != "N/A") {
        EXPECT_NEAR(info.StartTimeUs, Micro(probe["start_time"]), 1);
      }
    }
  }
};

}  // namespace

TEST_F(DecoderInfo, H264MatchesProbe) { CheckAgainstProbe(H264()); }
TEST_F(DecoderInfo, Mpeg4MatchesProbe) { CheckAgainstProbe(Mpeg4()); }
TEST_F(DecoderInfo, Mp3WithCoverMatchesProbe) { CheckAgainstProbe(Mp3WithCover()); }
TEST_F(DecoderInfo, StillPictureMatchesProbe) { CheckAgainstProbe(Still()); }
TEST_F(DecoderInfo, WaveMatchesProbe) { CheckAgainstProbe(Wave()); }
TEST_F(DecoderInfo, StartOffsetMatchesProbe) { CheckAgainstProbe(Offset()); }
TEST_F(DecoderInfo, TransportStreamMatchesProbe) { CheckAgainstProbe(Transport()); }
TEST_F(DecoderInfo, VariableFrameRateMatchesProbe) { CheckAgainstProbe(Vfr()); }

// Fixes the shape of the fixture's sources that other tests depend on: which stream comes first,
// the demuxer names and the tags.
TEST_F(DecoderInfo, SourcesHaveTheKindsTheTestsNeed) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  EXPECT_EQ(decoder.StreamCount(), 2);
  EXPECT_EQ(decoder.FirstVideoStream(), 0);
  EXPECT_EQ(decoder.FirstAudioStream(), 1);
  // The format name is the demuxer's full comma-separated list, not a single name.
  EXPECT_EQ(decoder.GetFormatName(), "mov,mp4,m4a,3gp,3g2,mj2");

  ASSERT_TRUE(decoder.OpenFile(Mp3WithCover()));
  EXPECT_EQ(decoder.GetFormatName(), "mp3");
  EXPECT_EQ(decoder.FirstAudioStream(), 0);
  EXPECT_EQ(decoder.FirstVideoStream(), 1);
  const TFileStreamInfo file = decoder.GetFileInfo();
  // The cover picture counts as the video stream at index 1, and the file's tags fill the record;
  // with no year tag Year stays 0.
  EXPECT_EQ(file.Title, "Tone");
  EXPECT_EQ(file.Album, "Tests");
  EXPECT_EQ(file.Year, 0);

  // A single picture is found by its content; named, the picture sequence
  // format takes it.
  ASSERT_TRUE(decoder.OpenFile(Still()));
  EXPECT_EQ(decoder.GetFormatName(), "png_pipe");
  ASSERT_TRUE(decoder.OpenFile(Still(), "image2"));
  EXPECT_EQ(decoder.GetFormatName(), "image2");
  EXPECT_EQ(decoder.ForcedFormat(), "image2");
  ASSERT_TRUE(decoder.OpenFile(Wave()));
  EXPECT_EQ(decoder.GetFormatName(), "wav");
  // Audio alone gives a video count of 0, not the -1 of an unopened decoder, and no first video
  // stream.
  EXPECT_EQ(decoder.VideoStreamCount(), 0);
  EXPECT_EQ(decoder.FirstVideoStream(), -1);
}

// Long names are on by default and take the form short(description).
TEST_F(DecoderInfo, LongCodecNamesCarryTheDescription) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  EXPECT_TRUE(decoder.LongCodecNames());
  EXPECT_EQ(decoder.GetVideoInfo().CodecName, "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
  EXPECT_EQ(decoder.GetAudioInfo().CodecName, "aac(AAC (Advanced Audio Coding))");
  decoder.SetLongCodecNames(false);
  EXPECT_EQ(decoder.GetVideoInfo(0).CodecName, "h264");
}

TEST_F(DecoderInfo, VideoRecordDetails) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  const TVideoStreamInfo info = decoder.GetVideoInfo();
  EXPECT_EQ(info.PixelFormat, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(info.FrameRateNum, 25);
  EXPECT_EQ(info.FrameRateDen, 1);
  EXPECT_EQ(info.StartTime, 0);
  EXPECT_EQ(info.Duration, 76800);  // 6 s in 1/12800
  // The raw duration is in stream time-base units: 76800 ticks at 1/12800 s is 6 s, which is
  // 6,000,000 microseconds.
  EXPECT_EQ(info.DurationUs, 6000000);
  EXPECT_GT(info.BitRate, 0);
  // Square pixels as written by the encoder.
  EXPECT_EQ(info.SampleAspectNum, 1);
  EXPECT_EQ(info.SampleAspectDen, 1);
  EXPECT_FLOAT_EQ(info.PixelAspect, 1.0f);
  // With square pixels the display aspect equals the frame's own proportions, here reduced to 4/3.
  EXPECT_EQ(info.DisplayAspectNum, 4);
  EXPECT_EQ(info.DisplayAspectDen, 3);
  EXPECT_NEAR(info.DisplayAspect, 4.0f / 3.0f, 1e-6);
}

TEST_F(DecoderInfo, AnamorphicDisplayAspect) {
  // A 720x576 frame with a 16/15 sample aspect displays at 720*16 : 576*15 = 11520 : 8640, which
  // reduces to the 4/3 checked below.
  const std::string path =
      Media("anamorphic.mkv", "-f lavfi -i testsrc2=size=720x576:rate=25:duration=1 -vf setsar=16/15 -c:v mpeg4");
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(path));
  const TVideoStreamInfo info = decoder.GetVideoInfo();
  EXPECT_EQ(info.SampleAspectNum, 16);
  EXPECT_EQ(info.SampleAspectDen, 15);
  EXPECT_EQ(info.DisplayAspectNum, 4);
  EXPECT_EQ(info.DisplayAspectDen, 3);
  EXPECT_NEAR(info.PixelAspect, 16.0f / 15.0f, 1e-6);
}

// An unopened decoder reports -1 for every count and index and an empty format name.
TEST_F(DecoderInfo, RecordsWithoutAFileAreUnknown) {
  TFFDecoder decoder;
  EXPECT_EQ(decoder.StreamCount(), -1);
  EXPECT_EQ(decoder.ProgramCount(), -1);
  EXPECT_EQ(decoder.FileSize(), -1);
  EXPECT_EQ(decoder.AudioStreamCount(), -1);
  EXPECT_EQ(decoder.VideoStreamCount(), -1);
  EXPECT_EQ(decoder.SubtitleStreamCount(), -1);
  EXPECT_EQ(decoder.FirstAudioStream(), -1);
  EXPECT_EQ(decoder.FirstVideoStream(), -1);
  EXPECT_EQ(decoder.FirstSubtitleStream(), -1);
  EXPECT_EQ(decoder.GetFormatName(), "");
  EXPECT_FALSE(decoder.IsVideoStream(0));

  // Asking for a record without a file sets the error text and a log line, and hands back the
  // record in its unknown state.
  const TFileStreamInfo file = decoder.GetFileInfo();
  EXPECT_EQ(decoder.LastErrorText(), "file not loaded.");
  EXPECT_EQ(file.Duration, -1);
  EXPECT_EQ(file.BitRate, -1);
  EXPECT_EQ(file.StartTime, DecoderNoTime);
  EXPECT_EQ(file.Title, "");
  const TVideoStreamInfo video = decoder.GetVideoInfo();
  EXPECT_EQ(video.Width, -1);
  // The unknown video record keeps a frame-rate denominator of 1, as at the end of the next test.
  EXPECT_EQ(video.FrameRateDen, 1);
  const TAudioStreamInfo audio = decoder.GetAudioInfo(0);
  EXPECT_EQ(audio.SampleRate, -1);
  EXPECT_TRUE(Logged("file not loaded."));
}

TEST_F(DecoderInfo, AudioOnlyFileHasNoVideoRecord) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Wave()));
  // -1 is not refused as an invalid index the way -3 is in StreamIndexChecks; on a file without
  // video it fails with "no video stream." instead.
  const TVideoStreamInfo video = decoder.GetVideoInfo(-1);
  EXPECT_EQ(decoder.LastErrorText(), "no video stream.");
  EXPECT_TRUE(Logged("no video stream."));
  const TVideoStreamInfo unknown;
  EXPECT_EQ(video.Width, unknown.Width);
  EXPECT_EQ(video.Height, unknown.Height);
  EXPECT_EQ(video.CodecName, "");
  EXPECT_EQ(video.DurationUs, -1);
  EXPECT_EQ(video.PixelAspect, -1.0f);
  EXPECT_EQ(video.DisplayAspect, -1.0f);
  EXPECT_EQ(video.SampleAspectNum, 0);
  EXPECT_EQ(video.SampleAspectDen, 1);
  EXPECT_EQ(video.PixelFormat, -1);
  EXPECT_EQ(video.FrameRateNum, 0);
  EXPECT_EQ(video.FrameRateDen, 1);

  const TAudioStreamInfo audio = decoder.GetAudioInfo();
  // Long codec names are still on, so the audio name carries its description.
  EXPECT_EQ(audio.CodecName, "pcm_s16le(PCM signed 16-bit little-endian)");
  EXPECT_EQ(audio.SampleFormat, AV_SAMPLE_FMT_S16);
}

// The H264 source has video at 0 and audio at 1; indexes outside 0..1 fail as invalid, and a
// stream of the wrong kind fails by its type, each call overwriting the last error.
TEST_F(DecoderInfo, StreamIndexChecks) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264()));
  decoder.GetVideoInfo(7);
  EXPECT_EQ(decoder.LastErrorText(), "stream index #7 is invalid.");
  decoder.GetVideoInfo(-3);
  EXPECT_EQ(decoder.LastErrorText(), "stream index #-3 is invalid.");
  decoder.GetVideoInfo(1);
  EXPECT_EQ(decoder.LastErrorText(), "stream #1 is not video stream.");
  decoder.GetAudioInfo(0);
  EXPECT_EQ(decoder.LastErrorText(), "stream #0 is not audio stream.");
  EXPECT_TRUE(Logged("stream #0 is not audio stream."));
  EXPECT_TRUE(decoder.IsVideoStream(0));
  EXPECT_FALSE(decoder.IsVideoStream(1));
  EXPECT_FALSE(decoder.IsVideoStream(2));
}

// The tags are written with keys of mixed case: the upper-case YEAR must still fill Year, and
// track must come back as the number 7.
TEST_F(DecoderInfo, NumericMetadata) {
  const std::string path = Media("tagged.mkv",
                                 "-f lavfi -i sine=duration=1 -c:a pcm_s16le -metadata YEAR=2021 -metadata track=7 "
                                 "-metadata genre=Test -metadata author=Someone -metadata comment=Hello");
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(path));
  const TFileStreamInfo file = decoder.GetFileInfo();
  EXPECT_EQ(file.Year, 2021);
  EXPECT_EQ(file.Track, 7);
  EXPECT_EQ(file.Genre, "Test");
  EXPECT_EQ(file.Author, "Someone");
  EXPECT_EQ(file.Comment, "Hello");
}

// The depth a WAV output keeps: a studio source's 24 bits, wherever the
// container keeps them; none for lossy sound.
TEST_F(DecoderInfo, AudioBitsPerSample) {
  // Each row gives the output name, the encoder arguments and the bits per sample expected back.
  const struct {
    const char* name;
    const char* args;
    int bits;
  } rows[] = {
      {"s16.wav", "-c:a pcm_s16le", 16},
      {"s24.wav", "-c:a pcm_s24le", 24},
      {"s24.aiff", "-c:a pcm_s24be", 24},
      {"s24.flac", "-c:a flac -sample_fmt s32", 24},
      {"s24.m4a", "-c:a alac -sample_fmt s32p", 24},
      {"f32.wav", "-c:a pcm_f32le", 32},
      {"lossy.m4a", "-c:a aac", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row encodes the same 0.2 s sine at 96 kHz, so only the codec and container differ.
    const std::string path = Media(row.name, std::string("-f lavfi -i sine=duration=0.2:sample_rate=96000 ") + row.args);
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.OpenFile(path));
    // FLAC and ALAC are fed 32-bit samples yet must report 24, and AAC, being lossy, must report
    // 0.
    EXPECT_EQ(decoder.GetAudioInfo().BitsPerSample, row.bits);
  }
}
