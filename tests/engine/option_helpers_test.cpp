// The option helpers: text forms of durations, time zones, codecs and
// types; image file names; display rotation; and which codec options reach
// which stream.
#include "options/option_helpers.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "engine/loader.h"
#include "loader/ff_api.h"

using namespace engine;

namespace {

// Library log lines at warning level or more urgent, captured in place of
// the engine's logger.
std::mutex gLogLock;
// Filled by CaptureLog and emptied by TakeLogLines, both under gLogLock, so each take returns only
// the lines logged since the previous take.
std::vector<std::string> gLogLines;

// The context pointer is ignored. A lower level number is more urgent, so anything numerically
// above AV_LOG_WARNING (info, verbose, debug) is dropped. Only warnings, errors and worse are
// kept.
void CaptureLog(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING) return;
  char line[1024];
  // Formatting happens before the lock is taken, so only the append is serialized. A message
  // longer than the 1024-byte buffer is cut short by vsnprintf, which still ends it with a
  // terminator.
  std::vsnprintf(line, sizeof line, format, args);
  std::lock_guard<std::mutex> guard(gLogLock);
  gLogLines.emplace_back(line);
}

// Swapping with an empty vector hands back every collected line and leaves the shared list empty
// in one locked step. Calling it just to discard the result is how a test clears lines it does not
// want to count.
std::vector<std::string> TakeLogLines() {
  std::lock_guard<std::mutex> guard(gLogLock);
  std::vector<std::string> lines;
  lines.swap(gLogLines);
  return lines;
}

// The third argument 1 overwrites any existing TZ. tzset makes the C library re-read it before the
// next local-time conversion. The setting is process-wide and stays in force for every later test.
void SetTimeZone(const char* zone) {
  setenv("TZ", zone, 1);
  tzset();
}

// SetUp loads the libraries and routes their log output into CaptureLog. TearDown restores the
// default logger and frees the one format context a test built through NewOutput or NewInput.
class OptionHelpers : public ::testing::Test {
protected:
  void SetUp() override {
    // A failed load ends the test here, before the log callback is installed. The failure message
    // carries the loader's error text.
    ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)) << FFLoader().LoadErrorText();
    ff::av_log_set_callback(CaptureLog);
    // Lines logged while loading are discarded, so each test's log checks count only what its own
    // calls produce.
    TakeLogLines();
  }
  void TearDown() override {
    // The default callback goes back in first, so anything logged while freeing the context
    // reaches the library's own output and not the shared list.
    ff::av_log_set_callback(ff::av_log_default_callback);
    // Context holds at most one format context. Freeing it also frees every stream added to it
    // through AddStream.
    if (Context) ff::avformat_free_context(Context);
  }

  // An output context holding the given kinds of stream, with codec ids.
  AVFormatContext* NewOutput(const std::vector<std::pair<AVMediaType, AVCodecID>>& streams) {
    // Naming the "matroska" muxer makes this an output context with an output format set. EXPECT
    // is used because the function returns a value, which ASSERT does not allow.
    EXPECT_GE(ff::avformat_alloc_output_context2(&Context, nullptr, "matroska", nullptr), 0);
    // Streams are added in list order, so the i-th pair becomes s->streams[i].
    for (const auto& [type, id] : streams) AddStream(type, id);
    return Context;
  }
  AVFormatContext* NewInput(const std::vector<std::pair<AVMediaType, AVCodecID>>& streams) {
    // A plainly allocated context has no output format, unlike NewOutput's. The input-side tests
    // depend on that difference to get decoder rather than encoder options.
    Context = ff::avformat_alloc_context();
    for (const auto& [type, id] : streams) AddStream(type, id);
    return Context;
  }
  // Only the media type and codec id are set. Every other codec parameter keeps the default that
  // stream creation gives it.
  AVStream* AddStream(AVMediaType type, AVCodecID id) {
    AVStream* st = ff::avformat_new_stream(Context, nullptr);
    st->codecpar->codec_type = type;
    st->codecpar->codec_id = id;
    return st;
  }
  static void SetRotation(AVStream* st, double degrees) {
    // The side data is sized for nine int32 values, the 3x3 display matrix that this side data
    // type carries.
    auto* matrix = reinterpret_cast<int32_t*>(
        ff::av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
    // A failed ASSERT returns only from this void helper. The calling test carries on and fails at
    // its own later checks.
    ASSERT_NE(matrix, nullptr);
    ff::av_display_rotation_set(matrix, degrees);
  }

  AVFormatContext* Context = nullptr;
};

}  // namespace

