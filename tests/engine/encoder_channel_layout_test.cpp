// The channel layout each audio encoder is given: the sound's own when the
// encoder takes it, else the nearest one of the same channel count it takes
// (an AC-3 film's 5.1(side) into Opus, AAC or FLAC), and what the written
// file then says, read back by the reference probe.
#include "filter/encoder_channel_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "pipeline_fixture.h"

using namespace engine;

namespace {

class EncoderChannelLayout : public TPipelineFixture {
protected:
  // The layout the named encoder gets for sound in the named layout.
  static std::string Fit(const char* encoder, const char* sound) {
    const AVCodec* codec = ff::avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr) return std::string("no encoder ") + encoder;
    TChannelLayouts taken;
    EncoderChannelLayouts(codec, taken);
    AVChannelLayout layout{};
    if (ff::av_channel_layout_from_string(&layout, sound) != 0) return std::string("bad layout ") + sound;
    AVChannelLayout chosen{};
    const TLayoutFit fit = FitChannelLayout(layout, taken, chosen);
    std::string result = fit == TLayoutFit::Taken      ? "kept"
                         : fit == TLayoutFit::NoneFits ? "none fits"
                                                       : ChannelLayoutName(chosen);
    ff::av_channel_layout_uninit(&chosen);
    ff::av_channel_layout_uninit(&layout);
    return result;
  }
};

TEST_F(EncoderChannelLayout, NearestLayoutOfTheSameCount) {
  const struct {
    const char* encoder;
    const char* sound;
    const char* given;
  } rows[] = {
      {"libopus", "5.1(side)", "5.1"},       {"libopus", "5.0(side)", "5.0"},   {"libopus", "4.0", "quad"},
      {"libopus", "2.1", "3.0"},             {"libopus", "7.1(wide)", "7.1"},   {"libopus", "hexagonal", "5.1"},
      {"libopus", "5.1", "kept"},            {"libopus", "mono", "kept"},       {"libopus", "7.1", "kept"},
      {"aac", "5.1(side)", "5.1"},           {"aac", "5.0(side)", "5.0"},       {"aac", "7.1(wide)", "7.1"},
      {"aac", "4.0", "kept"},                {"aac", "2.1", "kept"},            {"aac", "6.1", "none fits"},
      {"flac", "2.1", "3.0"},                {"flac", "4.0", "quad"},           {"flac", "5.1(side)", "kept"},
      {"wmav2", "5.1", "none fits"},         {"wmav2", "stereo", "kept"},
      // Listed by the encoder itself: AC-3 takes both kinds of 5.1.
      {"ac3", "5.1(side)", "kept"},          {"ac3", "7.1", "none fits"},       {"libmp3lame", "stereo", "kept"},
      // PCM stores any layout.
      {"pcm_s16le", "5.1(side)", "kept"},    {"pcm_s24le", "7.1(wide)", "kept"},
      // Ambisonic sound cannot be remixed into speaker places: the user is
      // told to choose stereo or mono; PCM keeps it.
      {"aac", "ambisonic 1", "none fits"},   {"libopus", "ambisonic 1", "none fits"},
      {"pcm_s16le", "ambisonic 1", "kept"},
  };
  for (const auto& row : rows) EXPECT_EQ(Fit(row.encoder, row.sound), row.given) << row.encoder << " " << row.sound;
}

// Every profile's audio encoder in its container writes a layout players
// name, where it failed or wrote an unnamed one.
TEST_F(EncoderChannelLayout, WrittenLayoutIsNamed) {
  const struct {
    const char* sound;
    const char* output;
    const char* options;
    const char* layout;
  } rows[] = {
      {"5.1(side)", "a.webm", "-c:a libopus", "5.1"},       {"5.1(side)", "a.opus", "-c:a libopus", "5.1"},
      {"5.0(side)", "a.opus", "-c:a libopus", "5.0"},       {"4.0", "a.opus", "-c:a libopus", "quad"},
      {"2.1", "a.opus", "-c:a libopus", "3.0"},             {"7.1", "a.opus", "-c:a libopus", "7.1"},
      {"mono", "a.opus", "-c:a libopus", "mono"},           {"5.1(side)", "a.m4a", "-c:a aac", "5.1"},
      {"5.1(side)", "a.mp4", "-c:a aac", "5.1"},            {"5.0(side)", "a.mkv", "-c:a aac", "5.0"},
      {"2.1", "a.flac", "-c:a flac", "3.0"},                {"4.0", "a.mkv", "-c:a flac", "quad"},
      {"5.1(side)", "a.ac3", "-c:a ac3", "5.1(side)"},      {"5.1(side)", "a.wav", "-c:a pcm_s16le", "5.1(side)"},
      // A stereo encoder asked for stereo, as the profiles ask.
      {"5.1(side)", "a.mp3", "-c:a libmp3lame -ac 2", "stereo"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.sound) + " into " + row.output + " " + row.options);
    const std::string output = Path(row.output);
    std::remove(output.c_str());
    // The libraries store AC-3 5.1 as 5.1(side); other layouts in a WAV.
    const bool ac3 = std::string(row.sound) == "5.1(side)";
    const std::string source =
        Make(std::string("source ") + row.sound + (ac3 ? ".ac3" : ".wav"),
             std::string("-f lavfi -i sine=duration=0.5:sample_rate=48000 -af 'aformat=channel_layouts=") + row.sound +
                 (ac3 ? "' -c:a ac3" : "' -c:a pcm_s16le"));
    NewTask();
    ASSERT_NO_FATAL_FAILURE(Prepare(source, "", std::string("-vn ") + row.options, output));
    Task->RunTranscode();
    EXPECT_FALSE(Task->Failed) << Task->ErrorMessage;
    EXPECT_EQ(ProbeText("-select_streams a:0 -show_entries stream=channel_layout", output),
              std::string(row.layout) + "\n");
  }
}

// 2.1 has no three-channel layout in Opus's order but 3.0: the bass of the
// low-frequency channel is mixed into the others, not dropped.
TEST_F(EncoderChannelLayout, LowFrequencyChannelIsKeptWhenItsPlaceGoes) {
  const std::string source = Make("bass only.wav", "-f lavfi -i sine=frequency=60:duration=0.5 -af 'pan=2.1|c2=c0' -c:a pcm_s16le");
  const std::string output = Path("bass.opus");
  ASSERT_NO_FATAL_FAILURE(Prepare(source, "", "-c:a libopus", output));
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_EQ(ProbeText("-show_entries stream=channel_layout", output), "3.0\n");
  // The loudest sample of the output, as the reference tool measures it.
  FILE* pipe = popen(("ffmpeg -nostdin -i '" + output + "' -af volumedetect -f null - 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  pclose(pipe);
  const size_t at = text.find("max_volume: ");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_GT(std::stod(text.substr(at + 12)), -20.0) << text.substr(at);
}

}  // namespace
