// The options only an encoded video stream takes: size, pixel format,
// quantiser matrices, rate-control overrides, two-pass statistics, forced
// key frames and the stream's filter text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/logger.h"
#include "task/ffmpeg_opt.h"
#include "util/format.h"

namespace engine {

namespace {

// Log-name prefix used when -passlogfile is not given.
constexpr const char* DefaultPassLogPrefix = "ffencoder2pass";

// 64 comma-separated coefficients into a library-allocated matrix; the
// coefficient number that failed, or -1.
int ParseMatrix(const std::string& text, uint16_t* matrix) {
  // Values are not range-checked before the cast. A 63-value string fails at coefficient 62, where
  // a comma is expected; a 65th value fails at 63, because the text must end there.
  const char* p = text.c_str();
  for (int i = 0; i < 64; ++i) {
    char* end = nullptr;
    const long value = std::strtol(p, &end, 10);
    if (end == p) return i;
    matrix[i] = static_cast<uint16_t>(value);
    if (i < 63) {
      if (*end != ',') return i;
      p = end + 1;
    } else if (*end != '\0') {
      return i;
    }
  }
  return -1;
}

}  // namespace

// Order matters: SetUpTwoPass takes rcOverrideCount, which is only known after the override loop,
// and the filter text is built last, after every other setting.
void TCustomFFmpegOpt::SetVideoEncodingOptions(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost) {
  AVStream* st = ost.St;
  AVCodecContext* enc = ost.EncCtx;

  if (const TSpecifierOpt* v = MatchPerStream(o->FrameSizes, oc, st))
    if (ff::av_parse_video_size(&enc->width, &enc->height, v->Str.c_str()) < 0)
      FatalErrorFmt("Invalid frame size: %s.", v->Str.c_str());
  // The global bits-per-raw-sample value is applied to every encoded video stream.
  enc->bits_per_raw_sample = FrameBitsPerRawSample;
  if (const TSpecifierOpt* v = MatchPerStream(o->FramePixFmts, oc, st)) {
    // "+fmt" asks the filters to leave the format alone.
    std::string name = v->Str;
    if (!name.empty() && name[0] == '+') {
      ost.KeepPixFmt = true;
      name.erase(0, 1);
    }
    if (!name.empty()) {
      enc->pix_fmt = ff::av_get_pix_fmt(name.c_str());
      if (enc->pix_fmt == AV_PIX_FMT_NONE) FatalErrorFmt("Unknown pixel format requested: %s.", name.c_str());
    }
  }
  st->sample_aspect_ratio = enc->sample_aspect_ratio;
  // Under -intra, gop_size 0 makes every frame a key frame.
  if (IntraOnly) enc->gop_size = 0;

  struct TMatrix {
    const TSpecList& List;
    // A reference to the pointer, so the allocation lands directly in the encoder context's field.
    uint16_t*& Target;
    const char* AllocationError;
  };
  for (const TMatrix& m : {TMatrix{o->IntraMatrices, enc->intra_matrix, "Could not allocate memory for intra matrix."},
                           TMatrix{o->ChromaIntraMatrices, enc->chroma_intra_matrix,
                                   "Could not allocate memory for intra matrix."},
                           TMatrix{o->InterMatrices, enc->inter_matrix, "Could not allocate memory for inter matrix."}}) {
    const TSpecifierOpt* v = MatchPerStream(m.List, oc, st);
    if (v == nullptr) continue;
    // The encoder context frees the matrix: it must be the library's memory.
    m.Target = static_cast<uint16_t*>(ff::av_mallocz(sizeof(uint16_t) * 64));
    if (m.Target == nullptr) FatalError(m.AllocationError);
    const int bad = ParseMatrix(v->Str, m.Target);
    if (bad >= 0) FatalErrorFmt("Syntax error in matrix \"%s\" at coeff %d", v->Str.c_str(), bad);
  }

  int rcOverrideCount = 0;
  if (const TSpecifierOpt* v = MatchPerStream(o->RcOverrides, oc, st)) {
    // "start,end,q/start,end,q/...": a positive q is a fixed quantiser, a
    // negative one a quality factor in percent.
    for (const char* p = v->Str.c_str(); p; ++rcOverrideCount) {
      int start = 0, end = 0, q = 0;
      // A trailing '/' makes the next parse start on empty text, which is fatal.
      if (std::sscanf(p, "%d,%d,%d", &start, &end, &q) != 3) FatalError("error parsing rc_override");
      auto* grown = static_cast<RcOverride*>(
          ff::av_realloc_array(enc->rc_override, rcOverrideCount + 1, sizeof(RcOverride)));
      if (grown == nullptr) FatalError("Could not (re)allocate memory for rc_override.");
      enc->rc_override = grown;
      enc->rc_override_count = rcOverrideCount + 1;
      RcOverride& entry = grown[rcOverrideCount];
      entry.start_frame = start;
      entry.end_frame = end;
      entry.qscale = q > 0 ? q : 0;
      entry.quality_factor = q > 0 ? 1.0f : -q / 100.0f;
      p = std::strchr(p, '/');
      if (p) ++p;
    }
  }

  if (const TSpecifierOpt* v = MatchPerStream(o->TopFieldFirst, oc, st)) ost.TopFieldFirst = v->I;
  if (DoPsnr) enc->flags |= AV_CODEC_FLAG_PSNR;
  SetUpTwoPass(o, oc, ost, rcOverrideCount);
  if (const TSpecifierOpt* v = MatchPerStream(o->ForcedKeyFrames, oc, st)) ost.ForcedKeyframes = v->Str;
  ost.AvFilter = OutputStreamFilters(o, oc, ost);
}

// Pass bit 1 selects the first pass and bit 2 the second, so 3 runs both. The log name is
// "prefix-N.log" with N taken from rcOverrideCount, for example "ffencoder2pass-0.log" when there
// are no overrides.
void TCustomFFmpegOpt::SetUpTwoPass(TOptionsContext* o, AVFormatContext* oc, TOutputStream& ost, int rcOverrideCount) {
  AVCodecContext* enc = ost.EncCtx;
  const TSpecifierOpt* pass = MatchPerStream(o->Pass, oc, ost.St);
  const int doPass = pass ? pass->I : 0;
  if (doPass & 1) {
    enc->flags |= AV_CODEC_FLAG_PASS1;
    ost.EncoderOpts.Set("flags", "+pass1", AV_DICT_APPEND);
  }
  if (doPass & 2) {
    enc->flags |= AV_CODEC_FLAG_PASS2;
    ost.EncoderOpts.Set("flags", "+pass2", AV_DICT_APPEND);
  }
  // The prefix is stored even when no pass is requested.
  if (const TSpecifierOpt* v = MatchPerStream(o->PassLogFiles, oc, ost.St)) ost.LogFilePrefix = v->Str;
  if (!doPass) return;

  const std::string logName =
      Format("%s-%d.log", ost.LogFilePrefix.empty() ? DefaultPassLogPrefix : ost.LogFilePrefix.c_str(), rcOverrideCount);
  // libx264 receives the file name as its "stats" option and handles the file itself, so nothing
  // is opened here.
  if (ost.Enc && std::strcmp(ost.Enc->name, "libx264") == 0) {
    ost.EncoderOpts.Set("stats", logName, AV_DICT_DONT_OVERWRITE);
    return;
  }
  // The pass-2 read comes before the pass-1 open, because opening with "wb" truncates the same
  // file when both passes are requested.
  if (enc->flags & AV_CODEC_FLAG_PASS2) {
    std::ifstream in(logName, std::ios::binary);
    if (!in) FatalErrorFmt("Error reading log file \"%s\" for pass-2 encoding", logName.c_str());
    std::ostringstream text;
    text << in.rdbuf();
    // The encoder reads it as a C string; freed with the stream.
    enc->stats_in = ff::av_strdup(text.str().c_str());
    if (enc->stats_in == nullptr) FatalErrorFmt("Error reading log file \"%s\" for pass-2 encoding", logName.c_str());
  }
  if (enc->flags & AV_CODEC_FLAG_PASS1) {
    // LogFile owns the handle, so the file is closed along with the stream record.
    ost.LogFile.reset(std::fopen(logName.c_str(), "wb"));
    if (ost.LogFile == nullptr) FatalErrorFmt("Cannot write log file \"%s\" for pass-1 encoding", logName.c_str());
  }
}

}  // namespace engine
