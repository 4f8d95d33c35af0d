// Building a task's filter graphs: the filters placed around the user's
// text (sources, sinks, rotation, trimming, formats, audio sync, padding,
// channel mapping), the refusal of malformed simple graphs, feeding frames
// and end marks before and after the graph exists, rebuilding on a format
// change, subtitles drawn as video, and the device handed to the filters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "filter/filter_internal.h"
#include "pipeline_fixture.h"

using namespace engine;

namespace {

// A run-layer task with files opened as the component opens them; graphs
// are then built by hand from frame parameters.
class FilterGraph : public TPipelineFixture {
protected:
  // 320x240 video at 25 fps and stereo audio at 44100 Hz, two seconds.
  std::string MakeClip(const std::string& name = "clip.mkv", const std::string& extra = "") {
    return Make(name,
                "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -f lavfi -i "
                "sine=duration=2:sample_rate=44100,aformat=channel_layouts=stereo -c:v mpeg4 -c:a flac " +
                    extra);
  }

  // The clip as input, one output with the given options.
  void OpenClip(const std::string& inputOptions, const std::string& outputOptions, const std::string& clip = "") {
    ASSERT_NO_FATAL_FAILURE(
        Prepare(clip.empty() ? MakeClip() : clip, inputOptions, outputOptions, Path("out.mkv")));
  }

  TFilterGraph* Graph(size_t i) { return Task->FilterGraphs.at(i).get(); }

  // The input filter takes the parameters of its stream's header.
  void KnowFormat(TInputFilter* ifilter) {
    const AVCodecParameters* par = ifilter->Ist->St->codecpar;
    ifilter->Format = par->format;
    ifilter->Width = par->width;
    ifilter->Height = par->height;
    // The header may not tell everything; the clips' videos are all 320x240 yuv420p.
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (ifilter->Format < 0) ifilter->Format = AV_PIX_FMT_YUV420P;
      if (ifilter->Width == 0) ifilter->Width = 320;
      if (ifilter->Height == 0) ifilter->Height = 240;
    }
    ifilter->SampleAspectRatio = par->sample_aspect_ratio;
    ifilter->SampleRate = par->sample_rate;
    ff::av_channel_layout_copy(&ifilter->ChannelLayout, &par->ch_layout);
  }
  int Configure(TFilterGraph* fg) {
    for (const auto& ifilter : fg->Inputs)
      if (ifilter->Format < 0 && ifilter->Type != AVMEDIA_TYPE_SUBTITLE) KnowFormat(ifilter.get());
    return Task->ConfigureFilterGraph(fg);
  }

  static AVFilterContext* Find(const TFilterGraph* fg, const std::string& instance) {
    if (fg->Graph == nullptr) return nullptr;
    for (unsigned i = 0; i < fg->Graph->nb_filters; ++i)
      if (fg->Graph->filters[i]->name && instance == fg->Graph->filters[i]->name) return fg->Graph->filters[i];
    return nullptr;
  }
  static std::vector<std::string> FilterKinds(const TFilterGraph* fg) {
    std::vector<std::string> kinds;
    for (unsigned i = 0; fg->Graph && i < fg->Graph->nb_filters; ++i) kinds.push_back(fg->Graph->filters[i]->filter->name);
    return kinds;
  }
  static bool HasKind(const TFilterGraph* fg, const std::string& kind) {
    for (const std::string& k : FilterKinds(fg))
      if (k == kind) return true;
    return false;
  }
  static std::string Option(AVFilterContext* ctx, const char* name) {
    uint8_t* value = nullptr;
    if (ff::av_opt_get(ctx, name, AV_OPT_SEARCH_CHILDREN, &value) < 0) return "<unset>";
    std::string text = reinterpret_cast<char*>(value);
    ff::av_free(value);
    return text;
  }
  static int64_t IntOption(AVFilterContext* ctx, const char* name) {
    int64_t value = -12345;
    ff::av_opt_get_int(ctx, name, AV_OPT_SEARCH_CHILDREN, &value);
    return value;
  }

  // Gives the frame its buffers, every byte of them set to value.
  static void Fill(AVFrame* frame, int value) {
    EXPECT_GE(ff::av_frame_get_buffer(frame, 0), 0);
    for (int plane = 0; plane < AV_NUM_DATA_POINTERS && frame->buf[plane]; ++plane)
      std::memset(frame->buf[plane]->data, value, frame->buf[plane]->size);
  }
  static TFramePtr VideoFrame(int width, int height, AVPixelFormat format, int64_t pts) {
    TFramePtr frame(ff::av_frame_alloc());
    frame->width = width;
    frame->height = height;
    frame->format = format;
    frame->pts = pts;
    Fill(frame.get(), 128);
    return frame;
  }
  static TFramePtr AudioFrame(int samples, int rate, AVSampleFormat format, int64_t pts) {
    TFramePtr frame(ff::av_frame_alloc());
    frame->nb_samples = samples;
    frame->sample_rate = rate;
    frame->format = format;
    frame->pts = pts;
    ff::av_channel_layout_default(&frame->ch_layout, 2);
    Fill(frame.get(), 0);
    return frame;
  }

  // Gives the stream a display matrix whose angle (as
  // av_display_rotation_get reports it, counter-clockwise) is angle.
  static void SetRotation(AVStream* st, double angle) {
    uint8_t* data = ff::av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9);
    ASSERT_NE(data, nullptr);
    ff::av_display_rotation_set(reinterpret_cast<int32_t*>(data), -angle);  // takes a clockwise angle
    ASSERT_NEAR(std::remainder(ff::av_display_rotation_get(reinterpret_cast<int32_t*>(data)) - angle, 360), 0, 1e-3);
  }
};

}  // namespace

