// Argument texts against the option table: what each text stores, and the
// exact texts of its failures in strict and lenient mode.
#include <gtest/gtest.h>

#include <clocale>
#include <mutex>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "engine/loader.h"
#include "engine/logger.h"
#include "log_capture.h"
#include "task/ffmpeg_opt.h"

using namespace engine;

namespace {

// Holds one Parse call's outcome: the return code, a copy of the error text, and the options
// context whose Group points into Task's current group.
struct TParse {
  int Result = 0;
  std::string Error;
  TOptionsContext O;
};

class OptionParsing : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FFLoader().LoadLibs(EncoderLibs)) << FFLoader().LoadErrorText();
    // Each test starts at info level. LogLevelAppliesFlagsAndLevel checks the changes that parsing
    // makes from this starting point.
    Logger.SetLogLevel(llInfo);
    // The option table must exist before ParseOptions can look up any name.
    Task.BuildOptionTable();
  }

  // Parses text as a file's options the way opening a file does.
  std::unique_ptr<TParse> Parse(const std::string& text, uint32_t kind = ofOutput, bool strict = true,
                                const std::string& presets = std::string()) {
    // Exceptions from ParseOptions, such as conversion errors, leave Parse without a result. The
    // tests catch them and read Task.LastErrorText directly.
    auto parse = std::make_unique<TParse>();
    Task.StrictOptions = strict;
    // Clearing the text first makes Error hold only what this parse reported.
    Task.LastErrorText.clear();
    // Resetting the parse context empties the current group's dictionaries, so Codec and FormatOpt
    // see only this parse's entries.
    Task.Opts.InitParseContext();
    // The group pointer is set before parsing so that options bound for dictionaries land in
    // Task.Opts.CurrentGroup.
    parse->O.Group = &Task.Opts.CurrentGroup;
    // The kind selects the input or output checks. The file name and description reach the
    // messages, as in "cannot be applied to input file file.mp4".
    parse->Result = Task.ParseOptions(&parse->O, text, kind, "file.mp4",
                                      kind == ofInput ? "input file" : "output file", presets);
    parse->Error = Task.LastErrorText;
    return parse;
  }

  bool Logged(const std::string& part) { return Log.Logged(part); }

  // Both helpers read the dictionaries that the latest Parse filled.
  std::string Codec(const char* key) { return Value(Task.Opts.CurrentGroup.CodecOpts, key); }
  std::string FormatOpt(const char* key) { return Value(Task.Opts.CurrentGroup.FormatOpts, key); }
  static std::string Value(const TDictionary& dict, const char* key) {
    const char* value = dict.Get(key);
    // "<absent>" keeps a missing key apart from a key with an empty value in failure output.
    return value ? value : "<absent>";
  }

  TLogCapture Log;
  // The reference binds to the logger inside Log, which is declared and built first.
  TFFLogger& Logger = Log.Logger;
  TCustomFFmpegOpt Task;
};

std::string Specs(const TSpecList& list) {
  std::string text;
  for (const TSpecifierOpt& e : list) text += "[" + e.Specifier + "]" + (e.Str.empty() ? std::to_string(e.I) : e.Str) + ";";
  return text;
}

}  // namespace

TEST_F(OptionParsing, StoredValues) {
  auto p = Parse("-noautorotate -an", ofInput);
  ASSERT_EQ(p->Result, 0) << p->Error;
  // The "no" form of a boolean option stores 0 in the list of its positive name.
  EXPECT_EQ(Specs(p->O.Autorotate), "[]0;");
  p = Parse("-b:v 800k -s 640x480 -an -vtag xvid -q:v 2 -frames:v 100");
  ASSERT_EQ(p->Result, 0) << p->Error;
  // A codec option keeps its specifier in the key, so "b:v" is stored as typed.
  EXPECT_EQ(Codec("b:v"), "800k");
  EXPECT_EQ(Specs(p->O.FrameSizes), "[]640x480;");
  EXPECT_EQ(p->O.AudioDisable, 1);
  EXPECT_EQ(Specs(p->O.CodecTags), "[v]xvid;");
  ASSERT_EQ(p->O.QScale.size(), 1u);
  EXPECT_EQ(p->O.QScale[0].D, 2.0);
  ASSERT_EQ(p->O.MaxFrames.size(), 1u);
  EXPECT_EQ(p->O.MaxFrames[0].I64, 100);

  p = Parse("-metadata title=\"My Film\" -c:v libx264 -vcodec mpeg4 -acodec copy");
  ASSERT_EQ(p->Result, 0) << p->Error;
  // The quoted part is joined into one argument and its quotes are removed.
  EXPECT_EQ(p->O.Metadata.at(0).Str, "title=My Film");
  // The aliases carry their stream letter, and every codec option is stored in the order given
  // rather than replacing earlier ones.
  EXPECT_EQ(Specs(p->O.CodecNames), "[v]libx264;[v]mpeg4;[a]copy;");
}

