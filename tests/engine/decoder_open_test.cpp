// Opening and closing: forced formats, the options handed to the open and
// the warning for those not used, the event before the stream analysis (on
// the main thread or directly), the read time-out, containers opened
// elsewhere, and the state a close leaves.
#include <atomic>
#include <thread>

#include "decoder/decoder_interrupt.h"
#include "decoder_fixture.h"
#include "engine/exceptions.h"
#include "engine/main_thread.h"
#include "options/ff_options.h"
#include "silent_tcp_listener.h"

using namespace engine;

using DecoderOpen = TDecoderFixture;

// Walks one decoder through open, a decode, close and reopen, checking the state each step leaves.
TEST_F(DecoderOpen, OpensAndClosesAgain) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(H264())) << decoder.LastErrorText();
  EXPECT_NE(decoder.FormatContext(), nullptr);
  // A decoder that opened the file itself owns the format context; CloseFile gives it up.
  EXPECT_TRUE(decoder.OwnsContext());
  EXPECT_EQ(decoder.ForcedFormat(), "");
  EXPECT_NE(decoder.OpStart(), DecoderNoTime);
  ASSERT_TRUE(decoder.Decode());
  // The first decoded picture comes from stream 0, the H264 source's video stream, which also
  // becomes the seek stream.
  EXPECT_EQ(decoder.CurrentStream(), 0);
  EXPECT_EQ(decoder.SeekStream(), 0);

  decoder.CloseFile();
  EXPECT_EQ(decoder.FormatContext(), nullptr);
  EXPECT_FALSE(decoder.OwnsContext());
  EXPECT_EQ(decoder.StreamCount(), -1);
  EXPECT_EQ(decoder.FileSize(), -1);
  EXPECT_EQ(decoder.FirstVideoStream(), -1);
  EXPECT_EQ(decoder.CurrentStream(), -1);
  EXPECT_EQ(decoder.SeekStream(), -1);
  // After a close the frame rate reads 0/0, unlike the 0/1 of an unknown stream record.
  EXPECT_EQ(decoder.FrameRate().num, 0);
  EXPECT_EQ(decoder.FrameRate().den, 0);
  EXPECT_FALSE(decoder.PictureReady());
  EXPECT_EQ(decoder.FramePTS(), DecoderNoTime);
  EXPECT_EQ(decoder.PreviousPTS(), DecoderNoTime);
  EXPECT_FALSE(decoder.EndOfStream());
  EXPECT_FALSE(decoder.Draining());
  EXPECT_EQ(decoder.PictureCacheCount(), 0u);

  // With nothing open, Decode and Seek both return false with the same error text rather than
  // throwing.
  EXPECT_FALSE(decoder.Decode());
  EXPECT_EQ(decoder.LastErrorText(), "file not loaded.");
  EXPECT_FALSE(decoder.Seek(0, 0));
  EXPECT_EQ(decoder.LastErrorText(), "file not loaded.");

  // Opening another file closes the first.
  ASSERT_TRUE(decoder.OpenFile(Mpeg4()));
  ASSERT_TRUE(decoder.OpenFile(Wave()));
  // The count now reflects only the WAV's single stream, so nothing of the earlier files remains.
  EXPECT_EQ(decoder.StreamCount(), 1);
}

TEST_F(DecoderOpen, ForcedFormat) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Still(), "image2"));
  EXPECT_EQ(decoder.ForcedFormat(), "image2");
  EXPECT_EQ(decoder.GetFormatName(), "image2");

  // An unknown forced format fails the open: the error names the format, is logged, and no context
  // or counts are left.
  EXPECT_FALSE(decoder.OpenFile(Still(), "nosuchformat"));
  EXPECT_EQ(decoder.LastErrorText(), "Unknown input format: nosuchformat");
  EXPECT_TRUE(Logged("Unknown input format: nosuchformat"));
  EXPECT_EQ(decoder.FormatContext(), nullptr);
  EXPECT_EQ(decoder.StreamCount(), -1);

  // A format that cannot read the file.
  EXPECT_FALSE(decoder.OpenFile(Wave(), "mpegts"));
  EXPECT_EQ(decoder.FormatContext(), nullptr);
  EXPECT_FALSE(decoder.LastErrorText().empty());
}