// Both default-mapped streams get a simple graph each: graph 0 for the video stream 0:0 and graph
// 1 for the audio stream 0:1, as the sink names out_0_0 and out_0_1 show. The video source and the
// audio source are named in different styles, so each is looked up by its own exact instance name.
TEST_F(FilterGraph, SimpleGraphsGetNamedSourcesAndSinksAndKeepTheSinkParameters) {
  OpenClip("", "-c:v mpeg4 -c:a flac");
  ASSERT_EQ(Task->FilterGraphs.size(), 2u);
  TFilterGraph* video = Graph(0);
  TFilterGraph* audio = Graph(1);
  ASSERT_EQ(Configure(video), 0);
  ASSERT_EQ(Configure(audio), 0);

  // The video source must be the very filter stored in the input filter, and the sink the one
  // stored in the output filter, since frames are later pushed and pulled through those pointers.
  AVFilterContext* source = Find(video, "graph 0 input from stream 0:0");
  ASSERT_NE(source, nullptr);
  EXPECT_STREQ(source->filter->name, "buffer");
  EXPECT_EQ(source, video->Inputs[0]->Filter);
  AVFilterContext* sink = Find(video, "out_0_0");
  ASSERT_NE(sink, nullptr);
  EXPECT_STREQ(sink->filter->name, "buffersink");
  EXPECT_EQ(sink, video->Outputs[0]->Filter);
  EXPECT_NE(Find(video, "format_output_0_0"), nullptr);  // the encoder's formats

  // The audio source follows the underscore naming scheme, unlike the video source's spaced name.
  ASSERT_NE(Find(audio, "graph_1_in_0_1"), nullptr);
  EXPECT_STREQ(Find(audio, "graph_1_in_0_1")->filter->name, "abuffer");
  ASSERT_NE(Find(audio, "out_0_1"), nullptr);
  EXPECT_STREQ(Find(audio, "out_0_1")->filter->name, "abuffersink");
  // all_channel_counts of 1 lets the audio sink accept any channel count rather than a fixed list.
  EXPECT_EQ(IntOption(Find(audio, "out_0_1"), "all_channel_counts"), 1);

  // After a successful build the graph is marked for reconfiguration, and the output filters hold
  // the size, pixel format, sample rate and channel count the sinks settled on.
  EXPECT_TRUE(video->Reconfiguration);
  EXPECT_EQ(video->Outputs[0]->Width, 320);
  EXPECT_EQ(video->Outputs[0]->Height, 240);
  EXPECT_EQ(video->Outputs[0]->Format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(audio->Outputs[0]->SampleRate, 44100);
  EXPECT_EQ(audio->Outputs[0]->ChannelLayout.nb_channels, 2);

  // A rebuild replaces the library graph, built for the same output.
  EXPECT_EQ(Task->ConfigureFilterGraph(video), 0);
  // After the rebuild the input filter points at a source in the new graph, and the recorded
  // output size is still 320x240.
  EXPECT_NE(video->Inputs[0]->Filter, nullptr);
  EXPECT_EQ(video->Outputs[0]->Width, 320);
}

// The split filter gives a simple graph one input and two outputs, so the build is refused with
// EINVAL and leaves neither a library graph nor a source filter behind.
TEST_F(FilterGraph, SimpleTextMustHaveOneInputAndOneOutput) {
  OpenClip("", "-an -vf split");
  TFilterGraph* fg = Graph(0);
  EXPECT_EQ(Configure(fg), AVERROR(EINVAL));
  EXPECT_EQ(fg->Graph, nullptr);
  EXPECT_EQ(fg->Inputs[0]->Filter, nullptr);
  EXPECT_TRUE(Logged("Simple filtergraph \"split\" was expected to have exactly 1 input and 1 output. However, it "
                     "had 1 input(s) and >1 output(s). Please adjust, or use a complex filtergraph "
                     "(-filter_complex) instead."));

  // The text is swapped on the output stream and the same graph object is rebuilt; a source-only
  // filter gives zero inputs and one output, which is refused in the same way.
  Task->OutputStreams[0]->AvFilter = "testsrc";
  EXPECT_EQ(Task->ConfigureFilterGraph(fg), AVERROR(EINVAL));
  EXPECT_TRUE(Logged("However, it had 0 input(s) and 1 output(s)."));

  // A parse error comes back as it is.
  Task->OutputStreams[0]->AvFilter = "nosuchfilter";
  // An unknown filter name fails at parsing; the test only requires a negative code and no graph
  // left behind.
  EXPECT_LT(Task->ConfigureFilterGraph(fg), 0);
  EXPECT_EQ(fg->Graph, nullptr);
}

// The output's -t 1 becomes a trim filter on each sink side, with its duration in microseconds: 1
// second is 1000000.
TEST_F(FilterGraph, OutputDurationTrimsVideoAndAudio) {
  OpenClip("", "-t 1 -c:v mpeg4 -c:a flac");
  ASSERT_EQ(Configure(Graph(0)), 0);
  ASSERT_EQ(Configure(Graph(1)), 0);
  // The video trim and the audio trim are named in different styles, as the sources are.
  AVFilterContext* videoTrim = Find(Graph(0), "trim_out_0_0");
  ASSERT_NE(videoTrim, nullptr);
  EXPECT_STREQ(videoTrim->filter->name, "trim");
  EXPECT_EQ(IntOption(videoTrim, "durationi"), 1000000);
  AVFilterContext* audioTrim = Find(Graph(1), "trim for output stream 0:1");
  ASSERT_NE(audioTrim, nullptr);
  EXPECT_STREQ(audioTrim->filter->name, "atrim");
  EXPECT_EQ(IntOption(audioTrim, "durationi"), 1000000);
  // No input window: no input trims.
  EXPECT_EQ(Find(Graph(0), "trim_in_0_0"), nullptr);
  // Neither graph gets an input-side trim, because no input window was given.
  EXPECT_EQ(Find(Graph(1), "trim for input stream 0:1"), nullptr);
}

// With -ss 0.5 -t 1 on the input, each source is followed by an input trim whose duration is
// 1000000 microseconds, and no output trim is added.
TEST_F(FilterGraph, InputWindowTrimsTheInputs) {
  OpenClip("-ss 0.5 -t 1", "-c:v mpeg4 -c:a flac");
  ASSERT_EQ(Configure(Graph(0)), 0);
  ASSERT_EQ(Configure(Graph(1)), 0);
  AVFilterContext* videoTrim = Find(Graph(0), "trim_in_0_0");
  ASSERT_NE(videoTrim, nullptr);
  EXPECT_STREQ(videoTrim->filter->name, "trim");
  EXPECT_EQ(IntOption(videoTrim, "durationi"), 1000000);
  EXPECT_EQ(IntOption(videoTrim, "starti"), 0);  // timestamps start at zero after the seek
  AVFilterContext* audioTrim = Find(Graph(1), "trim for input stream 0:1");
  ASSERT_NE(audioTrim, nullptr);
  EXPECT_STREQ(audioTrim->filter->name, "atrim");
  // The output side has no -t, so its video graph carries no output trim.
  EXPECT_EQ(Find(Graph(0), "trim_out_0_0"), nullptr);

  // Without accurate seeking only the duration is limited.
  Task->InputFiles[0]->AccurateSeek = 0;
  // The rebuild picks up the changed AccurateSeek flag from the input file.
  ASSERT_EQ(Task->ConfigureFilterGraph(Graph(0)), 0);
  videoTrim = Find(Graph(0), "trim_in_0_0");
  ASSERT_NE(videoTrim, nullptr);
  // MaxInt64 is how the trim filter reports a start time that was never set, so no start is
  // imposed and only the duration still applies.
  EXPECT_EQ(IntOption(videoTrim, "starti"), MaxInt64);  // the option's "unset"
  EXPECT_EQ(IntOption(videoTrim, "durationi"), 1000000);
}

TEST_F(FilterGraph, DisplayMatrixFromTheFileTurnsThePicture) {
  // The tag becomes a display matrix when the stream is copied; the
  // matrix's angle is then -90 (turn clockwise to stand upright).
  const std::string plain = Make("plain.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 -c:v mpeg4");
  // Stream copy with a rotate tag of 270 yields an input whose display matrix reports -90, which
  // is checked next.
  const std::string clip = Make("rotated.mp4", "-i '" + plain + "' -c copy -metadata:s:v:0 rotate=270");
  OpenClip("", "-c:v mpeg4", clip);
  const uint8_t* matrix = ff::av_stream_get_side_data(Task->InputStreams[0]->St, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
  ASSERT_NE(matrix, nullptr);
  // The matrix angle is counter-clockwise, so -90 means a quarter turn clockwise, handled by
  // transpose with dir 1.
  ASSERT_NEAR(ff::av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix)), -90, 1e-3);
  ASSERT_EQ(Configure(Graph(0)), 0);
  AVFilterContext* transpose = Find(Graph(0), "transpose");
  ASSERT_NE(transpose, nullptr);
  EXPECT_EQ(IntOption(transpose, "dir"), 1);  // clock
  // Turned a quarter: the sink sees the frame on its side.
  EXPECT_EQ(Graph(0)->Outputs[0]->Width, 240);
  EXPECT_EQ(Graph(0)->Outputs[0]->Height, 320);

  // With autorotate off the picture is left alone.
  Task->InputStreams[0]->Autorotate = 0;
  // Clears the sizes the first build recorded, so the rebuild is not held to the turned 240x320.
  Graph(0)->Outputs[0]->Width = Graph(0)->Outputs[0]->Height = 0;
  ASSERT_EQ(Task->ConfigureFilterGraph(Graph(0)), 0);
  EXPECT_EQ(Find(Graph(0), "transpose"), nullptr);
}