TEST_F(OptionParsing, TimesInEveryForm) {
  struct Case {
    const char* Text;
    int64_t StartTime;
  } cases[] = {{"-ss 10.5", 10500000},       {"-ss_microsecond 10500000", 10500000},
               {"-TimeStart 10.5", 10500000}, {"-timestart 0.0000005", 0},
               {"-ss 1:30", 90000000},        {"-ss 01:00:00.25", 3600250000},
               {"-ss 250ms", 250000},         {"-ss 10 -ss_microsecond 7", 7}};
  // Half a microsecond gives 0. "1:30" is 90 s, "01:00:00.25" is 3600.25 s, and "250ms" takes a
  // unit. In the last case the later option wins, so the start time is 7 us.
  for (const Case& c : cases) {
    auto p = Parse(c.Text, ofInput);
    ASSERT_EQ(p->Result, 0) << c.Text << ": " << p->Error;
    EXPECT_EQ(p->O.StartTime, c.StartTime) << c.Text;
  }
  // -t sets RecordingTime and -to sets StopTime, both in microseconds. -TimeLength is another name
  // for -t.
  auto p = Parse("-t 30 -to 40");
  EXPECT_EQ(p->O.RecordingTime, 30000000);
  EXPECT_EQ(p->O.StopTime, 40000000);
  p = Parse("-TimeLength 2.5");
  EXPECT_EQ(p->O.RecordingTime, 2500000);
}

TEST_F(OptionParsing, LibraryOptionsAreRoutedToTheirDictionaries) {
  auto p = Parse("-crf 23 -movflags +frag_keyframe -movflags +faststart -preset slow -sws_flags lanczos "
                 "-ar 44100 -dither_method triangular");
  ASSERT_EQ(p->Result, 0) << p->Error;
  // crf belongs to no table row and no generic class, but an encoder's private class knows it, so
  // it goes to the codec dictionary.
  EXPECT_EQ(Codec("crf"), "23");  // an encoder's private option
  // Repeating a flags option appends the second value to the first instead of replacing it.
  EXPECT_EQ(FormatOpt("movflags"), "+frag_keyframe+faststart");
  EXPECT_EQ(Value(Task.Opts.CurrentGroup.SwsOpts, "sws_flags"), "lanczos");
  EXPECT_EQ(Value(Task.Opts.CurrentGroup.SwrOpts, "dither_method"), "triangular");

  p = Parse("-threads 2 -g 12 -bf 0 -b:a 128k");
  ASSERT_EQ(p->Result, 0) << p->Error;
  EXPECT_EQ(Codec("threads"), "2");
  EXPECT_EQ(Codec("g"), "12");
  // A specifier stays in the dictionary key, as with "b:v".
  EXPECT_EQ(Codec("b:a"), "128k");
}

