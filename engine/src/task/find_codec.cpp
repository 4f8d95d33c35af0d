/*
 * Resolves a codec name to a library encoder or decoder of the required media type, falling back
 * from an implementation name to a codec name, and picks the per-stream option entry whose stream
 * specifier matches a given stream.
 */
#include "engine/logger.h"
#include "loader/ff_api.h"
#include "task/ffmpeg_opt.h"

namespace engine {

const AVCodec* TCustomFFmpegOpt::FindCodec(const std::string& name, AVMediaType type, bool encoder) {
  const char* kind = encoder ? "encoder" : "decoder";
  const AVCodec* codec =
      encoder ? ff::avcodec_find_encoder_by_name(name.c_str()) : ff::avcodec_find_decoder_by_name(name.c_str());
  if (codec == nullptr) {
    // No implementation has this name, so treat it as a codec name and take the default
    // implementation for that codec's id.
    if (const AVCodecDescriptor* desc = ff::avcodec_descriptor_get_by_name(name.c_str())) {
      codec = encoder ? ff::avcodec_find_encoder(desc->id) : ff::avcodec_find_decoder(desc->id);
      if (codec)
        FFLogger().LogFmt(this, llVerbose, "Matched %s \"%s\" for codec \"%s\".", kind, codec->name, desc->name);
    }
  }
  if (codec == nullptr) FatalErrorFmt("Unknown %s \"%s\"", kind, name.c_str());
  if (codec->type != type) FatalErrorFmt("Invalid %s type \"%s\"", kind, name.c_str());
  return codec;
}

const TSpecifierOpt* TCustomFFmpegOpt::MatchPerStream(const TSpecList& list, AVFormatContext* s, AVStream* st) {
  const TSpecifierOpt* found = nullptr;
  for (const TSpecifierOpt& entry : list) {
    const int match = ff::avformat_match_stream_specifier(s, st, entry.Specifier.c_str());
    if (match < 0) FatalErrorFmt("Invalid stream specifier: %s.", entry.Specifier.c_str());
    // No break: a later match replaces an earlier one, so the last matching entry wins, and an
    // invalid specifier anywhere in the list is fatal even after a match.
    if (match > 0) found = &entry;
  }
  return found;
}

}  // namespace engine
