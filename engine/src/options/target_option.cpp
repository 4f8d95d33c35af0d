// -target: the settings of VCD, SVCD, DVD, DV and DV50 for a TV norm.
#include <cmath>
#include <cstring>

#include "engine/logger.h"
#include "loader/ff_api.h"
#include "task/ffmpeg_opt.h"
#include "util/format.h"

namespace engine {

namespace {

enum TNorm { PAL, NTSC, FILM, Unknown };

// The norm a frame rate belongs to.
TNorm NormOfRate(AVRational rate) {
  // A missing, zero or negative rate gives no norm.
  if (rate.num <= 0 || rate.den <= 0) return Unknown;
  // The rate in thousandths, rounded: 30000/1001 is 29.97003 and gives 29970 (NTSC), 24000/1001
  // gives 23976 (film), and 25/1 gives 25000 (PAL).
  const long milli = std::lround(av_q2d(rate) * 1000);
  if (milli == 25000) return PAL;
  if (milli == 29970) return NTSC;
  if (milli == 23976 || milli == 24000) return FILM;
  return Unknown;
}

}  // namespace

int TCustomFFmpegOpt::OptTarget(TOptionsContext* o, const std::string&, const std::string& arg) {
  static const char* const NormNames[] = {"pal", "ntsc", "film"};
  TNorm norm = Unknown;
  std::string target = arg;
  // The loop follows the enum order, so NormNames must list the norms in that order; "pal-dvd"
  // sets PAL and leaves "dvd".
  for (int n = PAL; n <= FILM; ++n) {
    const std::string prefix = std::string(NormNames[n]) + "-";
    if (target.rfind(prefix, 0) == 0) {
      norm = static_cast<TNorm>(n);
      target.erase(0, prefix.size());
    }
  }
  if (norm == Unknown) {
    // Guess from the inputs' video frame rates.
    for (const auto& ist : InputStreams) {
      if (ist->St->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
      const TNorm found = NormOfRate(ist->St->avg_frame_rate.num ? ist->St->avg_frame_rate : ist->St->r_frame_rate);
      if (found != Unknown) {
        norm = found;
        break;
      }
    }
    if (norm != Unknown) FFLogger().LogFmt(this, llInfo, "Assuming %s for target.", NormNames[norm]);
  }
  if (norm == Unknown)
    FatalError("Could not determine the norm (PAL, NTSC or NTSC film) for the target.\r\nPrefix the target "
               "with \"pal-\", \"ntsc-\" or \"film-\", or set a frame rate with \"-r\".");

  // Film shares the NTSC frame sizes and GOP lengths below, since only PAL selects the other
  // values.
  const bool pal = norm == PAL;
  const char* rate = pal ? "25" : norm == NTSC ? "30000/1001" : "24000/1001";
  // option goes through the task's own table like a command-line option, while library goes
  // through DefaultOptionNew into the current file's codec and format dictionaries; a failure in
  // either stops the job.
  auto option = [&](const char* name, const std::string& value) {
    if (ParseOption(o, name, value) < 0) FatalErrorFmt("Cannot apply %s=%s for target %s", name, value.c_str(), arg.c_str());
  };
  auto library = [&](const char* name, const std::string& value) {
    if (DefaultOptionNew(name, value) < 0)
      FatalErrorFmt("Cannot apply %s=%s for target %s", name, value.c_str(), arg.c_str());
  };

  // Only vcd sets MuxPreload, to (36000 + 3 × 1200) / 90000 = 0.44 seconds; the other targets
  // leave it unchanged.
  if (target == "vcd") {
    option("c:v", "mpeg1video");
    option("c:a", "mp2");
    option("f", "vcd");
    option("s", pal ? "352x288" : "352x240");
    option("r", rate);
    option("pix_fmt", "yuv420p");
    library("g", pal ? "15" : "18");
    library("b:v", "1150000");
    library("maxrate:v", "1150000");
    library("minrate:v", "1150000");
    library("bufsize:v", "327680");
    library("b:a", "224000");
    option("ar", "44100");
    option("ac", "2");
    library("packetsize", "2324");
    library("muxrate", "1411200");
    // Fill the mux's buffer before the first frame, as players expect.
    o->MuxPreload = (36000 + 3 * 1200) / 90000.0f;
  } else if (target == "svcd") {
    option("c:v", "mpeg2video");
    option("c:a", "mp2");
    option("f", "svcd");
    option("s", pal ? "480x576" : "480x480");
    option("r", rate);
    option("pix_fmt", "yuv420p");
    library("g", pal ? "15" : "18");
    library("b:v", "2040000");
    library("maxrate:v", "2516000");
    library("minrate:v", "0");
    library("bufsize:v", "1835008");
    library("scan_offset", "1");
    library("b:a", "224000");
    option("ar", "44100");
    library("packetsize", "2324");
  } else if (target == "dvd") {
    option("c:v", "mpeg2video");
    option("c:a", "ac3");
    option("f", "dvd");
    option("s", pal ? "720x576" : "720x480");
    option("r", rate);
    option("pix_fmt", "yuv420p");
    library("g", pal ? "15" : "18");
    library("b:v", "6000000");
    library("maxrate:v", "9000000");
    library("minrate:v", "0");
    library("bufsize:v", "1835008");
    library("packetsize", "2048");
    library("muxrate", "10080000");
    library("b:a", "448000");
    option("ar", "48000");
  } else if (target == "dv" || target == "dv50") {
    option("f", "dv");
    option("s", pal ? "720x576" : "720x480");
    // dv50 always uses 4:2:2; plain DV uses 4:2:0 for PAL and 4:1:1 for NTSC and film.
    option("pix_fmt", target == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
    option("r", rate);
    option("ar", "48000");
    option("ac", "2");
    option("c:v", "dvvideo");
    option("c:a", "pcm_s16le");
  } else {
    // A name left after the prefix that matches none of the five targets, e.g. "pal-cd", is fatal.
    FatalErrorFmt("Unknown target: %s", arg.c_str());
  }
  return 0;
}

}  // namespace engine
