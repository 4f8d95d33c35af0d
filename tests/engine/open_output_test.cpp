// Opening a task's output: which streams it gets, what each stream takes
// from the argument text, what is carried over from the inputs, and that a
// failed open leaves neither records nor an empty file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "task_fixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Fixture that writes source files into the test folder through Make and reads back the output
// records the task built.
class OpenOutput : public TTaskFixture {
protected:
  // Video 640x360 and 1920x1080, audio stereo and 5.1, in that order, all
  // marked default so that only size and channels decide.
  std::string MakeFourStreams() {
    return Make("four.mkv",
                "-f lavfi -i testsrc2=size=640x360:rate=5:duration=1 -f lavfi -i testsrc2=size=1920x1080:rate=5:"
                "duration=1 -f lavfi -i sine=duration=1,aformat=channel_layouts=stereo -f lavfi -i "
                "sine=duration=1,aformat=channel_layouts=5.1 -map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a flac -disposition:v default -disposition:a default "
                "-default_mode passthrough");
  }
  // The default name video.mkv is the path ComplexGraphErrors opens directly; extra is appended to
  // the argument text.
  std::string MakeVideoOnly(const std::string& name = "video.mkv", const std::string& extra = "") {
    return Make(name, "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v mpeg4 " + extra);
  }
  // Video and audio clip of about four seconds, cut to the same length by -shortest; extra is
  // appended after the codec choices.
  std::string MakeClip(const std::string& extra = "") {
    return Make("clip.mkv",
                "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=duration=4 -c:v mpeg4 "
                "-c:a flac -shortest " +
                    extra);
  }

  // at() throws std::out_of_range for a missing stream instead of reading past the list.
  const TOutputStream& Ost(size_t i) { return *Task.OutputStreams.at(i); }
  AVMediaType TypeOf(size_t i) { return Ost(i).St->codecpar->codec_type; }
  std::string Meta(AVDictionary* dict, const char* key) {
    const AVDictionaryEntry* e = ff::av_dict_get(dict, key, nullptr, AV_DICT_MATCH_CASE);
    return e ? e->value : "<none>";
  }
};

}  // namespace

// With no -map, the output gets one video and one audio stream chosen from the input.
TEST_F(OpenOutput, AutomaticChoiceTakesTheBiggestPictureAndTheMostChannels) {
  ASSERT_EQ(Open("", MakeFourStreams()), 0) << Task.LastErrorText;
  ASSERT_EQ(OpenOut("", Path("out.mp4")), 0) << Task.LastErrorText;
  ASSERT_EQ(Task.OutputStreams.size(), 2u);
  // Between 640x360 and 1920x1080 the larger picture wins; between stereo and 5.1 the six channels
  // win.
  EXPECT_EQ(Ost(0).SourceIndex, 1);  // 1920x1080
  EXPECT_EQ(Ost(1).SourceIndex, 3);  // 5.1
  EXPECT_TRUE(Ost(0).EncodingNeeded);
  // With no -c:v the encoder is the container's default video codec for this name, as
  // av_guess_codec reports it.
  EXPECT_EQ(Ost(0).Enc->id, ff::av_guess_codec(Task.OutputFiles[0]->Ctx->oformat, nullptr, Path("out.mp4").c_str(),
                                                nullptr, AVMEDIA_TYPE_VIDEO));
  // Used streams are read; the others stay discarded.
  EXPECT_EQ(Task.InputStreams[1]->Discard, 0);
  // The unused 640x360 stream keeps Discard at 1.
  EXPECT_EQ(Task.InputStreams[0]->Discard, 1);
  EXPECT_EQ(Task.InputStreams[1]->DecodingNeeded, DecodingForOst);
  // Each encoded stream got its one-to-one graph.
  ASSERT_EQ(Task.FilterGraphs.size(), 2u);
  // Stream and graph are linked both ways: the output stream points at the graph's output filter,
  // and the input stream lists the graph's input filter.
  EXPECT_EQ(Ost(0).Filter, Task.FilterGraphs[0]->Outputs[0].get());
  EXPECT_EQ(Task.InputStreams[1]->Filters.at(0), Task.FilterGraphs[0]->Inputs[0].get());
  // Without -vf or -af the graphs are the pass-through null and anull.
  EXPECT_EQ(Ost(0).AvFilter, "null");
  EXPECT_EQ(Ost(1).AvFilter, "anull");

  // Per kind, -vn / -an leave that kind out; an audio-only container takes no video.
  ASSERT_EQ(OpenOut("-vn", Path("audio.mka")), 1) << Task.LastErrorText;
  // audio.mka adds only the audio stream, so the count goes from 2 to 3.
  ASSERT_EQ(Task.OutputStreams.size(), 3u);
  EXPECT_EQ(TypeOf(2), AVMEDIA_TYPE_AUDIO);
  // WAV takes no video, so the automatic choice gives it just the audio stream.
  ASSERT_EQ(OpenOut("", Path("sound.wav")), 2) << Task.LastErrorText;
  EXPECT_EQ(Task.OutputStreams.size(), 4u);
  // OstIndex is the global index of the output's first stream; the earlier outputs hold streams 0
  // to 2.
  EXPECT_EQ(Task.OutputFiles[2]->OstIndex, 3);
}