TEST_F(DecoderOpen, OptionsTheLibraryDidNotUseAreReported) {
  TFFDecoder decoder;
  // probesize is an option the container library takes; nosuchoption matches nothing.
  decoder.Options().FormatOpts.Set("probesize", "100000");
  decoder.Options().FormatOpts.Set("nosuchoption", "1");
  ASSERT_TRUE(decoder.OpenFile(H264())) << decoder.LastErrorText();
  EXPECT_TRUE(Logged("Option nosuchoption not found, ignored."));
  // Only the option the library left unused is reported.
  EXPECT_FALSE(Logged("Option probesize not found"));
  // Every open starts from fresh options.
  EXPECT_TRUE(decoder.Options().FormatOpts.Empty());
  EXPECT_TRUE(decoder.Options().CodecOpts.Empty());
}

TEST_F(DecoderOpen, SetOptionRoutesToTheLibraries) {
  TFFDecoder decoder;
  // SetOption places each name by the library that knows it: format options in FormatOpts, codec
  // options in CodecOpts; sws_flags is accepted too, and an unknown name returns a negative code
  // with "Option not found".
  EXPECT_EQ(decoder.SetOption("probesize", "500000"), 0);
  EXPECT_STREQ(decoder.Options().FormatOpts.Get("probesize"), "500000");
  EXPECT_EQ(decoder.SetOption("threads", "2"), 0);
  EXPECT_STREQ(decoder.Options().CodecOpts.Get("threads"), "2");
  EXPECT_EQ(decoder.SetOption("sws_flags", "neighbor"), 0);
  EXPECT_LT(decoder.SetOption("nosuchoption", "1"), 0);
  EXPECT_EQ(decoder.LastErrorText(), "Option not found");
  // The codec options stay with the file for its decoder.
  ASSERT_TRUE(decoder.OpenFile(H264()));
  ASSERT_TRUE(decoder.Decode());
  // The first picture comes out at PTS 0 with the codec options in place.
  EXPECT_EQ(decoder.FramePTS(), 0);
}

TEST_F(DecoderOpen, BadStreamSpecifierInCodecOptions) {
  TFFDecoder decoder;
  // An invalid stream specifier makes the open fail and free its context; the next open succeeds
  // because each open starts from fresh options.
  decoder.Options().CodecOpts.Set("threads:x", "1");
  EXPECT_FALSE(decoder.OpenFile(H264()));
  EXPECT_EQ(decoder.FormatContext(), nullptr);
  EXPECT_FALSE(decoder.LastErrorText().empty());
  ASSERT_TRUE(decoder.OpenFile(H264()));
}

TEST_F(DecoderOpen, BeforeFindStreamInfoRunsDirectly) {
  TFFDecoder decoder;
  // With main-thread triggering off, the event runs on the thread that calls OpenFile, between
  // opening the input and the stream analysis.
  decoder.SetTriggerEventInMainThread(false);
  AVFormatContext* seen = nullptr;
  TObject* sender = nullptr;
  int streams = -1;
  decoder.SetOnBeforeFindStreamInfo([&](TObject* from, AVFormatContext* context) {
    sender = from;
    seen = context;
    // The stream analysis has not run yet: the counters are still unset.
    streams = decoder.StreamCount();
  });
  ASSERT_TRUE(decoder.OpenFile(H264()));
  EXPECT_EQ(seen, decoder.FormatContext());
  EXPECT_EQ(sender, &decoder);
  EXPECT_EQ(streams, -1);
}

TEST_F(DecoderOpen, BeforeFindStreamInfoRunsOnTheMainThread) {
  TFFDecoder decoder;
  EXPECT_TRUE(decoder.TriggerEventInMainThread());
  // Atomic because the handler writes it on one thread and the test reads it on another.
  std::atomic<uint32_t> thread{0};
  decoder.SetOnBeforeFindStreamInfo([&](TObject*, AVFormatContext*) { thread = CurrentThreadId(); });
  const std::string path = H264();
  std::atomic<bool> done{false};
  bool opened = false;
  // OpenFile runs on a worker while the main thread keeps calling CheckSynchronize, so the event
  // handed to the main thread can run; the handler records which thread that was.
  std::thread worker([&] {
    opened = decoder.OpenFile(path);
    done = true;
  });
  while (!done) CheckSynchronize(10);
  worker.join();
  EXPECT_TRUE(opened);
  EXPECT_EQ(thread.load(), MainThreadId());
}