// Hours are unbounded. INT64_MAX microseconds is 9223372036854.775807 s, which is 2562047788 h
// with 54.775807 s left over, shown as 54.776. AV_NOPTS_VALUE is INT64_MIN, so INT64_MIN + 1 is
// the most negative value that gets a time text. The value -400 rounds to zero milliseconds yet
// keeps its sign.
TEST(OptionHelpersText, FormatDuration) {
  struct {
    int64_t Us;
    const char* Text;
  } const cases[] = {
      {AV_NOPTS_VALUE, "N/A"},
      // Rounded to the nearest millisecond.
      {0, "00:00:00.000"},
      {1234567, "00:00:01.235"},
      {999499, "00:00:00.999"},
      {999500, "00:00:01.000"},
      {90000000, "00:01:30.000"},
      {INT64_C(12345500000), "03:25:45.500"},
      {INT64_C(360000000000), "100:00:00.000"},
      {INT64_MAX, "2562047788:00:54.776"},
      // One sign in front of a negative time.
      {-400, "-00:00:00.000"},
      {-1000000, "-00:00:01.000"},
      {-90000000, "-00:01:30.000"},
      {INT64_MIN + 1, "-2562047788:00:54.776"},
  };
  for (const auto& c : cases) {
    // Adds the input value to any failure message from this iteration.
    SCOPED_TRACE(c.Us);
    EXPECT_EQ(FormatDuration(c.Us), c.Text);
  }
}

// The expected values are 1/rate seconds in whole microseconds, dropping the fraction. At
// 30000/1001 the frame lasts 1001/30000 s, about 33366.67 us, giving 33366. At 60 fps it is
// 16666.67 us, giving 16666. At 1/2 fps it is two seconds. A zero numerator or denominator falls
// back to 40000, the same value as 25 fps.
TEST(OptionHelpersText, FrameDuration) {
  struct {
    AVRational Rate;
    int64_t Us;
  } const cases[] = {
      {{25, 1}, 40000},   {{30000, 1001}, 33366}, {{60, 1}, 16666}, {{1, 2}, 2000000},
      {{0, 1}, 40000},    {{25, 0}, 40000},       {{0, 0}, 40000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rate.num) + "/" + std::to_string(c.Rate.den));
    EXPECT_EQ(FrameDuration(c.Rate), c.Us);
  }
}

TEST(OptionHelpersText, TypeNames) {
  const char* const media[] = {"Video", "Audio", "Data", "Subtitle", "Attachment"};
  // Indexes 0 to 4 are AVMEDIA_TYPE_VIDEO through AVMEDIA_TYPE_ATTACHMENT. Both -1
  // (AVMEDIA_TYPE_UNKNOWN) and 5 fall outside the named range.
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(MediaTypeName(i), media[i]);
  EXPECT_STREQ(MediaTypeName(-1), "Unknown");
  EXPECT_STREQ(MediaTypeName(5), "Unknown");

  const char* const pictures[] = {"Intra",           "Predicted",           "Bi-dir predicted", "S(GMC)-VOP MPEG4",
                                  "Switching Intra", "Switching Predicted", "BI type"};
  // Values 1 to 7 are AV_PICTURE_TYPE_I through AV_PICTURE_TYPE_BI. Zero is AV_PICTURE_TYPE_NONE
  // and, like 8, has no name.
  for (int i = 1; i <= 7; ++i) EXPECT_STREQ(PictureTypeName(i), pictures[i - 1]);
  EXPECT_STREQ(PictureTypeName(0), "Unknown");
  EXPECT_STREQ(PictureTypeName(8), "Unknown");
}

