// Hook option names in an output's argument text, in whatever case.
#include <gtest/gtest.h>

#include "encoder/hook_names.h"

namespace {

using engine::NormaliseHookNames;

// Each of the six hook names, typed in any case, becomes its mixed-case spelling, while other
// arguments keep their text and outer blanks are dropped.
TEST(EncoderHookNames, AnyCaseBecomesTheParsersSpelling) {
  EXPECT_EQ(NormaliseHookNames("-videoinputhook"), "-VideoInputHook");
  EXPECT_EQ(NormaliseHookNames(" -c:v mpeg4 -VIDEOOUTPUTHOOK -f null "), "-c:v mpeg4 -VideoOutputHook -f null");
  EXPECT_EQ(NormaliseHookNames("-audioinputhook -audiooutputhook -frameinputhook -frameoutputhook"),
            "-AudioInputHook -AudioOutputHook -FrameInputHook -FrameOutputHook");
}

// Repeated names, and names divided by a tab instead of a space, are each replaced.
TEST(EncoderHookNames, NeighbouringAndRepeatedNamesAreAllFound) {
  EXPECT_EQ(NormaliseHookNames("-videoinputhook -videoinputhook"), "-VideoInputHook -VideoInputHook");
  EXPECT_EQ(NormaliseHookNames("-videoinputhook\t-frameinputhook"), "-VideoInputHook\t-FrameInputHook");
}

// A name with extra letters, with a prefix, inside a quoted value or quoted on its own is left
// exactly as typed.
TEST(EncoderHookNames, OnlyWholeUnquotedArgumentsChange) {
  EXPECT_EQ(NormaliseHookNames("-videoinputhooks"), "-videoinputhooks");
  EXPECT_EQ(NormaliseHookNames("x-videoinputhook"), "x-videoinputhook");
  EXPECT_EQ(NormaliseHookNames("-metadata title=\"a -videoinputhook b\""),
            "-metadata title=\"a -videoinputhook b\"");
  EXPECT_EQ(NormaliseHookNames("\"-videoinputhook\""), "\"-videoinputhook\"");
}

// Empty and all-blank input both give an empty string.
TEST(EncoderHookNames, BlanksAtTheEndsAreTrimmed) {
  EXPECT_EQ(NormaliseHookNames(""), "");
  EXPECT_EQ(NormaliseHookNames("  \t "), "");
  EXPECT_EQ(NormaliseHookNames("  -c copy  "), "-c copy");
}

}  // namespace
