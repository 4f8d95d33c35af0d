#pragma once
// Names and tags the media libraries hold, for code outside the engine that
// reads an open container's streams (the engine binds the libraries at run
// time, so their own functions are not linked there). Each needs the
// decoder's libraries loaded; before that they give empty texts and false.
#include <string>

struct AVStream;
struct AVChannelLayout;

namespace engine {

// The libraries' short name of a codec id ("subrip", "ac3"), "none" for none.
std::string CodecIdName(int codecId);

// The libraries' description of a channel layout ("stereo", "5.1(side)",
// "3 channels" when only the count is known); the one the encoder names
// layouts with in its messages.
std::string ChannelLayoutName(const AVChannelLayout& layout);

// A stream's metadata value for key (letter case ignored); empty when absent.
std::string StreamTag(const AVStream& stream, const char* key);

// The codec's subtitles are drawn pictures (DVD, DVB, Blu-ray), not text.
bool IsBitmapSubtitleCodec(int codecId);

}  // namespace engine
