/*
 * Wraps three library lookups so that a library function that is not loaded, or a lookup that
 * finds nothing, gives an empty string or false instead of null.
 */
#include "engine/media_names.h"

// ChannelLayoutName is the encoder's own (filter/encoder_channel_layout.cpp).

#include "loader/ff_api.h"

namespace engine {

std::string CodecIdName(int codecId) {
  if (!ff::avcodec_get_name) return std::string();
  const char* name = ff::avcodec_get_name(static_cast<AVCodecID>(codecId));
  return name ? name : std::string();
}

std::string StreamTag(const AVStream& stream, const char* key) {
  if (!ff::av_dict_get) return std::string();
  const AVDictionaryEntry* entry = ff::av_dict_get(stream.metadata, key, nullptr, 0);
  // With flags 0 the dictionary matches the key case-insensitively and returns the first entry
  // found.
  return entry && entry->value ? entry->value : std::string();
}

bool IsBitmapSubtitleCodec(int codecId) {
  if (!ff::avcodec_descriptor_get) return false;
  const AVCodecDescriptor* descriptor = ff::avcodec_descriptor_get(static_cast<AVCodecID>(codecId));
  // Only subtitle codecs whose descriptor carries the bitmap property count; text subtitle codecs
  // give false.
  return descriptor && descriptor->type == AVMEDIA_TYPE_SUBTITLE && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
}

}  // namespace engine