TEST_F(OptionParsing, StrictFailuresAndTheirTexts) {
  struct Case {
    const char* Text;
    uint32_t Kind;
    const char* Error;
    const char* Logged;
  } cases[] = {
      {"-srcw 10", ofOutput,
       "Directly using swscale dimensions/format options is not supported, please use the -s or -pix_fmt "
       "options\r\nInvalid argument",
       "Error parsing option \"srcw\" with argument \"10\"."},
      {"-an -foo", ofOutput, "Option not found", "Unrecognized option \"foo\"."},
      {"abc", ofOutput, "Failed to parse options on \"abc\"\r\nInvalid argument", "Failed to parse options on \"abc\""},
      {"-vcodec", ofOutput, "Invalid argument", "Missing argument for option \"vcodec\"."},
      {"-to_microsecond 5", ofInput, "Invalid argument", "cannot be applied to input file file.mp4"},
      {"-report", ofOutput,
       "options \"report\" not supported\r\nFailed to set value \"1\" for option \"report\": Invalid argument\r\n"
       "Invalid argument",
       "options \"report\" not supported"},
      {"-loglevel loud", ofOutput,
       "Invalid loglevel \"loud\". Possible levels are numbers or:\r\n\"quiet\"\r\n\"panic\"\r\n\"fatal\"\r\n"
       "\"error\"\r\n\"warning\"\r\n\"info\"\r\n\"verbose\"\r\n\"debug\"\r\n\"trace\"\r\n\r\n"
       "Failed to set value \"loud\" for option \"loglevel\": Invalid argument\r\nInvalid argument",
       "Invalid loglevel \"loud\""},
      // Seconds beyond what a 64-bit microsecond count holds are not a time.
      {"-TimeStart 1e30", ofOutput,
       "\"1e30\" is not a valid floating point value\r\nFailed to set value \"1e30\" for option \"TimeStart\": "
       "Invalid argument\r\nInvalid argument",
       "\"1e30\" is not a valid floating point value"},
  };
  // Each failure must give a negative result, the exact joined error text ending with the text for
  // the code, and the logged line. The "-TimeStart 1e30" case fails because int64 microseconds
  // hold only about 9.22e12 seconds.
  for (const Case& c : cases) {
    auto p = Parse(c.Text, c.Kind);
    EXPECT_LT(p->Result, 0) << c.Text;
    EXPECT_EQ(p->Error, c.Error) << c.Text;
    EXPECT_TRUE(Logged(c.Logged)) << c.Text << " should log " << c.Logged;
  }
}

TEST_F(OptionParsing, ConversionErrorsAbortTheFileInBothModes) {
  struct Case {
    const char* Text;
    const char* What;
  } cases[] = {{"-ss abc", "Invalid duration specification for \"ss\": \"abc\""},
               {"-ac x", "Expected integer for \"ac\" but found \"x\""},
               {"-fs 1e3", "Expected int64 for \"fs\" but found \"1e3\""},
               {"-q:v fast", "Expected double for \"q:v\" but found \"fast\""},
               {"-muxdelay 0,5", "Expected float for \"muxdelay\" but found \"0,5\""}};
  // Conversion errors throw FFmpegException in both modes, so lenient mode does not skip them. The
  // message names the option as typed, specifier included, and the expected type. An exponent is
  // not an int64, and a comma is not a decimal point.
  for (bool strict : {true, false})
    for (const Case& c : cases) {
      try {
        Parse(c.Text, ofOutput, strict);
        ADD_FAILURE() << c.Text << " was accepted";
      } catch (const FFmpegException& e) {
        EXPECT_STREQ(e.what(), c.What);
      }
    }
}

TEST_F(OptionParsing, LenientModeSkipsWhatFailsAndKeepsTheRest) {
  // In lenient mode the unknown "-foo", the stray word, the swscale dimension option and "-report"
  // are each skipped. The result stays 0 and the three disable options still apply. "-foo" does
  // not take "-an" as its argument, since AudioDisable is set.
  auto p = Parse("-foo -an stray -srcw 10 -vn -report -sn", ofOutput, false);
  EXPECT_EQ(p->Result, 0);
  EXPECT_EQ(p->O.AudioDisable, 1);
  EXPECT_EQ(p->O.VideoDisable, 1);
  EXPECT_EQ(p->O.SubtitleDisable, 1);
  EXPECT_TRUE(Logged("Invalid option \"stray\" found while parsing options, ignore"));
}

