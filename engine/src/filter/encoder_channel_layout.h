#pragma once
// The channel layout an audio encoder is given. Decoders report the layout
// the sound was stored in (AC-3 5.1 decodes as 5.1(side)); several encoders
// code only some layouts, whether they list them (AC-3) or not (Opus follows
// Vorbis's channel order, AAC its channel configurations, FLAC its own): a
// layout they do not take fails the encoder or is stored unnamed. Such sound
// goes to the nearest layout of the same channel count the encoder takes.
#include <string>
#include <vector>

#include "loader/ff_api.h"

namespace engine {

// A list of channel layouts that frees what it holds.
class TChannelLayouts {
public:
  TChannelLayouts() = default;
  TChannelLayouts(const TChannelLayouts&) = delete;
  TChannelLayouts& operator=(const TChannelLayouts&) = delete;
  ~TChannelLayouts();

  void Add(const AVChannelLayout& layout);
  bool Empty() const { return Items.empty(); }
  const std::vector<AVChannelLayout>& All() const { return Items; }
  // The layouts' names joined by ", ".
  std::string Text() const;

private:
  std::vector<AVChannelLayout> Items;
};

// The layouts the encoder codes as themselves: its own list, else the ones
// known for the encoders that list none but code only some. Empty: any.
void EncoderChannelLayouts(const AVCodec* codec, TChannelLayouts& layouts);

enum class TLayoutFit {
  Taken,      // the encoder takes the sound's layout (or any layout)
  Converted,  // chosen holds the nearest layout of the same channel count
  NoneFits,   // the encoder takes no layout of that channel count
};

// Which layout the encoder gets for sound in the given layout. Among the
// same-count layouts the nearest shares the most channels with the sound
// (5.1(side) -> 5.1, 5.0(side) -> 5.0, 4.0 -> quad for Opus); on a tie the
// first listed; sound whose channels have no known places fits none. chosen
// is replaced only for Converted.
TLayoutFit FitChannelLayout(const AVChannelLayout& sound, const TChannelLayouts& taken, AVChannelLayout& chosen);

// The layout's name ("5.1(side)", "3 channels").
std::string ChannelLayoutName(const AVChannelLayout& layout);

}  // namespace engine
