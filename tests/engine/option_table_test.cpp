// Every name of the argument-text vocabulary, in table order, with its flags.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "task/ffmpeg_opt.h"

using namespace engine;

namespace {

// The names are separated by spaces and listed in table order, aliases included.
// HoldsEveryNameInOrder splits them on whitespace.
const char* const TableOrder =
    "L h ? help -help version buildconf formats muxers demuxers devices codecs decoders encoders bsfs "
    "protocols filters pix_fmts layouts sample_fmts colors loglevel v report max_alloc cpuflags hide_banner f "
    "y n ignore_unknown copy_unknown c codec pre map map_channel map_metadata map_chapters t t_microsecond to "
    "to_microsecond fs ss ss_microsecond sseof seek_timestamp accurate_seek itsoffset itsoffset_microsecond "
    "itsscale timestamp metadata program dframes benchmark benchmark_all progress stdin timelimit dump hex re "
    "target vsync frame_drop_threshold async adrift_threshold copyts start_at_zero copytb shortest bitexact "
    "apad dts_delta_threshold dts_error_threshold xerror abort_on copyinkf copypriorss frames tag q qscale "
    "profile filter filter_threads filter_script reinit_filter filter_complex filter_complex_threads lavfi "
    "filter_complex_script stats attach dump_attachment stream_loop debug_ts max_error_rate discard "
    "disposition thread_queue_size find_stream_info vframes r s aspect pix_fmt bits_per_raw_sample intra vn "
    "rc_override vcodec sameq same_quant timecode pass passlogfile deinterlace psnr vstats vstats_file "
    "vstats_version vf intra_matrix inter_matrix chroma_intra_matrix top vtag qphist force_fps streamid "
    "force_key_frames ab b hwaccel hwaccel_device hwaccel_output_format hwaccels autorotate aframes aq ar ac "
    "an acodec atag vol sample_fmt channel_layout af guess_layout_max sn scodec stag fix_sub_duration "
    "canvas_size vc tvstd isync muxdelay muxpreload sdp_file time_base enc_time_base bsf absf vbsf apre vpre "
    "spre fpre max_muxing_queue_size dcodec dn qsv_device init_hw_device filter_hw_device VideoHookBitsPixel "
    "TimeStart timestart TimeLength timelength AudioInputHook AudioOutputHook VideoInputHook VideoOutputHook "
    "FrameInputHook FrameOutputHook";

// Pairs a name with the exact value its row's Flags must equal.
struct TFlags {
  const char* Name;
  uint32_t Flags;
};

// The flags every row must carry.
const TFlags ListedFlags[] = {
    {"f", 0xc4009}, {"y", 0x2}, {"n", 0x2}, {"c", 0xc8009}, {"codec", 0xc8009}, {"vcodec", 0xc2011},
    {"acodec", 0xc2021}, {"scodec", 0xc2201}, {"dcodec", 0xc3005}, {"map", 0x82005}, {"map_metadata", 0x88009},
    {"map_chapters", 0x84085}, {"t", 0xd4001}, {"t_microsecond", 0xc4401}, {"to", 0xd4001},
    {"to_microsecond", 0x84401}, {"fs", 0x84401}, {"ss", 0xd4001}, {"ss_microsecond", 0xc4401},
    {"sseof", 0x54001}, {"itsoffset", 0x54005}, {"itsoffset_microsecond", 0x44405}, {"accurate_seek", 0x44006},
    {"re", 0x44006}, {"metadata", 0x88009}, {"frames", 0x88401}, {"vframes", 0x82011}, {"aframes", 0x82021},
    {"dframes", 0x82005}, {"q", 0xa8005}, {"qscale", 0x82005}, {"filter", 0x88009}, {"vf", 0x82011},
    {"af", 0x82021}, {"filter_complex", 0x5}, {"lavfi", 0x5}, {"r", 0xc8019}, {"s", 0xc8219},
    {"aspect", 0x88019}, {"pix_fmt", 0xc801d}, {"vn", 0xc4012}, {"an", 0xc4022}, {"sn", 0xc4202},
    {"dn", 0xc4012}, {"b", 0x82011}, {"ab", 0x82021}, {"ar", 0xc80a1}, {"ac", 0xc80a1}, {"sample_fmt", 0xc802d},
    {"vtag", 0x82015}, {"atag", 0x82025}, {"stag", 0x82205}, {"absf", 0x82025}, {"vbsf", 0x82015},
    {"shortest", 0x84006}, {"loglevel", 0x1}, {"v", 0x1}, {"vsync", 0x5}, {"progress", 0x5}, {"max_alloc", 0x1},
    {"timestamp", 0x82001}, {"apre", 0x82025}, {"vpre", 0x82015}, {"spre", 0x82205}, {"fpre", 0x82005},
    {"VideoHookBitsPixel", 0x15}, {"TimeStart", 0x5}, {"timestart", 0x5}, {"TimeLength", 0x5},
    {"timelength", 0x5}, {"AudioInputHook", 0x800}, {"AudioOutputHook", 0x800}, {"VideoInputHook", 0x800},
    {"VideoOutputHook", 0x800}, {"FrameInputHook", 0x800}, {"FrameOutputHook", 0x800},
    {"map_channel", 0x82005}, {"seek_timestamp", 0x44081}, {"itsscale", 0x68005}, {"program", 0x88009},
    {"dump", 0x6}, {"hex", 0x6}, {"target", 0x82001}, {"frame_drop_threshold", 0x105}, {"async", 0x85},
    {"adrift_threshold", 0x105}, {"copyts", 0x6}, {"start_at_zero", 0x6}, {"copytb", 0x85},
    {"bitexact", 0xc4006}, {"apad", 0x88009}, {"dts_delta_threshold", 0x105}, {"dts_error_threshold", 0x105},
    {"xerror", 0x6}, {"copyinkf", 0x88006}, {"copypriorss", 0x88085}, {"tag", 0xc800d}, {"profile", 0x82005},
    {"filter_threads", 0x81}, {"filter_script", 0x88009}, {"reinit_filter", 0x48081},
    {"filter_complex_threads", 0x81}, {"filter_complex_script", 0x5}, {"stats", 0x2}, {"attach", 0x82005},
    {"dump_attachment", 0x4800d}, {"stream_loop", 0x44085}, {"debug_ts", 0x6}, {"max_error_rate", 0x101},
    {"discard", 0x48009}, {"disposition", 0x88009}, {"thread_queue_size", 0x44085},
    {"find_stream_info", 0x42006}, {"bits_per_raw_sample", 0x91}, {"intra", 0x16}, {"rc_override", 0x8801d},
    {"timecode", 0x82011}, {"pass", 0x88091}, {"passlogfile", 0x8801d}, {"deinterlace", 0x16}, {"psnr", 0x16},
    {"vstats", 0x14}, {"vstats_file", 0x15}, {"vstats_version", 0x95}, {"intra_matrix", 0x8801d},
    {"inter_matrix", 0x8801d}, {"chroma_intra_matrix", 0x8801d}, {"top", 0xc8095}, {"qphist", 0x16},
    {"force_fps", 0x88016}, {"streamid", 0x82015}, {"force_key_frames", 0x8801d}, {"hwaccel", 0x4801d},
    {"hwaccel_device", 0x4801d}, {"hwaccel_output_format", 0x4801d}, {"autorotate", 0x48007}, {"aq", 0x82021},
    {"vol", 0xa1}, {"channel_layout", 0xc2025}, {"guess_layout_max", 0x480a5}, {"fix_sub_duration", 0x48206},
    {"canvas_size", 0x48209}, {"isync", 0x6}, {"muxdelay", 0x84105}, {"muxpreload", 0x84105},
    {"sdp_file", 0x80005}, {"time_base", 0x8800d}, {"enc_time_base", 0x8800d}, {"bsf", 0x8800d},
    {"max_muxing_queue_size", 0x88085}, {"qsv_device", 0xd}, {"init_hw_device", 0x5},
    {"filter_hw_device", 0x5},
};

}  // namespace