// Each case sets a new display matrix and rebuilds the same graph. The angle passed is
// counter-clockwise, and the Theta notes give the matching clockwise angle that picks the filter:
// a quarter turn uses transpose, a half turn uses hflip and vflip, and any other angle uses rotate
// with a warning.
TEST_F(FilterGraph, RotationAnglesChooseTheirFilters) {
  OpenClip("", "-an -c:v mpeg4");
  AVStream* st = Task->InputStreams[0]->St;
  TFilterGraph* fg = Graph(0);
  // The formats are filled in once, since ConfigureFilterGraph is called directly here and the
  // input filter keeps them across rebuilds.
  KnowFormat(fg->Inputs[0].get());

  SetRotation(st, -90);  // Theta 90
  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  ASSERT_NE(Find(fg, "transpose"), nullptr);
  EXPECT_EQ(IntOption(Find(fg, "transpose"), "dir"), 1);

  // Both signs are tried because a half turn may come back from the matrix as 180 or -180, and
  // either must choose the flips.
  for (double angle : {180.0, -180.0}) {
    SetRotation(st, angle);  // Theta 180
    ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
    EXPECT_NE(Find(fg, "hflip"), nullptr) << angle;
    EXPECT_NE(Find(fg, "vflip"), nullptr) << angle;
    EXPECT_EQ(Find(fg, "transpose"), nullptr) << angle;
    // In that order: source, hflip, vflip.
    ASSERT_NE(Find(fg, "hflip"), nullptr);
    // Each filter's first input link names its upstream filter, which proves the chain order.
    EXPECT_EQ(Find(fg, "hflip")->inputs[0]->src, fg->Inputs[0]->Filter);
    EXPECT_EQ(Find(fg, "vflip")->inputs[0]->src, Find(fg, "hflip"));
  }

  SetRotation(st, 90);  // Theta 270
  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  ASSERT_NE(Find(fg, "transpose"), nullptr);
  EXPECT_EQ(IntOption(Find(fg, "transpose"), "dir"), 2);  // cclock
  // Multiples of 90 degrees are handled without the odd-angle warning.
  EXPECT_FALSE(Logged("Odd rotation angle."));

  SetRotation(st, -45);  // Theta 45
  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  AVFilterContext* rotate = Find(fg, "rotate");
  ASSERT_NE(rotate, nullptr);
  // A 45 degree clockwise turn is passed to rotate as an expression in radians, built from the
  // angle printed with six decimals.
  EXPECT_EQ(Option(rotate, "angle"), "45.000000*PI/180");
  EXPECT_TRUE(Logged("Odd rotation angle."));

  // Within a degree of upright: nothing.
  SetRotation(st, -0.5);
  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  EXPECT_EQ(Find(fg, "rotate"), nullptr);
  EXPECT_EQ(Find(fg, "transpose"), nullptr);
}

