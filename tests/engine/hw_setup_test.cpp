// Hardware set-up at run time: automatic acceleration without a usable
// device falls back to software decoding, the decoder callbacks pick
// software formats when nothing else was asked for, and a Quick Sync
// request that cannot be served fails cleanly; a device lives as long as a
// task uses it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "pipeline_fixture.h"
#include "software_vulkan.h"

namespace {

using engine::TCustomFFmpeg;
using engine::TInputStream;

struct TCodecContextDeleter {
  void operator()(AVCodecContext* ctx) const { ff::avcodec_free_context(&ctx); }
};
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextDeleter>;

class HwSetup : public TPipelineFixture {
protected:
  HwSetup() { KeepSoftwareVulkanDriver(); }

  std::string MakeVideo() {
    return Make("video.mkv", "-f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v mpeg4");
  }

  // A decoder context of the first input stream whose callbacks see that
  // stream, as the run sets them up.
  TCodecContextPtr DecoderContext(TInputStream& ist) {
    TCodecContextPtr ctx(ff::avcodec_alloc_context3(ff::avcodec_find_decoder(AV_CODEC_ID_H264)));
    ctx->opaque = &ist;
    ctx->coded_width = 320;
    ctx->coded_height = 240;
    ctx->sw_pix_fmt = AV_PIX_FMT_NV12;
    ist.Task = Task.get();
    return ctx;
  }
};

}  // namespace

TEST_F(HwSetup, AutomaticAccelerationWithoutADeviceDecodesInSoftware) {
  const std::string video = MakeVideo();
  ASSERT_EQ(Open("-hwaccel auto", video, true), 0) << Task->LastErrorText;
  ASSERT_EQ(Task->InputStreams[0]->HwaccelId, 1);
  ASSERT_EQ(Open("-c:v mpeg4", Path("out.mkv"), false), 0) << Task->LastErrorText;
  Task->RunTranscode();
  ASSERT_FALSE(Task->Failed) << Task->ErrorMessage;
  EXPECT_TRUE(Task->Finished);
  // MPEG-4 part 2 decoding has hardware configurations; whether one of them
  // can be used depends on the machine.
  EXPECT_TRUE(Log.Logged("Auto hwaccel disabled: no device found.") || Log.Logged("Using auto hwaccel type "));
  EXPECT_EQ(VideoFrames(Path("out.mkv")), 50);
}

TEST_F(HwSetup, DecoderWithoutAccelerationTakesTheFirstSoftwareFormat) {
  ASSERT_EQ(Open("", MakeVideo(), true), 0) << Task->LastErrorText;
  TInputStream& ist = *Task->InputStreams[0];
  TCodecContextPtr ctx = DecoderContext(ist);
  const AVPixelFormat offered[] = {AV_PIX_FMT_VAAPI, AV_PIX_FMT_QSV, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P,
                                   AV_PIX_FMT_NONE};
  EXPECT_EQ(TCustomFFmpeg::GetFormat(ctx.get(), offered), AV_PIX_FMT_NV12);
  EXPECT_EQ(ist.HwaccelPixFmt, AV_PIX_FMT_NONE);

  // Only hardware formats and no accelerator for them: the list's end.
  const AVPixelFormat hardwareOnly[] = {AV_PIX_FMT_VAAPI, AV_PIX_FMT_NONE};
  EXPECT_EQ(TCustomFFmpeg::GetFormat(ctx.get(), hardwareOnly), AV_PIX_FMT_NONE);
}