// The 3000x2000 still image would win on size, but an attached picture is left out of the
// automatic video choice.
TEST_F(OpenOutput, CoverPictureNeverBeatsRealVideo) {
  // The cover is big enough to win on size alone.
  const std::string clip = Make("cover.mp4",
                                "-f lavfi -i testsrc2=size=320x240:rate=5:duration=1 -f lavfi -i "
                                "color=red:size=3000x2000:duration=0.04 -map 0 -map 1 -c:v:0 mpeg4 -c:v:1 png "
                                "-frames:v:1 1 -disposition:v:1 attached_pic");
  ASSERT_EQ(Open("", clip), 0) << Task.LastErrorText;
  ASSERT_EQ(Task.InputStreams.size(), 2u);
  // The input's stream order is not assumed; the cover is found by its disposition.
  const int cover = (Task.InputStreams[0]->St->disposition & AV_DISPOSITION_ATTACHED_PIC) ? 0 : 1;
  ASSERT_TRUE(Task.InputStreams[cover]->St->disposition & AV_DISPOSITION_ATTACHED_PIC);
  ASSERT_EQ(OpenOut("", Path("out.mkv")), 0) << Task.LastErrorText;
  ASSERT_EQ(Task.OutputStreams.size(), 1u);
  // 1 - cover is the index of the other, real video stream.
  EXPECT_EQ(Ost(0).SourceIndex, 1 - cover);
}

TEST_F(OpenOutput, MapsSelectAndFailWithTheirTexts) {
  const std::string video = MakeVideoOnly();
  ASSERT_EQ(Open("", video), 0) << Task.LastErrorText;
  // The trailing ? turns the unmatched audio map into no stream instead of an error.
  ASSERT_EQ(OpenOut("-map 0:v -map 0:a?", Path("a.mkv")), 0) << Task.LastErrorText;
  ASSERT_EQ(Task.OutputStreams.size(), 1u);

  // Each row must return -1, leave one output file and one output stream, and create no file on
  // disk.
  struct Case {
    const char* Options;
    const char* Error;
  } cases[] = {
      {"-map 0:a", "Stream map \"0:a\" matches no streams.\r\nTo ignore this, add a trailing \"?\" to the map."},
      {"-map 3", "Invalid input file index: 3."},
      {"-map 0,4", "Invalid sync file index: 4."},
      {"-map 0,0:a", "Sync stream specification in map 0,0:a does not match any streams."},
      {"-map [out", "Invalid output link label: [out."},
      {"-map [nolabel]",
       "Output with label \"nolabel\" does not exist in any defined filter graph, or was already used elsewhere."},
      {"-map 0:v -c:v nosuchencoder", "Unknown encoder \"nosuchencoder\""},
      {"-map 0:v -c:v flac", "Invalid encoder type \"flac\""},
      {"-vn", "Output file #1 does not contain any stream"},
  };
  // The -vn row names output file #1 because output #0 was opened above; on a video-only input -vn
  // leaves no stream at all.
  for (const Case& c : cases) {
    EXPECT_EQ(OpenOut(c.Options, Path("b.mkv")), -1) << c.Options;
    EXPECT_EQ(Task.LastErrorText, c.Error) << c.Options;
    EXPECT_EQ(Task.OutputFiles.size(), 1u) << c.Options;
    EXPECT_EQ(Task.OutputStreams.size(), 1u) << c.Options;
    EXPECT_FALSE(fs::exists(Path("b.mkv"))) << c.Options;
  }

  // A negative map takes back what an earlier one added.
  ASSERT_EQ(OpenOut("-map 0 -map -0:v -map 0:v -c:v copy", Path("c.mkv")), 1) << Task.LastErrorText;
  // -map 0 adds the video, -map -0:v takes it away and -map 0:v adds it again, so this output has
  // one stream.
  ASSERT_EQ(Task.OutputStreams.size(), 2u);
  EXPECT_TRUE(Ost(1).StreamCopy);
  // A copied stream has neither an encoder nor a filter graph.
  EXPECT_EQ(Ost(1).Enc, nullptr);
  EXPECT_EQ(Ost(1).Filter, nullptr);
  EXPECT_EQ(Task.InputStreams[0]->DecodingNeeded, DecodingForOst);  // from the first output
}

