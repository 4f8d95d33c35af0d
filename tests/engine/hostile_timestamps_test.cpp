// Inputs whose timestamps jump to the ends of the 64-bit range: whole runs
// must end (converted or failed with a message) without any arithmetic
// leaving the range, which the sanitizer build turns into an abort.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/loader.h"
#include "pipeline_fixture.h"
#include "util/time_arithmetic.h"

namespace {

constexpr int64_t Max = std::numeric_limits<int64_t>::max();
constexpr int64_t Min = std::numeric_limits<int64_t>::min();

TEST(SaturatedTimeArithmetic, ResultsStayInRangeAndKeepTheirSign) {
  ASSERT_TRUE(engine::FFLoader().LoadLibs(engine::DecoderLibs)) << engine::FFLoader().LoadErrorText();
  struct TCase {
    int64_t Ts;
    AVRational From, To;
    int64_t Expected;
  };
  const TCase cases[] = {
      {3, {1, 25}, {1, 1000000}, 120000},
      {Min, {1, 25}, {1, 1000000}, Min},  // no time stays no time
      {Max / 2, {1, 25}, {1, 1000000}, Max},
      {-(Max / 2), {1, 25}, {1, 1000000}, Min + 1},
      {Max, {1, 1}, {1, 90000}, Max},
      {Min + 1, {1, 1}, {1, 90000}, Min + 1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(engine::SaturatedRescale(c.Ts, c.From, c.To), c.Expected) << c.Ts << " " << c.From.den;
  EXPECT_EQ(engine::SaturatedAdd(Max - 5, 10), Max);
  EXPECT_EQ(engine::SaturatedAdd(Min + 5, -10), Min + 1);
  EXPECT_EQ(engine::SaturatedSub(Max, Min + 1), Max);
  EXPECT_EQ(engine::SaturatedSub(Min + 1, 1), Min + 1);  // never the no-time value
}

struct THostileCase {
  const char* Name;
  const char* Timestamps;  // the setts expression applied to every packet
  const char* InputOptions;
  const char* OutputOptions;
};

std::ostream& operator<<(std::ostream& out, const THostileCase& c) { return out << c.Name; }

class HostileTimestampsTest : public TPipelineFixture, public ::testing::WithParamInterface<THostileCase> {};

TEST_P(HostileTimestampsTest, RunEndsWithoutLeavingTheRange) {
  const THostileCase& c = GetParam();
  const std::string base = Make("base.mkv",
                                "-f lavfi -i testsrc2=size=64x48:rate=25:duration=2 -f lavfi -i "
                                "sine=duration=2:sample_rate=8000 -c:v mpeg4 -g 5 -c:a pcm_s16le");
  const std::string source = Make("hostile.nut", "-i '" + base + "' -c copy -bsf:v setts=ts='" + c.Timestamps +
                                                     "' -bsf:a setts=ts='" + c.Timestamps + "'");
  ASSERT_NO_FATAL_FAILURE(Prepare(source, c.InputOptions, c.OutputOptions, Path("out.mkv")));
  Task->RunTranscode();
  // Either outcome is fine; a failure must say why.
  if (Task->Failed) {
    EXPECT_FALSE(Task->ErrorMessage.empty());
  }
}

// Stamps jump from a few ticks to near the top of the range after picture 5
// ("top"), or to a third of it ("third").
constexpr const char* Top = "if(gte(N\\,5)\\,9200000000000000000+N\\,PTS)";
constexpr const char* Third = "if(gte(N\\,5)\\,3000000000000000000+N\\,PTS)";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileTimestampsTest,
    ::testing::Values(THostileCase{"Encoded", Top, "", "-c:v mpeg4 -c:a pcm_s16le"},
                      THostileCase{"Copied", Top, "", "-c copy"},
                      THostileCase{"LoopedTwice", Top, "-stream_loop 2", "-c:v mpeg4 -c:a pcm_s16le"},
                      THostileCase{"LoopedCopy", Top, "-stream_loop 2", "-c copy"},
                      THostileCase{"KeptTimesRateAndStart", Top, "-copyts", "-r 30 -c:v mpeg4 -an -ss 0.2"},
                      THostileCase{"SeekRateAndStart", Third, "-ss 0.1", "-r 30 -c:v mpeg4 -an -ss 0.2"},
                      THostileCase{"FarOffset", Third, "-itsoffset 9000000000", "-c:v mpeg4 -c:a pcm_s16le"},
                      THostileCase{"AudioSync", Top, "", "-vn -async 1 -c:a pcm_s16le -ss 0.1 -t 2"},
                      THostileCase{"Passthrough", Third, "-copyts", "-vsync passthrough -c:v mpeg4 -c:a mp2"},
                      THostileCase{"HugeScale", Third, "-itsscale 1e30", "-c:v mpeg4 -c:a pcm_s16le"}),
    [](const ::testing::TestParamInfo<THostileCase>& info) { return std::string(info.param.Name); });

}  // namespace