TEST_F(HwSetup, DefaultBufferServesSoftwarePictures) {
  ASSERT_EQ(Open("", MakeVideo(), true), 0) << Task->LastErrorText;
  TInputStream& ist = *Task->InputStreams[0];
  TCodecContextPtr ctx = DecoderContext(ist);
  // The library's buffer pools belong to an opened decoder.
  ASSERT_EQ(ff::avcodec_open2(ctx.get(), ctx->codec, nullptr), 0);
  ctx->width = ctx->coded_width;
  ctx->height = ctx->coded_height;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  engine::TFramePtr frame(ff::av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 320;
  frame->height = 240;
  ASSERT_EQ(TCustomFFmpeg::GetBuffer(ctx.get(), frame.get(), 0), 0);
  EXPECT_NE(frame->data[0], nullptr);
  EXPECT_NE(frame->buf[0], nullptr);
}

// The library cannot pass an exception on: one from an accelerator's buffer
// function becomes an error code and a line in the log.
TEST_F(HwSetup, ExceptionsStopAtTheBufferCallback) {
  ASSERT_EQ(Open("", MakeVideo(), true), 0) << Task->LastErrorText;
  TInputStream& ist = *Task->InputStreams[0];
  TCodecContextPtr ctx = DecoderContext(ist);
  ist.HwaccelPixFmt = AV_PIX_FMT_VAAPI;
  engine::TFramePtr frame(ff::av_frame_alloc());
  frame->format = AV_PIX_FMT_VAAPI;

  struct TCase {
    std::function<void()> Throw;
    int Result;
    const char* Logged;
  };
  const TCase cases[] = {
      {[] { throw std::runtime_error("pool gone"); }, AVERROR_EXTERNAL, "Allocating a decoder picture failed: pool gone"},
      {[] { throw std::bad_alloc(); }, AVERROR(ENOMEM), "Allocating a decoder picture failed: out of memory"},
      {[] { throw 42; }, AVERROR_EXTERNAL, "Allocating a decoder picture failed: unknown exception"},
  };
  for (const TCase& c : cases) {
    ist.HwaccelGetBuffer = [&c](AVCodecContext*, AVFrame*, int) -> int {
      c.Throw();
      return 0;
    };
    EXPECT_EQ(TCustomFFmpeg::GetBuffer(ctx.get(), frame.get(), 0), c.Result) << c.Logged;
    EXPECT_TRUE(Log.Logged(c.Logged)) << c.Logged;
  }
}

TEST_F(HwSetup, PictureAlreadyInTheOutputFormatIsLeftAlone) {
  ASSERT_EQ(Open("", MakeVideo(), true), 0) << Task->LastErrorText;
  TInputStream& ist = *Task->InputStreams[0];
  TCodecContextPtr ctx = DecoderContext(ist);
  ist.HwaccelOutputFormat = AV_PIX_FMT_YUV420P;
  engine::TFramePtr frame(ff::av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  EXPECT_EQ(TCustomFFmpeg::HwaccelRetrieveData(ctx.get(), frame.get()), 0);
  EXPECT_EQ(frame->format, AV_PIX_FMT_YUV420P);
}

TEST_F(HwSetup, QuickSyncThatCannotStartFailsTheFormatChoice) {
  ASSERT_EQ(Open("", MakeVideo(), true), 0) << Task->LastErrorText;
  TInputStream& ist = *Task->InputStreams[0];
  TCodecContextPtr ctx = DecoderContext(ist);
  ist.HwaccelId = 4;
  const int direct = TCustomFFmpeg::QsvInit(ctx.get());
  if (direct >= 0) {
    // A machine with Quick Sync: the pool is there and is given back.
    EXPECT_NE(ist.HwFramesCtx, nullptr);
    ASSERT_TRUE(ist.HwaccelUninit);
    ist.HwaccelUninit(ctx.get());
    EXPECT_EQ(ist.HwFramesCtx, nullptr);
    GTEST_SKIP() << "Quick Sync is available here";
  }
  EXPECT_TRUE(Log.Logged("Error creating a QSV device"));
  EXPECT_FALSE(ist.HwaccelGetBuffer);

  const AVPixelFormat offered[] = {AV_PIX_FMT_QSV, AV_PIX_FMT_NV12, AV_PIX_FMT_NONE};
  EXPECT_EQ(TCustomFFmpeg::GetFormat(ctx.get(), offered), AV_PIX_FMT_NONE);
  EXPECT_TRUE(Log.Logged("qsv hwaccel requested for input stream #0:0, but cannot be initialized."));

  // Without the Quick Sync request the same list decodes in software.
  ist.HwaccelId = 0;
  EXPECT_EQ(TCustomFFmpeg::GetFormat(ctx.get(), offered), AV_PIX_FMT_NV12);
}

// Two tasks at once: the first made a device while its options were parsed
// and uses it in its graph; the second ends first. The first still has its
// device when its graph is built, and the device goes with the first task.
TEST_F(HwSetup, ADeviceLivesAsLongAsATaskUsesIt) {
  if (!CanCreateVulkanDevice()) GTEST_SKIP() << "no Vulkan device can be created here";
  const std::string firstOut = Path("first.mkv");
  ASSERT_NO_FATAL_FAILURE(Prepare("testsrc2=size=64x64:rate=25:duration=2",
                                  "-init_hw_device vulkan=keep -filter_hw_device keep -f lavfi",
                                  "-vf hwupload,hwdownload,format=yuv420p -c:v mpeg4", firstOut));
  std::unique_ptr<TCustomFFmpeg> first = std::move(Task);
  engine::THwDevice* device = engine::HwDeviceGetByName("keep");
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(first->HwDevices.Holds(device));

  NewTask();
  const std::string secondOut = Path("second.mkv");
  ASSERT_NO_FATAL_FAILURE(Prepare("testsrc2=size=64x64:rate=25:duration=1", "-f lavfi", "-c:v mpeg4", secondOut));

  // The first runs up to its gate, which holds it before any picture is filtered.
  first->RunGate.ResetEvent();
  std::thread worker([&] { first->RunTranscode(); });
  Task->RunTranscode();
  EXPECT_TRUE(Task->Finished) << Task->ErrorMessage;
  EXPECT_EQ(engine::HwDeviceGetByName("keep"), device);

  first->RunGate.SetEvent();
  worker.join();
  EXPECT_FALSE(first->Failed) << first->ErrorMessage;
  EXPECT_TRUE(first->Finished);
  EXPECT_EQ(VideoFrames(firstOut), 50);
  EXPECT_EQ(VideoFrames(secondOut), 25);
  // Its last user has ended: the device is gone.
  EXPECT_EQ(engine::HwDeviceGetByName("keep"), nullptr);
  EXPECT_EQ(first->HwDevices.Count(), 0u);
}