// With deinterlacing switched on for the task, yadif is linked directly to the buffer source,
// before any other filter.
TEST_F(FilterGraph, DeinterlaceInsertsYadifAfterTheSource) {
  OpenClip("", "-an -c:v mpeg4");
  Task->DoDeinterlace = 1;
  ASSERT_EQ(Configure(Graph(0)), 0);
  AVFilterContext* yadif = Find(Graph(0), "deinterlace_in_0_0");
  ASSERT_NE(yadif, nullptr);
  EXPECT_STREQ(yadif->filter->name, "yadif");
  EXPECT_EQ(yadif->inputs[0]->src, Graph(0)->Inputs[0]->Filter);
}

// With audio sync on, aresample is inserted after the audio source. Only the first build sets
// first_pts to 0; later builds leave it unset, so timestamps go on from where they were rather
// than restarting.
TEST_F(FilterGraph, AudioSyncStartsAtZeroOnlyOnTheFirstConfiguration) {
  OpenClip("", "-vn -c:a flac");
  Task->AudioSyncMethod = 1;
  TFilterGraph* fg = Graph(0);
  ASSERT_EQ(Configure(fg), 0);
  AVFilterContext* resample = Find(fg, "graph_0_aresample_in_0_1");
  ASSERT_NE(resample, nullptr);
  EXPECT_STREQ(resample->filter->name, "aresample");
  EXPECT_EQ(IntOption(resample, "first_pts"), 0);
  EXPECT_TRUE(Logged("-async is forwarded to lavfi similarly to -af aresample=async=1:first_pts=0."));
  // The bare form must not be logged on the first build; it appears only on the rebuild.
  EXPECT_FALSE(Logged("aresample=async=1."));

  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  resample = Find(fg, "graph_0_aresample_in_0_1");
  ASSERT_NE(resample, nullptr);
  EXPECT_NE(IntOption(resample, "first_pts"), 0);
  EXPECT_TRUE(Logged("-async is forwarded to lavfi similarly to -af aresample=async=1."));

  // A drift threshold other than the default is passed on.
  Task->AudioDriftThreshold = 0.5f;
  // A drift threshold of 0.5 is passed on as min_hard_comp, printed with six decimals.
  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  EXPECT_TRUE(Logged("aresample=async=1:min_hard_comp=0.500000."));
}

TEST_F(FilterGraph, VolumeOptionBecomesAVolumeFilter) {
  OpenClip("", "-vn -c:a flac");
  // The volume value is scaled so that 256 is unity: 512 becomes volume=2.000000, as the logged
  // line shows.
  Task->AudioVolume = 512;
  ASSERT_EQ(Configure(Graph(0)), 0);
  AVFilterContext* volume = Find(Graph(0), "graph_0_volume_in_0_1");
  ASSERT_NE(volume, nullptr);
  EXPECT_STREQ(volume->filter->name, "volume");
  EXPECT_TRUE(Logged("-vol has been deprecated. Use the volume audio filter instead."));
  EXPECT_TRUE(Logged("-vol is forwarded to lavfi similarly to -af volume=2.000000"));
}

TEST_F(FilterGraph, SizeOptionInsertsAScaler) {
  // -s inserts a scale filter before the sink, and the output size becomes 160x120. The stream's
  // -sws_flags and the encoder's -threads are also checked on the graph below.
  OpenClip("", "-an -c:v mpeg4 -s 160x120 -sws_flags bicubic -threads 3");
  ASSERT_EQ(Configure(Graph(0)), 0);
  AVFilterContext* scaler = Find(Graph(0), "scaler_out_0_0");
  ASSERT_NE(scaler, nullptr);
  EXPECT_STREQ(scaler->filter->name, "scale");
  EXPECT_EQ(Graph(0)->Outputs[0]->Width, 160);
  EXPECT_EQ(Graph(0)->Outputs[0]->Height, 120);
  // The stream's scaler options go to this scaler and to those the graph
  // inserts by itself; its encoder's thread count to the graph.
  EXPECT_EQ(Option(scaler, "flags"), "bicubic");
  ASSERT_NE(Graph(0)->Graph->scale_sws_opts, nullptr);
  // rfind with start position 0 only matches at the front, so this checks that the graph's scaler
  // option string begins with flags=bicubic.
  EXPECT_EQ(std::string(Graph(0)->Graph->scale_sws_opts).rfind("flags=bicubic", 0), 0u);
  EXPECT_EQ(Graph(0)->Graph->nb_threads, 3);
}