TEST(OptionHelpersText, FileNamesPassUnchanged) {
  // Non-ASCII UTF-8 text must survive both conversions byte for byte.
  const std::string name = "/tmp/Видео файл ☃.mkv";
  EXPECT_EQ(FileNameToLibrary(name), name);
  EXPECT_EQ(LibraryToFileName(name), name);
}

// The ASSERT needs the library entry point to be still unbound, so this test depends on running
// before anything in the process loads the libraries.
TEST(OptionHelpersText, IsImageFileNameByExtension) {
  // Without the libraries the extension table decides.
  ASSERT_EQ(ff::ff_guess_image2_codec, nullptr);
  struct {
    const char* Name;
    bool Image;
  } const cases[] = {
      {"a.jpg", true},        {"a.JPG", true},          {"frame%04d.Png", true}, {"x.tar.TIFF", true},
      {"a.mpg1-img", true},   {"a.MPG4-IMG", true},     {"a.y", true},           {".png", true},
      {"a.svgz", true},       {"a.xwd", true},          {"a.mp4", false},        {"noextension", false},
      {"trailing.", false},   {"dir.png/file", false},  {"a.jpgx", false},       {"a.pngjpg", false},
      {"", false},
  };
  // The rules the cases require: the extension is matched without regard to case, only the part
  // after the last dot counts, it must end the whole name rather than a directory, and it must
  // match a table entry exactly. A name that is only an extension, such as ".png", still counts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsImageFileName(c.Name), c.Image);
  }
}

TEST(OptionHelpersText, DictValueOrDefault) {
  // This is not a fixture test, so it loads the libraries itself before building dictionaries.
  ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)) << FFLoader().LoadErrorText();
  TDictionary dict;
  dict.Set("title", "My Film");
  dict.Set("empty", "");
  EXPECT_EQ(DictValueOrDefault(dict, "title", "x"), "My Film");
  // A key that is present with an empty value returns the empty value, not the default.
  EXPECT_EQ(DictValueOrDefault(dict, "empty", "x"), "");
  EXPECT_EQ(DictValueOrDefault(dict, "Title", "x"), "x");  // keys match case
  EXPECT_EQ(DictValueOrDefault(TDictionary(), "title", "none"), "none");
}

TEST(OptionHelpersTime, TimeZoneUtc) {
  // A zero offset is shown as plain "UTC". The results are day counts with the Unix epoch at
  // 25569.0 and the time of day as the fraction. So 86400 + 43200 s is one and a half days past
  // it, 25570.5, and -86400 s counts back one whole day, 25568.0.
  SetTimeZone("UTC");
  EXPECT_EQ(TimeZoneText(), "UTC");
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(0), 25569.0);
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(86400 + 43200), 25570.5);
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(-86400), 25568.0);
}

TEST(OptionHelpersTime, TimeZoneKolkata) {
  SetTimeZone("Asia/Kolkata");
  // The offset text includes minutes, and local time adds 5.5/24 of a day at the epoch.
  EXPECT_EQ(TimeZoneText(), "UTC+05:30");
  EXPECT_DOUBLE_EQ(UnixTimeToDateTime(0), 25569.0 + 5.5 / 24);
}

TEST(OptionHelpersTime, TimeZoneNewYork) {
  SetTimeZone("America/New_York");
  const std::string text = TimeZoneText();
  // Either offset is accepted because the text follows whatever offset is in force when the test
  // runs.
  EXPECT_TRUE(text == "UTC-05:00" || text == "UTC-04:00") << text;
  // The offset in force at the moment converted: daylight saving in July.
  const int64_t january = 1609459200;  // 2021-01-01 00:00:00 UTC
  const int64_t july = 1625097600;     // 2021-07-01 00:00:00 UTC
  // A tolerance of 1e-9 day is about 86 microseconds. It absorbs floating-point error but not a
  // wrong hour.
  EXPECT_NEAR(UnixTimeToDateTime(january), 25569.0 + january / 86400.0 - 5.0 / 24, 1e-9);
  EXPECT_NEAR(UnixTimeToDateTime(july), 25569.0 + july / 86400.0 - 4.0 / 24, 1e-9);
}