TEST_F(OpenOutput, DisabledInputStreamsCannotBeMapped) {
  // -an on the input disables its audio for every later output.
  ASSERT_EQ(Open("-an", MakeClip()), 0) << Task.LastErrorText;
  EXPECT_EQ(OpenOut("-map 0:a", Path("a.mkv")), -1);
  // A disabled stream gets its own text, distinct from the one for a map that matches nothing.
  EXPECT_EQ(Task.LastErrorText,
            "Stream map \"0:a\" matches disabled streams.\r\nTo ignore this, add a trailing \"?\" to the map.");
  EXPECT_EQ(OpenOut("-map 0,0:a", Path("a.mkv")), -1);
  // The sync part of a map is checked against disabled streams too.
  EXPECT_EQ(Task.LastErrorText, "Sync stream specification in map 0,0:a matches a disabled input stream.");
  // Automatic choice skips it; -an on the output skips mapped audio.
  ASSERT_EQ(OpenOut("", Path("b.mkv")), 0) << Task.LastErrorText;
  // The automatic choice leaves the disabled audio out, so only video is mapped.
  EXPECT_EQ(Task.OutputStreams.size(), 1u);
  // Both video maps give a stream, so the count grows from 1 to 3.
  ASSERT_EQ(OpenOut("-map 0:v -map 0,0:v -an", Path("c.mkv")), 1) << Task.LastErrorText;
  EXPECT_EQ(Task.OutputStreams.size(), 3u);
}