TEST_F(OptionParsing, InformationalAndAliasOptions) {
  // Informational options are skipped with a log line even in strict mode. A bare -b becomes b:v
  // with a warning, and -ab becomes b:a. -qscale is stored for video with a warning, and -aq for
  // audio. -profile gets a v specifier.
  auto p = Parse("-hide_banner -version -b 800k -ab 128k -vsync 7 -qscale 3 -aq 4 -profile high");
  ASSERT_EQ(p->Result, 0) << p->Error;
  EXPECT_TRUE(Logged("options \"hide_banner\" not supported, ignore"));
  EXPECT_TRUE(Logged("Please use -b:a or -b:v, -b is ambiguous"));
  EXPECT_EQ(Codec("b:v"), "800k");
  EXPECT_EQ(Codec("b:a"), "128k");
  EXPECT_TRUE(Logged("The value for \"vsync\" was \"7\" which is invalid"));
  // An invalid vsync value leaves VideoSyncMethod at -1.
  EXPECT_EQ(Task.VideoSyncMethod, -1);
  EXPECT_TRUE(Logged("Please use -q:a or -q:v, -qscale is ambiguous"));
  ASSERT_EQ(p->O.QScale.size(), 2u);
  EXPECT_EQ(p->O.QScale[0].Specifier, "v");
  EXPECT_EQ(p->O.QScale[1].Specifier, "a");
  EXPECT_EQ(Codec("profile:v"), "high");

  struct Sync {
    const char* Value;
    int Method;
  } syncs[] = {{"cfr", 1}, {"VFR", 2}, {"passthrough", 0}, {"drop", 255}, {"-1", -1}, {"2", 2}, {"255", 255}};
  for (const Sync& s : syncs) {
    ASSERT_EQ(Parse(std::string("-vsync ") + s.Value)->Result, 0);
    EXPECT_EQ(Task.VideoSyncMethod, s.Method) << s.Value;
  }
}

TEST_F(OptionParsing, PresetsComeAfterGlobalOptionsAndBeforeTheFilesOwn) {
  // Comment lines and blank lines in the preset text are skipped.
  auto p = Parse("-c:v mpeg4 -g 5", ofOutput, true, "vcodec=libx264<CRLF>crf=20\n# comment\n\ng=7");
  ASSERT_EQ(p->Result, 0) << p->Error;
  // The preset's codec is stored first, the text's own -c:v later wins on lookup.
  EXPECT_EQ(Specs(p->O.CodecNames), "[v]libx264;[v]mpeg4;");
  EXPECT_EQ(Codec("g"), "7");  // a dictionary entry from the presets replaces the text's

  // A preset line without "=" is invalid syntax. Strict mode fails with EINVAL, and lenient mode
  // below skips that line and applies the rest.
  p = Parse("", ofOutput, true, "crf");
  EXPECT_EQ(p->Result, AVERROR(EINVAL));
  EXPECT_EQ(p->Error, "Invalid syntax: \"crf\"\r\nInvalid argument");
  p = Parse("", ofOutput, false, "crf\nthreads=3");
  EXPECT_EQ(p->Result, 0);
  EXPECT_EQ(Codec("threads"), "3");
}

TEST_F(OptionParsing, LogLevelAppliesFlagsAndLevel) {
  // The "+repeat" flag turns off skipping of repeated lines, and "+level" adds level prefixes. The
  // flags are static and carry over to the next parse: after "-repeat+error" the level flag from
  // before remains, and skipping is switched on.
  ASSERT_EQ(Parse("-loglevel +repeat+level+verbose")->Result, 0);
  EXPECT_EQ(Logger.LogLevel(), llVerbose);
  EXPECT_EQ(TFFLogger::LogFlags(), AV_LOG_PRINT_LEVEL);
  EXPECT_EQ(ff::av_log_get_level(), AV_LOG_VERBOSE);
  ASSERT_EQ(Parse("-v -repeat+error")->Result, 0);
  EXPECT_EQ(Logger.LogLevel(), llError);
  EXPECT_EQ(TFFLogger::LogFlags(), AV_LOG_SKIP_REPEATED | AV_LOG_PRINT_LEVEL);
  // The number 48 is AV_LOG_DEBUG, so a numeric level maps onto the logger's named levels.
  ASSERT_EQ(Parse("-v 48")->Result, 0);
  EXPECT_EQ(Logger.LogLevel(), llDebug);
}

TEST_F(OptionParsing, NumbersIgnoreTheUsersDecimalComma) {
  const char* locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"};
  bool set = false;
  // The first installed locale that uses a decimal comma is taken. If none is present the test is
  // skipped.
  for (const char* name : locales)
    if (std::setlocale(LC_ALL, name)) {
      set = true;
      break;
    }
  if (!set) GTEST_SKIP() << "no locale with a decimal comma installed";
  auto p = Parse("-muxdelay 0.5 -TimeStart 1.25");
  // The locale is reset to "C" before any ASSERT, so a failure cannot leave the comma locale in
  // force for later tests.
  std::setlocale(LC_ALL, "C");
  ASSERT_EQ(p->Result, 0) << p->Error;
  EXPECT_EQ(p->O.MuxMaxDelay, 0.5f);
  EXPECT_EQ(p->O.StartTime, 1250000);
}