TEST_F(OptionHelpers, CodecDisplayName) {
  AVCodecParameters* par = ff::avcodec_parameters_alloc();
  ASSERT_NE(par, nullptr);
  par->codec_id = AV_CODEC_ID_NONE;
  // A null parameter pointer gives the same "none" as AV_CODEC_ID_NONE, whatever the two flags
  // are.
  EXPECT_EQ(CodecDisplayName(par, true, true), "none");
  EXPECT_EQ(CodecDisplayName(nullptr, false, false), "none");

  par->codec_id = AV_CODEC_ID_H264;
  EXPECT_EQ(CodecDisplayName(par, false, false), "h264");
  // With both flags true, the long name follows the short name in parentheses.
  EXPECT_EQ(CodecDisplayName(par, true, true), "h264(H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10)");
  par->codec_id = AV_CODEC_ID_AAC;
  EXPECT_EQ(CodecDisplayName(par, true, true), "aac(AAC (Advanced Audio Coding))");
  // Taking the lines here checks that known ids log nothing, and also clears the list for the
  // count below.
  EXPECT_TRUE(TakeLogLines().empty());

  // Inside the enum's value range (beyond it is undefined), but no codec.
  par->codec_id = static_cast<AVCodecID>(0x30000);
  EXPECT_EQ(CodecDisplayName(par, false, false), "unknown_codec");
  EXPECT_EQ(CodecDisplayName(par, true, true), "unknown_codec");
  const std::vector<std::string> expected(2, "Codec 0x30000 is not in the full list.\n");
  // Each of the two calls logs the same line once, so exactly two identical lines are expected.
  EXPECT_EQ(TakeLogLines(), expected);
  // The parameters were allocated by the test itself, not by Context, so they are freed here.
  ff::avcodec_parameters_free(&par);
}