// Every option is given once for one output; the checks read each back from the stream record, the
// encoder context or the output filter.
TEST_F(OpenOutput, PerStreamOptionsReachTheStream) {
  ASSERT_EQ(Open("", MakeClip()), 0) << Task.LastErrorText;
  std::string matrix = "1";
  // The matrix has 64 coefficients 1, 2, …, 64: the loop appends i + 1 for i from 1 to 63, so the
  // last is 64.
  for (int i = 1; i < 64; ++i) matrix += "," + std::to_string(i + 1);
  ASSERT_EQ(OpenOut("-c:v mpeg4 -c:a pcm_s24le -r 30 -aspect 16:9 -s 160x120 -pix_fmt +yuv420p -intra_matrix " +
                        matrix +
                        " -rc_override 0,10,2/11,20,-50 -tag:v xvid -q:v 3 -disposition:a default "
                        "-max_muxing_queue_size 400 -streamid 1:33 -time_base:v 1:90000 -enc_time_base:a -1 "
                        "-frames:v 100 -copypriorss:a 1 -top:v 1 -force_key_frames 0,1 -ac 1 -ar 22050 -sample_fmt "
                        "s32 -af volume=2 -apad:a pad_len=10 -vf scale=80:60 -bsf:a null",
                    Path("out.mkv")),
            0)
      << Task.LastErrorText;
  const TOutputStream& v = Ost(0);
  const TOutputStream& a = Ost(1);
  // -r 30 gives a rate of 30/1 and -aspect 16:9 a numerator of 16.
  EXPECT_EQ(v.FrameRate.num, 30);
  EXPECT_EQ(v.FrameAspectRatio.num, 16);
  EXPECT_EQ(v.EncCtx->width, 160);
  EXPECT_EQ(v.EncCtx->pix_fmt, AV_PIX_FMT_YUV420P);
  // The + before yuv420p asks to keep that pixel format, which sets KeepPixFmt.
  EXPECT_TRUE(v.KeepPixFmt);
  ASSERT_NE(v.EncCtx->intra_matrix, nullptr);
  EXPECT_EQ(v.EncCtx->intra_matrix[63], 64);
  ASSERT_EQ(v.EncCtx->rc_override_count, 2);
  // The first rc_override entry, frames 0 to 10, has quantizer 2.
  EXPECT_EQ(v.EncCtx->rc_override[0].qscale, 2);
  // The second entry, frames 11 to 20, has a negative value, so it sets no quantizer and becomes a
  // quality factor: -50 is negated and divided by 100, giving 0.5.
  EXPECT_EQ(v.EncCtx->rc_override[1].qscale, 0);
  EXPECT_FLOAT_EQ(v.EncCtx->rc_override[1].quality_factor, 0.5f);
  // -tag:v xvid is stored as its four-character code.
  EXPECT_EQ(v.St->codecpar->codec_tag, MKTAG('x', 'v', 'i', 'd'));
  EXPECT_TRUE(v.EncCtx->flags & AV_CODEC_FLAG_QSCALE);
  // -q:v turns on fixed-quality mode with a global quality of 3 times 118, FFmpeg's
  // quantizer-to-lambda factor.
  EXPECT_EQ(v.EncCtx->global_quality, 3 * 118);
  EXPECT_EQ(v.St->time_base.den, 90000);
  EXPECT_EQ(v.MaxFrames, 100);
  EXPECT_EQ(v.TopFieldFirst, 1);
  EXPECT_EQ(v.ForcedKeyframes, "0,1");
  EXPECT_EQ(v.AvFilter, "scale=80:60");
  EXPECT_EQ(a.Disposition, "default");
  EXPECT_EQ(a.MaxMuxingQueueSize, 400);
  EXPECT_EQ(a.St->id, 33);
  // -enc_time_base:a -1 is kept as given, with numerator -1.
  EXPECT_EQ(a.EncTimebase.num, -1);
  EXPECT_EQ(a.CopyPriorStart, 1);
  // -ac 1, -ar 22050 and -sample_fmt s32 reach the audio encoder context.
  EXPECT_EQ(a.EncCtx->ch_layout.nb_channels, 1);
  EXPECT_EQ(a.EncCtx->sample_rate, 22050);
  EXPECT_EQ(a.EncCtx->sample_fmt, AV_SAMPLE_FMT_S32);
  EXPECT_EQ(a.AvFilter, "volume=2");
  EXPECT_EQ(a.Apad, "pad_len=10");
  // -bsf:a null still creates a bitstream filter context.
  EXPECT_NE(a.BsfCtx, nullptr);
  // -frames:v limits only the video, so the audio keeps MaxInt64 as its no-limit value.
  EXPECT_EQ(a.MaxFrames, MaxInt64);
  EXPECT_STREQ(a.SwrOpts.Get("output_sample_bits"), "24");  // a 24-bit encoder
  // The graph's output asks for what the encoders want.
  EXPECT_EQ(v.Filter->Width, 160);
  EXPECT_EQ(v.Filter->Format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(a.Filter->SampleRate, 22050);
  EXPECT_EQ(a.Filter->ChannelLayout.nb_channels, 1);
  EXPECT_EQ(a.Filter->ChannelLayout.order, AV_CHANNEL_ORDER_NATIVE);
  // The audio output filter must carry either a list of allowed formats or one chosen format.
  EXPECT_FALSE(a.Filter->Formats.empty() && a.Filter->Format < 0);
}

// Once the first output is open, every later output that fails must return -1 and leave nothing of
// itself behind.
TEST_F(OpenOutput, BadPerStreamValuesAreFatal) {
  ASSERT_EQ(Open("", MakeClip()), 0) << Task.LastErrorText;
  // Each row pairs an output option text with a fragment of the error it must give; the -pass 2
  // row fails because the log file it names cannot be read.
  struct Case {
    std::string Options;
    std::string Error;
  } cases[] = {
      {"-r:v nonsense", "Invalid framerate value: nonsense"},
      {"-aspect 0:1", "Invalid aspect ratio: 0:1"},
      {"-s 12xq", "Invalid frame size: 12xq."},
      {"-pix_fmt nosuchformat", "Unknown pixel format requested: nosuchformat."},
      {"-intra_matrix 1,2,x", "Syntax error in matrix \"1,2,x\" at coeff 2"},
      {"-inter_matrix 1,2,3", "Syntax error in matrix \"1,2,3\" at coeff 2"},
      {"-rc_override 0,10", "error parsing rc_override"},
      {"-time_base:v 0:1", "Invalid time base: 0:1"},
      {"-enc_time_base:v 1:0", "Invalid time base: 1:0"},
      {"-sample_fmt nosuch", "Invalid sample format \"nosuch\""},
      {"-bsf:v nosuchbsf", "Error parsing bitstream filter sequence \"nosuchbsf\": Bitstream filter not found"},
      {"-c:v copy -vf scale=8:8",
       "Filtergraph \"scale=8:8\" was defined for video output stream 1:0 but codec copy was selected.\r\n"
       "Filtering and streamcopy cannot be used together."},
      {"-filter:v null -filter_script:v graph.txt", "Both -filter and -filter_script set for output stream #1:0."},
      {"-filter_script:v missing.txt", "get_ost_filters() failed"},
      {"-c:v mpeg4 -pass 2", "Error reading log file \"ffencoder2pass-0.log\" for pass-2 encoding"},
      {"-skip_frame nokey", "is not an encoding option."},
      {"-map_chapters 5", "Invalid input file index 5 in chapter mapping."},
      {"-map_metadata 0:x", "Invalid metadata type x."},
      {"-map_metadata:s 3", "Invalid input file index 3 while processing metadata maps"},
      {"-map_metadata:sx 0", "Invalid metadata specifier sx."},
      {"-map_metadata:c:2 0", "Invalid chapter index 2 while processing metadata maps."},
      {"-map_metadata 0:s:s", "Stream specifier s does not match  any streams."},
      {"-metadata title", "No \"=\" character in metadata string title."},
      {"-metadata:c:0 title=x", "Invalid chapter index 0 in metadata specifier."},
      {"-metadata:p:1 title=x", "Invalid program index 1 in metadata specifier."},
      {"-program title=x:st", "No \"=\" character in program string title=x:st."},
      {"-program colour=red", "Unknown program key colour."},
      {"-program \"\"", "program string is empty."},
      {"-attach missing.ttf", "Could not open attachment file missing.ttf."},
  };
  // The first output opens fine; every failing one after it leaves the task as it was.
  ASSERT_EQ(OpenOut("", Path("first.mkv")), 0) << Task.LastErrorText;
  // Errors are matched as substrings because some texts carry more before them, such as the option
  // name before "is not an encoding option."
  for (const Case& c : cases) {
    EXPECT_EQ(OpenOut(c.Options, Path("out.mkv")), -1) << c.Options;
    EXPECT_NE(Task.LastErrorText.find(c.Error), std::string::npos) << c.Options << " gave " << Task.LastErrorText;
    // The first output's two streams, its two graphs and the single filter link on input stream 0
    // must all stay as they were.
    EXPECT_EQ(Task.OutputFiles.size(), 1u) << c.Options;
    EXPECT_EQ(Task.OutputStreams.size(), 2u) << c.Options;
    EXPECT_EQ(Task.FilterGraphs.size(), 2u) << c.Options;
    EXPECT_EQ(Task.InputStreams[0]->Filters.size(), 1u) << c.Options;
    EXPECT_FALSE(fs::exists(Path("out.mkv"))) << c.Options;
  }
  // No failure touches the file the first output created.
  EXPECT_TRUE(fs::exists(Path("first.mkv")));
}

TEST_F(OpenOutput, FailedOpenRestoresTheInputsItStartedToUse) {
  ASSERT_EQ(Open("", MakeClip()), 0) << Task.LastErrorText;
  // -map_chapters 9 names an input that does not exist, so the open fails.
  EXPECT_EQ(OpenOut("-map_chapters 9", Path("out.mkv")), -1);
  // Every input stream must be back to discarded, with no decoding wanted and no graph input, as
  // it was before the call.
  for (const auto& ist : Task.InputStreams) {
    EXPECT_EQ(ist->Discard, 1);
    EXPECT_EQ(ist->DecodingNeeded, 0);
    EXPECT_EQ(ist->St->discard, AVDISCARD_ALL);
    EXPECT_TRUE(ist->Filters.empty());
  }
  EXPECT_TRUE(Task.FilterGraphs.empty());
  // TotalDuration is back at -1, the unset value.
  EXPECT_EQ(Task.TotalDuration, -1);
}

TEST_F(OpenOutput, FileNamesAndTheFilesOnDisk) {
  const std::string clip = MakeClip();
  ASSERT_EQ(Open("", clip), 0) << Task.LastErrorText;
  // The size is kept to show later that the input is never written.
  const auto sizeBefore = fs::file_size(clip);

  // No container for the name.
  EXPECT_EQ(OpenOut("", Path("out.nosuchext")), -1);
  // No container matches the extension, so the open fails with the EINVAL text.
  EXPECT_EQ(Task.LastErrorText, Path("out.nosuchext") + ": Invalid argument");
  // A folder that does not exist.
  EXPECT_EQ(OpenOut("", Path("nofolder/out.mkv")), AVERROR(ENOENT));
  EXPECT_EQ(Task.LastErrorText, Path("nofolder/out.mkv") + ": No such file or directory");
  // Never onto the input being read, by any name.
  EXPECT_EQ(OpenOut("", Path("./clip.mkv")), AVERROR(EINVAL));
  // ./clip.mkv is the input under another spelling, and the check still catches it and returns
  // EINVAL.
  EXPECT_EQ(Task.LastErrorText, "Output " + Path("./clip.mkv") + " same as Input #0 - refusing to overwrite it.");
  EXPECT_EQ(fs::file_size(clip), sizeBefore);
  // None of the three failures kept an output record.
  EXPECT_TRUE(Task.OutputFiles.empty());

  // An existing output is replaced, with or without -n.
  for (const char* options : {"", "-n"}) {
    // The names are existing.mkv and existing-n.mkv, one for each option text.
    const std::string out = Path(std::string("existing") + options + ".mkv");
    { std::ofstream(out) << "old contents"; }
    const int index = OpenOut(options, out);
    ASSERT_GE(index, 0) << Task.LastErrorText;
    // A size of zero shows the old contents were truncated on open, with -n as well.
    EXPECT_EQ(fs::file_size(out), 0u) << options;
  }
}

// Total duration starts unset (-1) and changes only when an output sets a limit.
TEST_F(OpenOutput, TotalDurationComesFromTheLongestLimit) {
  ASSERT_EQ(Open("", Make("long.mkv", "-f lavfi -i testsrc2=size=64x48:rate=5:duration=60 -c:v mpeg4")), 0)
      << Task.LastErrorText;
  // The 60-second source is expected within 0.3 s.
  EXPECT_NEAR(static_cast<double>(Task.LongestInputDuration), 60e6, 0.3e6);
  ASSERT_EQ(OpenOut("", Path("a.mkv")), 0) << Task.LastErrorText;
  EXPECT_EQ(Task.TotalDuration, -1);  // the run falls back to the input's length
  ASSERT_EQ(OpenOut("-t 30", Path("b.mkv")), 1) << Task.LastErrorText;
  // -t 30 is 30,000,000 µs.
  EXPECT_EQ(Task.TotalDuration, 30000000);
  ASSERT_EQ(OpenOut("-t 20", Path("c.mkv")), 2) << Task.LastErrorText;
  // The shorter -t 20 does not lower it, so a longer limit is kept.
  EXPECT_EQ(Task.TotalDuration, 30000000);
  EXPECT_EQ(OpenOut("-ss 20 -to 10", Path("d.mkv")), -1);
  EXPECT_EQ(Task.LastErrorText, "-to value smaller than -ss; aborting.");
  ASSERT_EQ(OpenOut("-ss 5 -to 45", Path("e.mkv")), 3) << Task.LastErrorText;
  // -ss 5 -to 45 records 45 − 5 = 40 s, starting at 5 s.
  EXPECT_EQ(Task.OutputFiles[3]->RecordingTime, 40000000);
  EXPECT_EQ(Task.OutputFiles[3]->StartTime, 5000000);
}

TEST_F(OpenOutput, FramesWithoutSpecifierWarnsForAudio) {
  ASSERT_EQ(Open("", MakeClip()), 0) << Task.LastErrorText;
  // -frames without :v applies to every stream, audio included, and logs a hint.
  ASSERT_EQ(OpenOut("-frames 100", Path("out.mkv")), 0) << Task.LastErrorText;
  EXPECT_TRUE(Logged("Applying unspecific -frames to non video streams, maybe you meant -vframes ?"));
  // The video, stream 0, takes the 100-frame limit.
  EXPECT_EQ(Ost(0).MaxFrames, 100);
}

TEST_F(OpenOutput, TwoPassLogFiles) {
  ASSERT_EQ(Open("", MakeVideoOnly()), 0) << Task.LastErrorText;
  // Pass 1 opens a log file in the test folder and sets the PASS1 flag both on the context and in
  // the encoder options.
  ASSERT_EQ(OpenOut("-c:v mpeg4 -pass 1", Path("a.mkv")), 0) << Task.LastErrorText;
  EXPECT_NE(Ost(0).LogFile, nullptr);
  EXPECT_TRUE(fs::exists(Folder / "ffencoder2pass-0.log"));
  EXPECT_TRUE(Ost(0).EncCtx->flags & AV_CODEC_FLAG_PASS1);
  EXPECT_STREQ(Ost(0).EncoderOpts.Get("flags"), "+pass1");

  { std::ofstream(Path("mine-1.log")) << "statistics"; }
  // Pass 2 with the prefix mine reads mine-1.log, written just above, into stats_in; -rc_override
  // is accepted with it.
  ASSERT_EQ(OpenOut("-c:v mpeg4 -pass 2 -passlogfile mine -rc_override 0,1,2", Path("b.mkv")), 1)
      << Task.LastErrorText;
  EXPECT_STREQ(Ost(1).EncCtx->stats_in, "statistics");

  const AVCodec* x264 = ff::avcodec_find_encoder_by_name("libx264");
  // The libx264 part runs only when that encoder is built in.
  if (x264 == nullptr) return;
  ASSERT_EQ(OpenOut("-c:v libx264 -pass 3", Path("c.mkv")), 2) << Task.LastErrorText;
  // For libx264 the log name goes into its stats option, and the task opens no log file itself.
  EXPECT_STREQ(Ost(2).EncoderOpts.Get("stats"), "ffencoder2pass-0.log");
  EXPECT_EQ(Ost(2).LogFile, nullptr);
}

TEST_F(OpenOutput, ComplexGraphsBindTheirPads) {
  ASSERT_EQ(Open("", MakeClip()), 0) << Task.LastErrorText;
  // split feeds the labels [a] and [b]; the anull output has no label.
  ASSERT_EQ(OpenOut("-filter_complex \"[0:v]split[a][b];[0:a]anull\" -map [b]", Path("a.mkv")), 0)
      << Task.LastErrorText;
  ASSERT_EQ(Task.FilterGraphs.size(), 1u);
  const TFilterGraph& fg = *Task.FilterGraphs[0];
  ASSERT_EQ(fg.Inputs.size(), 2u);
  // Each graph input is bound to the input stream its label names.
  EXPECT_EQ(fg.Inputs[0]->Ist, Task.InputStreams[0].get());
  EXPECT_EQ(fg.Inputs[0]->Name, "Parsed_split_0");
  EXPECT_EQ(fg.Inputs[1]->Ist, Task.InputStreams[1].get());
  // Feeding a complex graph marks the stream as decoded for a filter rather than for one output
  // stream.
  EXPECT_EQ(Task.InputStreams[0]->DecodingNeeded, DecodingForFilter);
  ASSERT_EQ(fg.Outputs.size(), 3u);
  // Finds an output filter by name, or returns nullptr, which the ASSERT below rejects.
  auto output = [&](const std::string& name) -> TOutputFilter* {
    for (const auto& f : fg.Outputs)
      if (f->Name == name) return f.get();
    return nullptr;
  };
  TOutputFilter* a = output("Parsed_split_0:output0");
  TOutputFilter* b = output("Parsed_split_0:output1");
  TOutputFilter* audio = output("Parsed_anull_1");
  ASSERT_TRUE(a && b && audio);
  EXPECT_EQ(a->Type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(audio->Type, AVMEDIA_TYPE_AUDIO);
  // The unlabelled audio output took a stream of its own, then [b] by its label.
  ASSERT_EQ(Task.OutputStreams.size(), 2u);
  // The audio is stream 0 because the unlabelled output is bound before the stream for -map [b].
  EXPECT_EQ(TypeOf(0), AVMEDIA_TYPE_AUDIO);
  EXPECT_EQ(Ost(0).Filter, audio);
  EXPECT_EQ(Ost(1).Filter, b);
  EXPECT_EQ(b->Ost, Task.OutputStreams[1].get());
  // A stream fed by a filter has no source input stream, so SourceIndex is -1.
  EXPECT_EQ(Ost(1).SourceIndex, -1);
  // OutTmp holds a label while its pad is free: binding [b] cleared it, while [a] still has it.
  EXPECT_EQ(a->OutTmp, std::optional<std::string>("a"));
  EXPECT_FALSE(b->OutTmp.has_value());

  // Label [a] is still free for the next output; [b] is used.
  EXPECT_EQ(OpenOut("-map [b]", Path("b.mkv")), -1);
  EXPECT_EQ(Task.LastErrorText,
            "Output with label \"b\" does not exist in any defined filter graph, or was already used elsewhere.");
  // Stream copy and a simple filter are both refused for a stream fed from the complex graph.
  EXPECT_EQ(OpenOut("-map [a] -c:v copy", Path("b.mkv")), -1);
  EXPECT_EQ(Task.LastErrorText,
            "Streamcopy requested for output stream 1:0, which is fed from a complex filtergraph. Filtering and "
            "streamcopy cannot be used together.");
  EXPECT_EQ(OpenOut("-map [a] -vf null", Path("b.mkv")), -1);
  EXPECT_EQ(Task.LastErrorText,
            "Filtergraph \"null\" was specified through the -vf/-af/-filter option for output stream 1:0, which is "
            "fed from a complex filtergraph.\r\n-vf/-af/-filter and -filter_complex cannot be used together for the "
            "same stream.");
  EXPECT_EQ(a->OutTmp, std::optional<std::string>("a"));  // failed binds gave the pad back
  EXPECT_EQ(a->Ost, nullptr);
  // With the failed binds undone, [a] binds to the new output as stream 2.
  ASSERT_EQ(OpenOut("-map [a]", Path("b.mkv")), 1) << Task.LastErrorText;
  EXPECT_EQ(Ost(2).Filter, a);
}

// Each row is a -filter_complex text that must fail with exactly the text shown.
TEST_F(OpenOutput, ComplexGraphErrors) {
  ASSERT_EQ(Open("", MakeVideoOnly()), 0) << Task.LastErrorText;
  struct Case {
    const char* Graph;
    std::string Error;
  } cases[] = {
      {"[3:v]null", "Invalid file index 3 in filtergraph description [3:v]null."},
      {"[0:a]anull", "Stream specifier \"a\" in filtergraph description [0:a]anull matches no streams."},
      {"anull", "Cannot find a matching stream for unlabeled input pad 0 on filter Parsed_anull_0"},
      {"nosuchfilter", "Error initializing complex filters: Invalid argument"},
  };
  // A fresh task for each row keeps one failed graph from affecting the next row.
  for (const Case& c : cases) {
    TCustomFFmpegOpt task;
    // The option table is built and the parse context reset before the input open and again before
    // the output open, so each file's options parse into their own group.
    task.BuildOptionTable();
    task.Opts.InitParseContext();
    TOptionsContext in;
    in.Group = &task.Opts.CurrentGroup;
    // video.mkv was written by MakeVideoOnly above into the same folder.
    ASSERT_EQ(task.OpenInputFile(&in, "", Path("video.mkv"), ""), 0);
    task.Opts.InitParseContext();
    TOptionsContext out;
    out.Group = &task.Opts.CurrentGroup;
    int result = 0;
    // Some graph errors throw instead of returning; both count as failure.
    try {
      result = task.OpenOutputFile(&out, std::string("-filter_complex \"") + c.Graph + "\"", Path("o.mkv"), "");
    } catch (const FFmpegException&) {
      result = -1;
    }
    EXPECT_LT(result, 0) << c.Graph;
    EXPECT_EQ(task.LastErrorText, c.Error) << c.Graph;
  }
}

// The source gets its global metadata and chapters from an FFMETADATA text read as a third input.
TEST_F(OpenOutput, ChaptersMetadataProgramsAndAttachments) {
  {
    std::ofstream meta(Path("meta.txt"));
    // Three chapters in milliseconds: 0–1000, 1000–3000 and 3600–4000.
    meta << ";FFMETADATA1\ntitle=Source title\ncreation_time=2020-01-01T00:00:00Z\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=3000\ntitle=Two\n"
            "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3600\nEND=4000\ntitle=Three\n";
  }
  const std::string clip = Make("chapters.mkv",
                                "-f lavfi -i testsrc2=size=64x48:rate=5:duration=4 -f lavfi -i sine=duration=4 "
                                "-i '" + Path("meta.txt") + "' -map 0 -map 1 -map_metadata 2 -map_chapters 2 "
                                "-metadata:s:a language=fre -c:v mpeg4 -c:a flac");
  { std::ofstream(Path("font.ttf")) << "not really a font"; }
  ASSERT_EQ(Open("", clip), 0) << Task.LastErrorText;

  // -ss 1.5 -t 2 keeps 1500 to 3500 ms of the source.
  ASSERT_EQ(OpenOut("-ss 1.5 -t 2 -attach font.ttf -metadata:s:t mimetype=font/ttf -metadata artist=Me "
                    "-metadata:s:v rotate=90 -metadata:s:v handler= -program title=Main:st=0:st=1",
                    Path("out.mkv")),
            0)
      << Task.LastErrorText;
  AVFormatContext* oc = Task.OutputFiles[0]->Ctx;
  // Chapters shifted by -ss: "One" ends before it, "Three" starts after -t.
  ASSERT_EQ(oc->nb_chapters, 1u);
  // "Two" runs from 1000 to 3000; shifted by −1500, its start of −500 is clamped to 0 and its end
  // becomes 1500.
  EXPECT_EQ(oc->chapters[0]->start, 0);
  EXPECT_EQ(ff::av_rescale_q(oc->chapters[0]->end, oc->chapters[0]->time_base, AVRational{1, 1000}), 1500);
  EXPECT_EQ(Meta(oc->chapters[0]->metadata, "title"), "Two");
  EXPECT_EQ(Meta(oc->metadata, "title"), "Source title");
  EXPECT_EQ(Meta(oc->metadata, "artist"), "Me");
  // creation_time and duration from the source are not carried into the output metadata.
  EXPECT_EQ(Meta(oc->metadata, "creation_time"), "<none>");
  EXPECT_EQ(Meta(oc->metadata, "duration"), "<none>");
  ASSERT_EQ(oc->nb_streams, 3u);
  // language=fre, set on the source's audio stream, carries over to output stream 1.
  EXPECT_EQ(Meta(oc->streams[1]->metadata, "language"), "fre");
  EXPECT_EQ(Meta(oc->streams[1]->metadata, "encoder"), "<none>");
  EXPECT_TRUE(Ost(0).RotateOverridden);
  // rotate=90 is taken out of the metadata and into the rotation override.
  EXPECT_EQ(Ost(0).RotateOverrideValue, 90);
  EXPECT_EQ(Meta(oc->streams[0]->metadata, "rotate"), "<none>");
  // An empty value, as in handler=, leaves no key.
  EXPECT_EQ(Meta(oc->streams[0]->metadata, "handler"), "<none>");
  EXPECT_EQ(oc->streams[2]->codecpar->codec_type, AVMEDIA_TYPE_ATTACHMENT);
  // The attachment is named after its file and gets the mimetype given through :s:t.
  EXPECT_EQ(Meta(oc->streams[2]->metadata, "filename"), "font.ttf");
  EXPECT_EQ(Meta(oc->streams[2]->metadata, "mimetype"), "font/ttf");
  // The extradata holds the file's bytes: "not really a font" is 17 characters.
  EXPECT_EQ(oc->streams[2]->codecpar->extradata_size, 17);
  EXPECT_TRUE(Ost(2).StreamCopy);
  ASSERT_EQ(oc->nb_programs, 1u);
  EXPECT_EQ(oc->programs[0]->id, 1);
  // st=0:st=1 put both output streams into the program, which gets id 1.
  EXPECT_EQ(oc->programs[0]->nb_stream_indexes, 2u);
  EXPECT_EQ(Meta(oc->programs[0]->metadata, "title"), "Main");

  // Manual maps switch the automatic copies off.
  ASSERT_EQ(OpenOut("-map 0 -map_metadata:s:a 0:g -map_metadata -1 -map_chapters -1", Path("b.mkv")), 1)
      << Task.LastErrorText;
  AVFormatContext* ob = Task.OutputFiles[1]->Ctx;
  EXPECT_EQ(ob->nb_chapters, 0u);
  EXPECT_EQ(Meta(ob->metadata, "title"), "<none>");
  // -map_metadata:s:a 0:g copies the source's global tags onto the audio stream, streams[1] after
  // the video, in place of its own tags such as language.
  EXPECT_EQ(Meta(ob->streams[1]->metadata, "title"), "Source title");
  EXPECT_EQ(Meta(ob->streams[1]->metadata, "language"), "<none>");
}

TEST_F(OpenOutput, LenientModeOpensWithTheOptionsThatParsed) {
  ASSERT_EQ(Open("", MakeClip()), 0) << Task.LastErrorText;
  Task.StrictOptions = false;
  // With StrictOptions false the unknown option is logged and skipped, while the rest, -s and -an
  // among them, still applies.
  ASSERT_EQ(OpenOut("-nosuchoption 1 -c:v mpeg4 -report -s 160x120 -an", Path("out.mkv")), 0)
      << Task.LastErrorText;
  ASSERT_EQ(Task.OutputStreams.size(), 1u);
  EXPECT_EQ(Ost(0).EncCtx->width, 160);
  EXPECT_STREQ(Ost(0).Enc->name, "mpeg4");
  EXPECT_TRUE(Logged("nosuchoption"));
}