TEST_F(DecoderOpen, InterruptCallbackRules) {
  TFFDecoder decoder;
  // The callback is checked directly: it returns 0, letting the library go on, before any call,
  // right after one starts, and with a time-out of 0.
  const AVIOInterruptCB callback = DecoderInterruptCallback(&decoder);
  // No call running.
  EXPECT_EQ(callback.callback(callback.opaque), 0);
  ASSERT_TRUE(decoder.OpenFile(Wave()));
  // A call just started.
  EXPECT_EQ(callback.callback(callback.opaque), 0);
  decoder.SetReadTimeout(0);
  EXPECT_EQ(callback.callback(callback.opaque), 0);
}

TEST_F(DecoderOpen, StalledNetworkInputTimesOut) {
  // A listener that takes connections but never sends a byte.
  const TSilentTcpListener listener;
  const std::string url = listener.Url();
  ASSERT_FALSE(url.empty());

  TFFDecoder decoder;
  // With a short read time-out the interrupt callback ends the stalled connect, and the library's
  // error text is reported after the URL.
  decoder.SetReadTimeout(300);
  EXPECT_FALSE(decoder.OpenFile(url));
  EXPECT_EQ(decoder.LastErrorText(), url + ": Immediate exit requested");
  EXPECT_TRUE(Logged("connecting/reading timeout"));
  EXPECT_EQ(decoder.FormatContext(), nullptr);
}

TEST_F(DecoderOpen, ContainerOpenedElsewhere) {
  AVFormatContext* context = nullptr;
  // The container is opened and analysed outside the decoder, which must then only read it.
  ASSERT_EQ(ff::avformat_open_input(&context, H264().c_str(), nullptr, nullptr), 0);
  ASSERT_GE(ff::avformat_find_stream_info(context, nullptr), 0);
  {
    TFFDecoder decoder;
    // Attaching does not hand over ownership, so the counts and records come straight from the
    // given context.
    decoder.AttachFormatContext(context);
    EXPECT_FALSE(decoder.OwnsContext());
    EXPECT_EQ(decoder.FormatContext(), context);
    EXPECT_EQ(decoder.StreamCount(), 2);
    EXPECT_EQ(decoder.FirstVideoStream(), 0);
    EXPECT_EQ(decoder.GetVideoInfo().Width, 320);
    // Moving in someone else's container is refused loudly.
    EXPECT_THROW(decoder.Decode(), Exception);
    EXPECT_EQ(decoder.LastErrorText(), "file cannot be seeked, handle is readonly.");
    EXPECT_THROW(decoder.Seek(0, 0), Exception);
    EXPECT_THROW(decoder.DecodeNextKeyFrame(), Exception);
    EXPECT_THROW(decoder.DecodePreviousFrame(), Exception);
    EXPECT_THROW(decoder.SeekPreviousKeyFrame(), Exception);
    EXPECT_TRUE(Logged("file cannot be seeked, handle is readonly."));
    // CloseFile only detaches a context it does not own; attaching again lets the destructor at
    // the end of the block be checked too.
    decoder.CloseFile();
    EXPECT_EQ(decoder.FormatContext(), nullptr);
    decoder.AttachFormatContext(context);
  }
  // Neither the close nor the destruction freed it.
  EXPECT_EQ(context->nb_streams, 2u);
  ff::avformat_close_input(&context);
}

TEST_F(DecoderOpen, FileSizeOfTheInput) {
  TFFDecoder decoder;
  ASSERT_TRUE(decoder.OpenFile(Mpeg4()));
  EXPECT_EQ(decoder.FileSize(), static_cast<int64_t>(std::filesystem::file_size(Mpeg4())));
  // The picture sequence format opens its files itself: no size.
  ASSERT_TRUE(decoder.OpenFile(Still(), "image2"));
  // 0 here, not -1, separates an open input with no size from no input at all.
  EXPECT_EQ(decoder.FileSize(), 0);
}