TEST(OptionTable, HoldsEveryNameInOrder) {
  TCustomFFmpegOpt task;
  task.BuildOptionTable();
  std::vector<std::string> expected;
  std::istringstream names(TableOrder);
  for (std::string name; names >> name;) expected.push_back(name);
  // Checks the count first, so a word lost or split in TableOrder is reported before the order
  // comparison.
  ASSERT_EQ(expected.size(), 190u);
  std::vector<std::string> actual;
  // OptionTable is read in its stored order, so a reordered row fails the vector comparison below.
  for (const TOptionDef& def : task.OptionTable()) actual.push_back(def.Name);
  EXPECT_EQ(actual, expected);

  // Rebuilding replaces the table rather than appending a second copy, so the size stays 190.
  task.BuildOptionTable();  // a second build changes nothing
  EXPECT_EQ(task.OptionTable().size(), 190u);
}

TEST(OptionTable, EveryNameResolvesToItsRowWithItsFlags) {
  TCustomFFmpegOpt task;
  task.BuildOptionTable();
  for (const TFlags& row : ListedFlags) {
    // Row names are compared exactly, so for example "t" must not resolve to "t_microsecond", nor
    // "v" to "vn".
    const TOptionDef* def = task.FindOption(row.Name);
    ASSERT_NE(def, nullptr) << row.Name;
    EXPECT_STREQ(def->Name, row.Name);
    // Flags must match exactly, so an extra bit fails as well as a missing one.
    EXPECT_EQ(def->Flags, row.Flags) << row.Name;
    // With a stream specifier the same row is found.
    EXPECT_EQ(task.FindOption(std::string(row.Name) + ":v:0"), def) << row.Name;
  }
  std::istringstream names(TableOrder);
  for (std::string name; names >> name;) {
    const TOptionDef* def = task.FindOption(name);
    ASSERT_NE(def, nullptr) << name;
    // Name is a const char* compared with a std::string, so the comparison is by content.
    EXPECT_EQ(def->Name, name);
    // Exactly one kind of target per row.
    const bool hasVariable = !std::holds_alternative<std::monostate>(def->Variable);
    const bool hasField = !std::holds_alternative<std::monostate>(def->Field);
    EXPECT_EQ(int(hasVariable) + int(hasField) + int(def->Handler != nullptr), 1) << name;
    // Per-file rows say which files they apply to; context rows are per-file.
    if (def->Flags & ofPerFile) {
      EXPECT_NE(def->Flags & (ofInput | ofOutput), 0u) << name;
    }
    // Offset or specifier rows store into the per-file options context, so they need a field
    // target.
    if (def->Flags & (ofOffset | ofSpec)) {
      EXPECT_TRUE(hasField) << name;
    }
  }
  EXPECT_EQ(task.FindOption("nosuch"), nullptr);
  // A row found with a specifier is the same pointer as the bare name's row.
  EXPECT_EQ(task.FindOption("b:v"), task.FindOption("b"));
}
