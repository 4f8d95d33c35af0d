// The checks that cut blocking library I/O: stop requests and the read and
// write time-outs, alone and on a network input that never answers.
#include <gtest/gtest.h>

#include <string>

#include "task/io_interrupt.h"
#include "task_fixture.h"
#include "silent_tcp_listener.h"

using namespace engine;

using IoInterrupt = TTaskFixture;

TEST_F(IoInterrupt, StopAndTimeOutRules) {
  const int64_t now = ff::av_gettime_relative();
  struct Case {
    bool Output;
    bool Stop;
    int64_t Last;
    int Timeout;
    int Result;
    const char* Logged;
  } cases[] = {
      {false, false, NoTime, 1, 0, nullptr},  // no I/O started yet
      {false, false, now - 2000000, 0, 0, nullptr},  // no time-out set
      {false, false, now, 60000, 0, nullptr},
      {false, false, now - 2000000, 1000, 1, "connecting/reading timeout"},
      {false, false, 0, 1000, 1, "connecting/reading canceled"},
      {false, true, NoTime, 0, 1, "reading/writing broken"},
      {true, true, NoTime, 0, 0, nullptr},  // a stop alone does not cut a write: the trailer must get out
      {true, false, now - 2000000, 1000, 1, "connecting/writing timeout"},
      {true, false, 0, 1000, 1, "connecting/writing canceled"},
      {true, false, now, 60000, 0, nullptr},
  };
  for (const Case& c : cases) {
    TCustomFFmpegOpt task;
    task.StopRequested = c.Stop;
    (c.Output ? task.LastWriteTime : task.LastReadTime) = c.Last;
    (c.Output ? task.WriteTimeout : task.ReadTimeout) = c.Timeout;
    const AVIOInterruptCB cb = c.Output ? OutputInterruptCallback(&task) : InputInterruptCallback(&task);
    EXPECT_EQ(cb.callback(cb.opaque), c.Result) << c.Output << c.Stop << c.Last << " " << c.Timeout;
    if (c.Logged) {
      EXPECT_TRUE(Logged(c.Logged)) << c.Logged;
    }
  }
}

// After a stop, an output is cut once its current write has moved no byte
// for the grace period, and from then on at once while it stays stalled.
TEST_F(IoInterrupt, AfterAStopAWriteThatMovesNothingIsCut) {
  const int64_t graceUs = int64_t(OutputStopGraceMs) * 1000;
  TCustomFFmpegOpt task;
  task.StopRequested = true;
  task.WriteTimeout = 60000;
  const AVIOInterruptCB cb = OutputInterruptCallback(&task);
  task.LastWriteTime = ff::av_gettime_relative();
  EXPECT_EQ(cb.callback(cb.opaque), 0);  // first look: the grace starts
  EXPECT_EQ(cb.callback(cb.opaque), 0);
  // Nothing moved since well before the grace: cut.
  task.OutputStall.Since -= 2 * graceUs;
  task.LastWriteTime = task.OutputStall.Since;
  EXPECT_EQ(cb.callback(cb.opaque), 1);
  EXPECT_TRUE(Logged("reading/writing broken"));
  // The next write on the same stalled output (flush, trailer) ends at once.
  task.LastWriteTime = ff::av_gettime_relative();
  EXPECT_EQ(cb.callback(cb.opaque), 1);

  // A write that starts after a long pause without output (slow encoding)
  // gets its own grace.
  TCustomFFmpegOpt slow;
  slow.StopRequested = true;
  const AVIOInterruptCB slowCb = OutputInterruptCallback(&slow);
  EXPECT_EQ(slowCb.callback(slowCb.opaque), 0);
  slow.OutputStall.Since -= 2 * graceUs;
  slow.LastWriteTime = ff::av_gettime_relative();
  EXPECT_EQ(slowCb.callback(slowCb.opaque), 0);

  // Without a stop the write time-out alone counts.
  TCustomFFmpegOpt running;
  running.WriteTimeout = 60000;
  running.LastWriteTime = ff::av_gettime_relative() - 2 * graceUs;
  const AVIOInterruptCB runningCb = OutputInterruptCallback(&running);
  EXPECT_EQ(runningCb.callback(runningCb.opaque), 0);
}

TEST_F(IoInterrupt, StalledNetworkInputTimesOut) {
  // A listener that takes connections but never sends a byte.
  const TSilentTcpListener listener;
  const std::string url = listener.Url();
  ASSERT_FALSE(url.empty());

  Task.ReadTimeout = 300;
  EXPECT_EQ(Open("", url), AVERROR_EXIT);
  EXPECT_EQ(Task.LastErrorText, url + ": Immediate exit requested");
  EXPECT_TRUE(Logged("connecting/reading timeout"));
  EXPECT_TRUE(Task.InputFiles.empty());
}