TEST_F(FilterGraph, UnsupportedPixelFormatIsReplacedByTheBestSupportedOne) {
  // mpeg4 does not accept rgb24, so the best format it supports is chosen instead. That choice is
  // logged, recorded on the output filter, and written into the format filter's pix_fmts.
  OpenClip("", "-an -c:v mpeg4 -pix_fmt rgb24");
  ASSERT_EQ(Configure(Graph(0)), 0);
  EXPECT_TRUE(Logged("Incompatible pixel format \"rgb24\" for codec \"mpeg4\", auto-selecting format \"yuv420p\""));
  EXPECT_EQ(Graph(0)->Outputs[0]->Format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(Option(Find(Graph(0), "format_output_0_0"), "pix_fmts"), "yuv420p");
}

TEST_F(FilterGraph, KeptPixelFormatSwitchesConversionOff) {
  // A leading plus asks for the pixel format to be kept as it is: the graph's automatic conversion
  // is disabled, while the output format filter is still added.
  OpenClip("", "-an -c:v mpeg4 -pix_fmt +yuv420p");
  ASSERT_EQ(Configure(Graph(0)), 0);
  EXPECT_NE(Graph(0)->Graph->disable_auto_convert, 0u);
  EXPECT_NE(Find(Graph(0), "format_output_0_0"), nullptr);
}

// mjpeg gets the full-range yuvj420p by default; once the encoder's strict option is relaxed to
// unofficial, a rebuild chooses the limited-range yuv420p.
TEST_F(FilterGraph, JpegEncodersGetFullRangeFormatsUnlessComplianceIsRelaxed) {
  OpenClip("", "-an -c:v mjpeg");
  ASSERT_EQ(Configure(Graph(0)), 0);
  EXPECT_EQ(Graph(0)->Outputs[0]->Format, AV_PIX_FMT_YUVJ420P);

  Task->OutputStreams[0]->EncoderOpts.Set("strict", "unofficial");
  ASSERT_EQ(Task->ConfigureFilterGraph(Graph(0)), 0);
  EXPECT_EQ(Graph(0)->Outputs[0]->Format, AV_PIX_FMT_YUV420P);
}

TEST_F(FilterGraph, PaddingWithShortestNeedsAVideoStream) {
  // -apad applies to the audio graph only when -shortest is given and the file also has a video
  // stream. pad_len reaches the filter unchanged as 100.
  OpenClip("", "-c:v mpeg4 -c:a flac -shortest -apad pad_len=100");
  ASSERT_EQ(Configure(Graph(1)), 0);
  ASSERT_NE(Find(Graph(1), "apad"), nullptr);
  EXPECT_EQ(IntOption(Find(Graph(1), "apad"), "pad_len"), 100);
  EXPECT_TRUE(Logged("-apad is forwarded to lavfi similarly to -af apad=pad_len=100."));
}

TEST_F(FilterGraph, PaddingWithoutShortestIsLeftOut) {
  // Without -shortest the apad option is dropped, and no apad filter is added.
  OpenClip("", "-c:v mpeg4 -c:a flac -apad pad_len=100");
  ASSERT_EQ(Configure(Graph(1)), 0);
  EXPECT_EQ(Find(Graph(1), "apad"), nullptr);
}

TEST_F(FilterGraph, MappedChannelsGoThroughPan) {
  // The two -map_channel options swap the stereo channels: output channel 0 takes input channel 1,
  // and output channel 1 takes input channel 0. They are carried out by a pan filter.
  OpenClip("", "-vn -c:a flac -map_channel 0.1.1 -map_channel 0.1.0");
  ASSERT_EQ(Task->OutputStreams[0]->AudioChannelsMap.size(), 2u);
  ASSERT_EQ(Configure(Graph(0)), 0);
  EXPECT_NE(Find(Graph(0), "pan"), nullptr);
  EXPECT_TRUE(Logged("-map_channel is forwarded to lavfi similarly to -af pan=0x3|c0=c1|c1=c0."));
}

// Each codec pointer is cleared for one build and then restored, so that the later build and the
// teardown see the real codec again. A missing decoder gives AVERROR_DECODER_NOT_FOUND, and a
// missing encoder gives EINVAL.
TEST_F(FilterGraph, MissingDecoderOrEncoderIsRefused) {
  OpenClip("", "-an -c:v mpeg4");
  TInputStream* ist = Task->InputStreams[0].get();
  const AVCodec* decoder = ist->Dec;
  ist->Dec = nullptr;
  EXPECT_EQ(Configure(Graph(0)), AVERROR_DECODER_NOT_FOUND);
  EXPECT_TRUE(Logged("No decoder for stream #0:0, filtering impossible"));
  ist->Dec = decoder;

  TOutputStream* ost = Task->OutputStreams[0].get();
  const AVCodec* encoder = ost->Enc;
  ost->Enc = nullptr;
  EXPECT_EQ(Task->ConfigureFilterGraph(Graph(0)), AVERROR(EINVAL));
  EXPECT_TRUE(Logged("Encoder (codec mpeg4) not found for output stream #0:0"));
  ost->Enc = encoder;
}

// The complex graph has a video input and an audio input. It cannot be built until both formats
// are known, so the frames and end marks that arrive earlier are held and then replayed when the
// graph is built.
TEST_F(FilterGraph, FramesWaitForEveryInputAndAreReplayed) {
  OpenClip("", "-filter_complex [0:v]null[v];[0:a]anull[a] -map [v] -map [a] -c:v mpeg4 -c:a flac");
  ASSERT_EQ(Task->FilterGraphs.size(), 1u);
  TFilterGraph* fg = Graph(0);
  ASSERT_EQ(fg->Inputs.size(), 2u);
  TInputFilter* video = fg->Inputs[0].get();
  TInputFilter* audio = fg->Inputs[1].get();
  EXPECT_FALSE(Task->HasAllInputFormats(fg));

  TFramePtr frame = VideoFrame(320, 240, AV_PIX_FMT_YUV420P, 0);
  // With the audio format still unknown, the video frame is queued instead of building the graph,
  // and the input filter learns its size from the frame.
  ASSERT_EQ(Task->IfilterSendFrame(video, frame.get()), 0);
  EXPECT_EQ(fg->Graph, nullptr);
  EXPECT_EQ(video->FrameQueue.size(), 1u);
  EXPECT_EQ(frame->buf[0], nullptr);  // taken over by the queue
  EXPECT_EQ(video->Width, 320);
  EXPECT_FALSE(Task->HasAllInputFormats(fg));

  // The audio end mark, too, waits; the stream header gives the format.
  ASSERT_EQ(Task->IfilterSendEof(audio, 0), 0);
  // The end mark is recorded on the input filter, and the sample rate comes from the stream
  // header, which now completes the set of known formats.
  EXPECT_TRUE(audio->Eof);
  EXPECT_EQ(audio->SampleRate, 44100);
  EXPECT_TRUE(Task->HasAllInputFormats(fg));

  // Building the graph pushes the queued frame into the source, which empties the queue.
  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  EXPECT_TRUE(video->FrameQueue.empty());
  ASSERT_EQ(fg->Outputs.size(), 2u);
  // The order of the graph's outputs is not fixed, so each sink is picked by its media type.
  const bool videoFirst = fg->Outputs[0]->Type == AVMEDIA_TYPE_VIDEO;
  AVFilterContext* videoSink = fg->Outputs[videoFirst ? 0 : 1]->Filter;
  AVFilterContext* audioSink = fg->Outputs[videoFirst ? 1 : 0]->Filter;
  TFramePtr out(ff::av_frame_alloc());
  // The replayed video frame comes out of the video sink at its original width.
  EXPECT_EQ(ff::av_buffersink_get_frame(videoSink, out.get()), 0);
  EXPECT_EQ(out->width, 320);
  ff::av_frame_unref(out.get());
  // The audio input only ever got an end mark, so its sink reports end of stream straight away.
  EXPECT_EQ(ff::av_buffersink_get_frame(audioSink, out.get()), AVERROR_EOF);
}

TEST_F(FilterGraph, EndOfStreamWithoutAnyFormatIsAnError) {
  OpenClip("", "-an -c:v mpeg4");
  TInputFilter* ifilter = Graph(0)->Inputs[0].get();
  // The header's format is made unknown, and no frame has supplied one, so an end mark alone
  // cannot set the input up and is refused with AVERROR_INVALIDDATA.
  Task->InputStreams[0]->St->codecpar->format = -1;
  EXPECT_EQ(Task->IfilterSendEof(ifilter, 0), AVERROR_INVALIDDATA);
  EXPECT_TRUE(Logged("Cannot determine format of input stream 0:0 after EOF"));
}

// An end mark sent once the graph exists goes straight into the source. The end then reaches the
// sink, which reports AVERROR_EOF rather than asking for more input.
TEST_F(FilterGraph, EndOfStreamAfterConfigurationClosesTheSource) {
  OpenClip("", "-an -c:v mpeg4");
  TFilterGraph* fg = Graph(0);
  ASSERT_EQ(Configure(fg), 0);
  Task->InputStreams[0]->Pts = 1000000;
  ASSERT_EQ(Task->SendFilterEof(Task->InputStreams[0].get()), 0);
  EXPECT_TRUE(fg->Inputs[0]->Eof);
  TFramePtr out(ff::av_frame_alloc());
  EXPECT_EQ(ff::av_buffersink_get_frame(fg->Outputs[0]->Filter, out.get()), AVERROR_EOF);
}

// The first frame builds the graph. A frame of a different size rebuilds it for the new size. With
// ReinitFilters off, the old graph and the old size are kept even though the next frame is
// smaller.
TEST_F(FilterGraph, SizeChangeRebuildsTheGraphUnlessReinitIsOff) {
  OpenClip("", "-an -c:v mpeg4");
  TFilterGraph* fg = Graph(0);
  TInputStream* ist = Task->InputStreams[0].get();
  TInputFilter* ifilter = fg->Inputs[0].get();

  TFramePtr frame = VideoFrame(320, 240, AV_PIX_FMT_YUV420P, 0);
  ASSERT_EQ(Task->SendFrameToFilters(ist, frame.get()), 0);
  ASSERT_NE(fg->Graph, nullptr);
  EXPECT_EQ(ifilter->Filter->outputs[0]->w, 320);

  frame = VideoFrame(640, 480, AV_PIX_FMT_YUV420P, 1);
  ASSERT_EQ(Task->SendFrameToFilters(ist, frame.get()), 0);
  EXPECT_EQ(ifilter->Width, 640);
  EXPECT_EQ(ifilter->Filter->outputs[0]->w, 640);

  ist->ReinitFilters = 0;
  frame = VideoFrame(160, 120, AV_PIX_FMT_YUV420P, 2);
  // The source pointer is kept so that the test can show no rebuild took place: a rebuild would
  // replace the source filter.
  AVFilterContext* before = ifilter->Filter;
  ASSERT_EQ(Task->SendFrameToFilters(ist, frame.get()), 0);
  EXPECT_EQ(ifilter->Filter, before);
  EXPECT_EQ(ifilter->Width, 640);
  EXPECT_EQ(ifilter->Filter->outputs[0]->w, 640);
}

// Two outputs are opened from the same input stream, each with its own simple graph. A single
// frame sent from the stream reaches both graphs, and the second one scales it to 160.
TEST_F(FilterGraph, OneStreamFeedsSeveralGraphs) {
  ASSERT_EQ(OpenIn("", MakeClip()), 0) << Task->LastErrorText;
  ASSERT_EQ(OpenOut("-an -c:v mpeg4", Path("a.mkv")), 0);
  // OpenOut returns the index of the new output file, so the second file is index 1.
  ASSERT_EQ(OpenOut("-an -c:v mpeg4 -s 160x120", Path("b.mkv")), 1);
  TInputStream* ist = Task->InputStreams[0].get();
  ASSERT_EQ(ist->Filters.size(), 2u);
  // Built beforehand: building one graph from a frame reaps the others.
  ASSERT_EQ(Configure(Graph(0)), 0);
  ASSERT_EQ(Configure(Graph(1)), 0);
  TFramePtr frame = VideoFrame(320, 240, AV_PIX_FMT_YUV420P, 0);
  // The one 320x240 frame is handed to every filter input of the stream.
  ASSERT_EQ(Task->SendFrameToFilters(ist, frame.get()), 0);
  TFramePtr out(ff::av_frame_alloc());
  ASSERT_EQ(ff::av_buffersink_get_frame(Graph(0)->Outputs[0]->Filter, out.get()), 0);
  EXPECT_EQ(out->width, 320);
  ff::av_frame_unref(out.get());
  ASSERT_EQ(ff::av_buffersink_get_frame(Graph(1)->Outputs[0]->Filter, out.get()), 0);
  EXPECT_EQ(out->width, 160);
}

TEST_F(FilterGraph, BitmapSubtitlesAreDrawnOnACanvas) {
  const std::string srt = Path("subs.srt");
  {
    // A single-cue SRT file is written and then muxed beside the test picture, giving the clip a
    // text subtitle stream.
    FILE* file = std::fopen(srt.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n", file);
    std::fclose(file);
  }
  const std::string clip =
      Make("subs.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -i '" + srt + "' -c:v mpeg4 -c:s srt");
  // The overlay's second input is the subtitle stream, which is drawn onto a canvas and fed to the
  // graph as video.
  OpenClip("", "-filter_complex [0:v][0:s]overlay[v] -map [v] -c:v mpeg4", clip);
  TFilterGraph* fg = Graph(0);
  ASSERT_EQ(fg->Inputs.size(), 2u);
  TInputStream* subs = fg->Inputs[1]->Ist;
  ASSERT_EQ(subs->St->codecpar->codec_type, AVMEDIA_TYPE_SUBTITLE);
  // At this point the video input's format is still unknown, so the graph is not yet ready to
  // build.
  EXPECT_TRUE(Task->HasAllInputFormats(fg) == false);
  KnowFormat(fg->Inputs[0].get());
  EXPECT_TRUE(Task->HasAllInputFormats(fg));  // subtitle inputs need no format

  // A subtitle that arrived before the graph waits in the stream's queue.
  AVSubtitle queued{};
  // end_display_time is in milliseconds, from pts in microseconds: this entry ends at 0 + 500 ms =
  // 500000 microseconds, rescaled to the stream's time base.
  queued.pts = 0;
  queued.end_display_time = 500;
  subs->SubQueue.push_back(queued);

  // Building the graph sizes the canvas from the video input, 320x240, and gives the subtitle
  // input the RGB32 format. It also draws the queued subtitle and empties the queue.
  ASSERT_EQ(Task->ConfigureFilterGraph(fg), 0);
  EXPECT_TRUE(Logged("sub2video: using 320x240 canvas"));
  ASSERT_TRUE(subs->Sub2VideoFrame);
  EXPECT_EQ(fg->Inputs[1]->Format, AV_PIX_FMT_RGB32);
  EXPECT_TRUE(subs->SubQueue.empty());
  EXPECT_FALSE(subs->Sub2VideoInitialize);
  EXPECT_EQ(subs->Sub2VideoEndPts, ff::av_rescale_q(500000, AV_TIME_BASE_Q, subs->St->time_base));

  // One 2x2 bitmap at (10, 20), one overflowing and one text rectangle.
  AVSubtitle sub{};
  // Starts at 1 second and shows for 1000 ms, so the subtitle ends at 2 seconds.
  sub.pts = 1000000;
  sub.start_display_time = 0;
  sub.end_display_time = 1000;
  sub.num_rects = 3;
  // av_mallocz is used for every allocation so that avsubtitle_free can release it all below.
  sub.rects = static_cast<AVSubtitleRect**>(ff::av_mallocz(sizeof(AVSubtitleRect*) * 3));
  for (int i = 0; i < 3; ++i) sub.rects[i] = static_cast<AVSubtitleRect*>(ff::av_mallocz(sizeof(AVSubtitleRect)));
  AVSubtitleRect* bitmap = sub.rects[0];
  bitmap->type = SUBTITLE_BITMAP;
  bitmap->x = 10;
  bitmap->y = 20;
  bitmap->w = 2;
  bitmap->h = 2;
  // The bitmap rect has a two-colour palette and 2x2 index bytes with a row stride of 2. Only
  // index byte 1 is set to 1, so canvas pixel (11, 20) takes palette entry 1 and the others take
  // entry 0.
  bitmap->nb_colors = 2;
  bitmap->linesize[0] = 2;
  bitmap->data[0] = static_cast<uint8_t*>(ff::av_mallocz(4));
  bitmap->data[0][1] = 1;
  bitmap->data[1] = static_cast<uint8_t*>(ff::av_mallocz(2 * 4));
  reinterpret_cast<uint32_t*>(bitmap->data[1])[0] = 0x11223344;
  reinterpret_cast<uint32_t*>(bitmap->data[1])[1] = 0xff00ff00;
  *sub.rects[1] = *bitmap;
  // The copied rect shares the first rect's buffers, so its pointers are cleared to prevent them
  // being freed twice. Moving it to x 319 with width 2 puts it past the 320-pixel canvas, and it
  // is skipped with a log line.
  sub.rects[1]->data[0] = nullptr;
  sub.rects[1]->data[1] = nullptr;
  sub.rects[1]->x = 319;
  sub.rects[2]->type = SUBTITLE_TEXT;

  // The canvas keeps the drawn pixels rather than pointers into the subtitle, so the subtitle can
  // be freed right after the update.
  Task->Sub2VideoUpdate(subs, NoTime, &sub);
  ff::avsubtitle_free(&sub);
  const AVFrame* canvas = subs->Sub2VideoFrame.get();
  ASSERT_EQ(canvas->width, 320);
  // Reads one 32-bit canvas pixel, using the canvas row stride.
  const auto pixel = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(canvas->data[0] + y * canvas->linesize[0])[x];
  };
  EXPECT_EQ(pixel(10, 20), 0x11223344u);
  EXPECT_EQ(pixel(11, 20), 0xff00ff00u);
  // Column 9 lies outside the bitmap, so it keeps the canvas's zeroed background.
  EXPECT_EQ(pixel(9, 20), 0u);
  EXPECT_TRUE(Logged("sub2video: rectangle (319 20 2 2) overflowing 320 240"));
  EXPECT_TRUE(Logged("sub2video: non-bitmap subtitle"));
  const int64_t start = ff::av_rescale_q(1000000, AV_TIME_BASE_Q, subs->St->time_base);
  EXPECT_EQ(subs->Sub2VideoLastPts, start);
  EXPECT_EQ(subs->Sub2VideoEndPts, ff::av_rescale_q(2000000, AV_TIME_BASE_Q, subs->St->time_base));

  // A video packet past the subtitle's end blanks the canvas.
  TInputStream* video = fg->Inputs[0]->Ist;
  // A heartbeat from the video stream at 3 seconds falls past the subtitle's end at 2 seconds. The
  // canvas is cleared, the last pts moves to that end, and the end becomes MaxInt64, meaning none
  // is pending.
  Task->Sub2VideoHeartbeat(video, ff::av_rescale_q(3000000, AV_TIME_BASE_Q, video->St->time_base));
  EXPECT_EQ(pixel(10, 20), 0u);
  EXPECT_EQ(subs->Sub2VideoEndPts, MaxInt64);
  EXPECT_EQ(subs->Sub2VideoLastPts, ff::av_rescale_q(2000000, AV_TIME_BASE_Q, subs->St->time_base));

  // Flushing ends the subtitle input of the graph.
  Task->Sub2VideoFlush(subs);
  EXPECT_TRUE(fg->Inputs[1]->Eof);
}

// The parser names the user's null filter Parsed_null_0. It gets a device only once one is
// registered: either the device named on the task or, when no name is set, the only registered
// device.
TEST_F(FilterGraph, FilterDeviceIsGivenToTheUsersFilters) {
  OpenClip("", "-an -c:v mpeg4 -vf null");
  // Without any device nothing is attached.
  ASSERT_EQ(Configure(Graph(0)), 0);
  EXPECT_EQ(Find(Graph(0), "Parsed_null_0")->hw_device_ctx, nullptr);

  // The device is registered under the name "fake", with a plain 16-byte buffer as its reference;
  // the test compares only the buffer's data pointer.
  AVBufferRef* ref = ff::av_buffer_alloc(16);
  THwDevice* device = hw_internal::AppendDevice("fake", AV_HWDEVICE_TYPE_VAAPI, ref);
  Task->FilterHwDeviceName = "fake";
  ASSERT_EQ(Task->ConfigureFilterGraph(Graph(0)), 0);
  AVFilterContext* parsed = Find(Graph(0), "Parsed_null_0");
  ASSERT_NE(parsed->hw_device_ctx, nullptr);
  // The filter holds a reference to the same buffer data as the registered device.
  EXPECT_EQ(parsed->hw_device_ctx->data, device->DeviceRef->data);

  // The only device is taken when none is named.
  Task->FilterHwDeviceName.clear();
  // This relies on "fake" being the only device registered in the test.
  ASSERT_EQ(Task->ConfigureFilterGraph(Graph(0)), 0);
  ASSERT_NE(Find(Graph(0), "Parsed_null_0")->hw_device_ctx, nullptr);
}