TEST_F(OptionHelpers, DisplayRotation) {
  NewOutput({});
  // This stream has no display-matrix side data, so the reading falls back to 0, the same as for a
  // null stream.
  AVStream* plain = AddStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
  EXPECT_EQ(DisplayRotation(plain), 0);
  EXPECT_EQ(DisplayRotation(nullptr), 0);

  // The matrix is set clockwise and read back counter-clockwise; the
  // result is clockwise again, brought into about [0, 360).
  struct {
    // Set is the angle given to av_display_rotation_set. Clockwise is the expected reading. Odd
    // marks the angles whose reading logs the two warning lines.
    double Set;
    double Clockwise;
    bool Odd;
  } const cases[] = {
      {90, 90, false}, {-90, 270, false}, {180, 180, false}, {0, 0, false},
      {45, 45, true},  {-45, 315, true},  {1.5, 1.5, false}, {-1.5, 358.5, false},
      // Less than 0.9 degree below a full turn folds to a small negative angle.
      {-0.5, -0.5, false}, {359.5, -0.5, false}, {-0.95, 359.05, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Set);
    // Each case gets a fresh stream in the shared context, so no matrix from an earlier case is
    // read.
    AVStream* st = AddStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
    SetRotation(st, c.Set);
    // The 1e-3 tolerance covers the fixed-point int32 matrix. For example, set -90 reads back as
    // 270, and set -0.95 is 0.95 below a full turn, more than 0.9, so it stays at 359.05.
    EXPECT_NEAR(DisplayRotation(st), c.Clockwise, 1e-3);
    // Taking the lines after every case makes the count belong to that one angle.
    const std::vector<std::string> lines = TakeLogLines();
    if (c.Odd) {
      // ASSERT stops this iteration before lines[0] and lines[1] would be read from a shorter
      // vector.
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], "Odd rotation angle.\n");
      EXPECT_EQ(lines[1],
                "If you want to help, upload a sample of this file to https://streams.videolan.org/upload/ and "
                "contact the ffmpeg-devel mailing list. (ffmpeg-devel@ffmpeg.org)\n");
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

// A matching specifier is stripped from the key, so "b:v" arrives as "b". The "threads:0" entry
// matches stream index 0 only. The exact counts show that no entry with a non-matching specifier
// passes.
TEST_F(OptionHelpers, FilterCodecOptionsBySpecifier) {
  AVFormatContext* s = NewOutput({{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264}, {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC}});
  AVStream* video = s->streams[0];
  AVStream* audio = s->streams[1];
  TDictionary opts;
  opts.Set("b:v", "1M");
  opts.Set("b:a", "128k");
  opts.Set("threads:0", "3");
  opts.Set("g:a", "50");

  TDictionary v = FilterCodecOptions(opts, AV_CODEC_ID_H264, s, video, nullptr);
  EXPECT_EQ(v.Count(), 2);
  EXPECT_STREQ(v.Get("b"), "1M");
  EXPECT_STREQ(v.Get("threads"), "3");

  TDictionary a = FilterCodecOptions(opts, AV_CODEC_ID_AAC, s, audio, nullptr);
  // "g" is a video option: it matches the audio stream but does not apply.
  EXPECT_EQ(a.Count(), 1);
  EXPECT_STREQ(a.Get("b"), "128k");
}

TEST_F(OptionHelpers, FilterCodecOptionsPrivateOptions) {
  AVFormatContext* s = NewOutput({{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264}, {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC}});
  // The test needs a build with the libx264 encoder and stops here without it.
  const AVCodec* x264 = ff::avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  const AVCodec* aac = ff::avcodec_find_encoder_by_name("aac");
  ASSERT_NE(aac, nullptr);
  TDictionary opts;
  opts.Set("crf", "23");
  opts.Set("preset", "fast");
  opts.Set("aac_coder", "fast");
  opts.Set("nosuchoption", "1");

  // Given an encoder, options from its private class pass, such as crf and preset for libx264.
  // Options that only the other encoder or no codec knows are dropped.
  TDictionary v = FilterCodecOptions(opts, AV_CODEC_ID_H264, s, s->streams[0], x264);
  EXPECT_EQ(v.Count(), 2);
  EXPECT_STREQ(v.Get("crf"), "23");
  EXPECT_STREQ(v.Get("preset"), "fast");

  TDictionary a = FilterCodecOptions(opts, AV_CODEC_ID_AAC, s, s->streams[1], aac);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_STREQ(a.Get("aac_coder"), "fast");
}

TEST_F(OptionHelpers, FilterCodecOptionsWithoutCodecTakesEverything) {
  // No encoder exists for this id, so nothing can be ruled out.
  AVFormatContext* s = NewOutput({{AVMEDIA_TYPE_DATA, AV_CODEC_ID_BIN_DATA}});
  ASSERT_EQ(ff::avcodec_find_encoder(AV_CODEC_ID_BIN_DATA), nullptr);
  TDictionary opts;
  opts.Set("nosuchoption", "1");
  opts.Set("b:d", "5");
  opts.Set("b:v", "6");
  TDictionary d = FilterCodecOptions(opts, AV_CODEC_ID_BIN_DATA, s, s->streams[0], nullptr);
  EXPECT_EQ(d.Count(), 2);
  EXPECT_STREQ(d.Get("nosuchoption"), "1");
  EXPECT_STREQ(d.Get("b"), "5");
}

TEST_F(OptionHelpers, FilterCodecOptionsPrefixLetter) {
  AVFormatContext* s = NewOutput({{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264},
                                  {AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC},
                                  {AVMEDIA_TYPE_SUBTITLE, AV_CODEC_ID_ASS}});
  TDictionary opts;
  opts.Set("vflags", "+global_header");
  opts.Set("aflags", "+qscale");
  opts.Set("sflags", "+bitexact");
  // "vb": "b" is a generic video option, so the prefix form reaches video.
  opts.Set("vb", "2M");
  // "ab" is a generic option of its own, so it stays "ab" rather than
  // losing its prefix; "ag" names "g", which is not an audio option.
  opts.Set("ab", "96k");
  opts.Set("ag", "12");

  // Video gets "flags" from "vflags" and "b" from "vb". The audio and subtitle prefix forms, and
  // "ab" and "ag", are left out.
  TDictionary v = FilterCodecOptions(opts, AV_CODEC_ID_H264, s, s->streams[0], nullptr);
  EXPECT_EQ(v.Count(), 2);
  EXPECT_STREQ(v.Get("flags"), "+global_header");
  EXPECT_STREQ(v.Get("b"), "2M");

  TDictionary a = FilterCodecOptions(opts, AV_CODEC_ID_AAC, s, s->streams[1], nullptr);
  // Audio gets "flags" from "aflags" and keeps "ab" whole, for the reason stated above. "ag" is
  // dropped.
  EXPECT_EQ(a.Count(), 2);
  EXPECT_STREQ(a.Get("flags"), "+qscale");
  EXPECT_STREQ(a.Get("ab"), "96k");

  // Subtitle gets only the "flags" from "sflags". None of the other prefix forms apply to it.
  TDictionary sub = FilterCodecOptions(opts, AV_CODEC_ID_ASS, s, s->streams[2], nullptr);
  EXPECT_EQ(sub.Count(), 1);
  EXPECT_STREQ(sub.Get("flags"), "+bitexact");
}

TEST_F(OptionHelpers, FilterCodecOptionsInputUsesDecodingOptions) {
  AVFormatContext* s = NewInput({{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264}});
  TDictionary opts;
  opts.Set("threads", "2");
  opts.Set("b", "1M");  // encoding only
  opts.Set("enable_er", "1");  // h264 decoder private option
  // No codec is passed, yet the h264 decoder's private option passes and the encoding-only "b" is
  // dropped. So for an input context the decoder for the id decides which options apply.
  TDictionary v = FilterCodecOptions(opts, AV_CODEC_ID_H264, s, s->streams[0], nullptr);
  EXPECT_EQ(v.Count(), 2);
  EXPECT_STREQ(v.Get("threads"), "2");
  EXPECT_STREQ(v.Get("enable_er"), "1");
}

TEST_F(OptionHelpers, FilterCodecOptionsBadSpecifierThrows) {
  AVFormatContext* s = NewOutput({{AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264}});
  TDictionary opts;
  opts.Set("b:zz", "1M");
  try {
    // A specifier that cannot be parsed throws rather than being skipped. FAIL records the failure
    // and returns, so it runs only if no exception came.
    FilterCodecOptions(opts, AV_CODEC_ID_H264, s, s->streams[0], nullptr);
    FAIL() << "no exception";
  } catch (const FFmpegException& e) {
    EXPECT_STREQ(e.what(), "invalid stream specification");
  }
}

TEST_F(OptionHelpers, SetupFindStreamInfoOptions) {
  AVFormatContext* s = NewInput({});
  TDictionary opts;
  opts.Set("threads", "2");
  opts.Set("b:a", "1");
  // With no streams the result is an empty vector, not a single empty dictionary.
  EXPECT_TRUE(SetupFindStreamInfoOptions(s, opts).empty());

  AddStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_H264);
  AddStream(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP3);
  // One dictionary per stream present at call time, in stream order. The two streams added after
  // the first call therefore give two entries.
  std::vector<TDictionary> perStream = SetupFindStreamInfoOptions(s, opts);
  ASSERT_EQ(perStream.size(), 2u);
  EXPECT_EQ(perStream[0].Count(), 1);
  // The video stream gets only threads, because "b:a" does not match it.
  EXPECT_STREQ(perStream[0].Get("threads"), "2");
  // "b" is an encoding option; it does not reach a decoder.
  EXPECT_EQ(perStream[1].Count(), 1);
  EXPECT_STREQ(perStream[1].Get("threads"), "2");
}