TEST_F(OptionParsing, TargetPresets) {
  // A target fills codecs, format, frame size and rate, a codec bitrate and the muxer's muxrate in
  // one step.
  auto p = Parse("-target pal-dvd");
  ASSERT_EQ(p->Result, 0) << p->Error;
  EXPECT_EQ(Specs(p->O.CodecNames), "[v]mpeg2video;[a]ac3;");
  EXPECT_EQ(p->O.Format, "dvd");
  EXPECT_EQ(Specs(p->O.FrameSizes), "[]720x576;");
  EXPECT_EQ(Specs(p->O.FrameRates), "[]25;");
  EXPECT_EQ(Codec("b:v"), "6000000");
  EXPECT_EQ(FormatOpt("muxrate"), "10080000");

  p = Parse("-target ntsc-vcd");
  EXPECT_EQ(Specs(p->O.FrameSizes), "[]352x240;");
  EXPECT_EQ(Specs(p->O.FrameRates), "[]30000/1001;");

  // A target without a known prefix and an unknown standard both throw. The stored error text
  // equals the exception text, and after the loop it holds the last one's text.
  for (const char* text : {"-target dvd", "-target pal-laserdisc"}) {
    try {
      Parse(text);
      ADD_FAILURE() << text;
    } catch (const FFmpegException& e) {
      EXPECT_EQ(Task.LastErrorText, e.what());
    }
  }
  EXPECT_EQ(Task.LastErrorText, "Unknown target: pal-laserdisc");
}

TEST_F(OptionParsing, OtherHandlers) {
  // The quoted filter graph reaches FilterGraphs without its quotes.
  auto p = Parse("-timecode 01:00:00:00 -channel_layout 5.1 -streamid 1:33 -attach cover.png -vf scale=320:240 "
                 "-af volume=2 -vstats_file stats.log -sdp_file out.sdp -filter_complex \"[0:v]null[o]\"");
  ASSERT_EQ(p->Result, 0) << p->Error;
  // -timecode is stored twice: as global metadata under specifier g, and as the gop_timecode codec
  // option.
  EXPECT_EQ(Specs(p->O.Metadata), "[g]timecode=01:00:00:00;");
  EXPECT_EQ(Codec("gop_timecode"), "01:00:00:00");
  // The 5.1 layout is stored as its channel count, 6.
  EXPECT_EQ(Specs(p->O.AudioChannels), "[]6;");
  // The map must have at least two slots before index 1, set by "-streamid 1:33", can be read.
  ASSERT_GE(Task.StreamIdMap.size(), 2u);
  EXPECT_EQ(Task.StreamIdMap[1], 33);
  ASSERT_EQ(p->O.AttachmentFiles.size(), 1u);
  EXPECT_EQ(Specs(p->O.Filters), "[v]scale=320:240;[a]volume=2;");
  EXPECT_EQ(Task.VstatsFileName, "stats.log");
  EXPECT_EQ(Task.SdpFileName, "out.sdp");
  ASSERT_EQ(Task.FilterGraphs.size(), 1u);
  EXPECT_EQ(Task.FilterGraphs[0]->GraphDesc, "[0:v]null[o]");

  // An invalid bit depth is only logged, so the hook option after it and -an still parse and the
  // result stays 0.
  p = Parse("-VideoHookBitsPixel 12 -VideoInputHook -an");
  EXPECT_EQ(p->Result, 0);  // a bad depth is only logged
  EXPECT_TRUE(Logged("Invalid BitsPixel 12"));

  p = Parse("-fpre /nonexistent/preset.ffpreset");
  // A missing preset file fails with ENOENT. The text joins the not-found line, the set-value line
  // and the error text.
  EXPECT_EQ(p->Error, "Preset file \"/nonexistent/preset.ffpreset\" not found\r\nFailed to set value "
                      "\"/nonexistent/preset.ffpreset\" for option \"fpre\": No such file or directory\r\n"
                      "No such file or directory");
}
