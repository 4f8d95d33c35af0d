// strerrordesc_np is a GNU extension; g++ defines this already, plain cc may not.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "engine/error_text.h"

#include <string.h>

#include <string_view>
#include <vector>

// Only the AVERROR_* macro values are used: the engine never links the media
// libraries, so no function of theirs may be called here.
extern "C" {
#include <libavutil/error.h>
}

namespace engine {
namespace {

struct Entry {
  int code;
  std::string_view text;
};

// The libraries' tagged codes with their English texts, so that messages read
// the same whether or not the libraries could be loaded.
constexpr Entry kTaggedCodes[] = {
    {AVERROR_BSF_NOT_FOUND, "Bitstream filter not found"},
    {AVERROR_BUG, "Internal bug, should not have happened"},
    {AVERROR_BUFFER_TOO_SMALL, "Buffer too small"},
    {AVERROR_DECODER_NOT_FOUND, "Decoder not found"},
    {AVERROR_DEMUXER_NOT_FOUND, "Demuxer not found"},
    {AVERROR_ENCODER_NOT_FOUND, "Encoder not found"},
    {AVERROR_EOF, "End of file"},
    {AVERROR_EXIT, "Immediate exit requested"},
    {AVERROR_EXTERNAL, "Generic error in an external library"},
    {AVERROR_FILTER_NOT_FOUND, "Filter not found"},
    {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
    {AVERROR_MUXER_NOT_FOUND, "Muxer not found"},
    {AVERROR_OPTION_NOT_FOUND, "Option not found"},
    {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg, patches welcome"},
    {AVERROR_PROTOCOL_NOT_FOUND, "Protocol not found"},
    {AVERROR_STREAM_NOT_FOUND, "Stream not found"},
    {AVERROR_BUG2, "Internal bug, should not have happened"},
    {AVERROR_UNKNOWN, "Unknown error occurred"},
    // The libraries only say "Experimental feature"; users need to know the way out.
    {AVERROR_EXPERIMENTAL,
     "Requested feature is flagged experimental. Set strict_std_compliance if "
     "you really want to use it."},
    {AVERROR_INPUT_CHANGED, "Input changed"},
    {AVERROR_OUTPUT_CHANGED, "Output changed"},
    {AVERROR_HTTP_BAD_REQUEST, "Server returned 400 Bad Request"},
    {AVERROR_HTTP_UNAUTHORIZED, "Server returned 401 Unauthorized (authorization failed)"},
    {AVERROR_HTTP_FORBIDDEN, "Server returned 403 Forbidden (access denied)"},
    {AVERROR_HTTP_NOT_FOUND, "Server returned 404 Not Found"},
    {AVERROR_HTTP_OTHER_4XX, "Server returned 4XX Client Error, but not one of 40{0,1,3,4}"},
    {AVERROR_HTTP_SERVER_ERROR, "Server returned 5XX Server Error reply"},
};

// Linux never hands out errno values above this (the kernel's MAX_ERRNO), so
// scanning up to it catches every number the C library describes.
constexpr int kLargestErrno = 4095;

// Built on first use; the function-local static makes that thread-safe.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = [] {
    std::vector<Entry> entries(std::begin(kTaggedCodes), std::end(kTaggedCodes));
    for (int number = 1; number <= kLargestErrno; ++number) {
      // Untranslated, unlike strerror, and a static string that outlives us.
      if (const char* text = strerrordesc_np(number)) {
        entries.push_back({-number, text});
      }
    }
    return entries;
  }();
  return table;
}

std::string Text(int code) {
  for (const Entry& entry : Table()) {
    if (entry.code == code) return std::string(entry.text);
  }
  // std::to_string, unlike a stream, never groups digits by locale.
  return "Error number " + std::to_string(code) + " occurred";
}

}  // namespace

std::string ErrorText(const std::string& prefix, int code) {
  std::string text = Text(code);
  if (prefix.empty()) return text;
  return prefix + ": " + text;
}

}  // namespace engine
