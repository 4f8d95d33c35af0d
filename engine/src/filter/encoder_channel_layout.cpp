#include "filter/encoder_channel_layout.h"

#include <cstring>

namespace engine {

TChannelLayouts::~TChannelLayouts() {
  for (AVChannelLayout& layout : Items) ff::av_channel_layout_uninit(&layout);
}

void TChannelLayouts::Add(const AVChannelLayout& layout) {
  AVChannelLayout copy{};
  if (ff::av_channel_layout_copy(&copy, &layout) < 0) return;
  Items.push_back(copy);
}

std::string TChannelLayouts::Text() const {
  std::string text;
  for (const AVChannelLayout& layout : Items) {
    if (!text.empty()) text += ", ";
    text += ChannelLayoutName(layout);
  }
  return text;
}

namespace {

// Found by encoding each named layout and reading the result back: the
// layouts each encoder stores under their own name (any other fails the
// Opus encoder, is stored unnamed by AAC, or mislabelled by FLAC).
const char* const* KnownLayoutNames(const char* encoder) {
  static const char* const opus[] = {"mono", "stereo", "3.0", "quad", "5.0", "5.1", "6.1", "7.1", nullptr};
  static const char* const aac[] = {"mono", "stereo", "2.1", "3.0", "4.0", "quad", "5.0", "5.1", "7.1", nullptr};
  static const char* const flac[] = {"mono", "stereo", "3.0", "quad",      "5.0",       "5.0(side)", "5.1",
                                     "5.1(side)", "6.1", "7.1", "7.1(wide)", "octagonal", nullptr};
  // They code one or two channels and do not mix down themselves.
  static const char* const wma[] = {"mono", "stereo", nullptr};
  if (std::strcmp(encoder, "libopus") == 0 || std::strcmp(encoder, "libvorbis") == 0) return opus;
  if (std::strcmp(encoder, "aac") == 0) return aac;
  if (std::strcmp(encoder, "flac") == 0) return flac;
  if (std::strcmp(encoder, "wmav1") == 0 || std::strcmp(encoder, "wmav2") == 0) return wma;
  return nullptr;
}

// How many of candidate's channels the sound has.
int SharedChannels(const AVChannelLayout& sound, const AVChannelLayout& candidate) {
  int shared = 0;
  for (int i = 0; i < candidate.nb_channels; ++i) {
    const AVChannel channel = ff::av_channel_layout_channel_from_index(&candidate, static_cast<unsigned>(i));
    if (channel != AV_CHAN_NONE && ff::av_channel_layout_index_from_channel(&sound, channel) >= 0) ++shared;
  }
  return shared;
}

}  // namespace

void EncoderChannelLayouts(const AVCodec* codec, TChannelLayouts& layouts) {
  if (codec == nullptr) return;
  if (codec->ch_layouts != nullptr) {
    for (const AVChannelLayout* p = codec->ch_layouts; p->nb_channels; ++p) layouts.Add(*p);
    return;
  }
  const char* const* names = codec->name ? KnownLayoutNames(codec->name) : nullptr;
  for (; names && *names; ++names) {
    AVChannelLayout layout{};
    if (ff::av_channel_layout_from_string(&layout, *names) == 0) layouts.Add(layout);
    ff::av_channel_layout_uninit(&layout);
  }
}

TLayoutFit FitChannelLayout(const AVChannelLayout& sound, const TChannelLayouts& taken, AVChannelLayout& chosen) {
  if (taken.Empty() || sound.nb_channels <= 0) return TLayoutFit::Taken;
  for (const AVChannelLayout& layout : taken.All())
    if (ff::av_channel_layout_compare(&layout, &sound) == 0) return TLayoutFit::Taken;
  // Channels in an order of their own or in no known places (ambisonic
  // sound, a bare count) cannot be remixed into a layout.
  if (sound.order != AV_CHANNEL_ORDER_NATIVE) return TLayoutFit::NoneFits;
  const AVChannelLayout* best = nullptr;
  int bestShared = -1;
  for (const AVChannelLayout& layout : taken.All()) {
    if (layout.nb_channels != sound.nb_channels) continue;
    const int shared = SharedChannels(sound, layout);
    if (shared > bestShared) {
      best = &layout;
      bestShared = shared;
    }
  }
  if (best == nullptr) return TLayoutFit::NoneFits;
  AVChannelLayout copy{};
  if (ff::av_channel_layout_copy(&copy, best) < 0) return TLayoutFit::NoneFits;
  ff::av_channel_layout_uninit(&chosen);
  chosen = copy;
  return TLayoutFit::Converted;
}

std::string ChannelLayoutName(const AVChannelLayout& layout) {
  char text[128] = {0};
  if (ff::av_channel_layout_describe(&layout, text, sizeof(text)) < 0) return std::to_string(layout.nb_channels) + " channels";
  return text;
}

}  // namespace engine
