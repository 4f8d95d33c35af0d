/*
 * Checks engine::ErrorText, which turns a library or errno-style error code into English text,
 * optionally after a prefix and ": ". A table of rows fixes every expected text in full, including
 * the "Error number N occurred" form for 0, positive and unlisted codes. Further tests compare
 * each errno from 1 to 200 with the C library's own description, confirm the texts stay English
 * under a foreign locale, and have eight threads make their first lookups at once. _GNU_SOURCE
 * must be defined before any header so that string.h declares strerrordesc_np.
 */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif

#include "engine/error_text.h"

#include <gtest/gtest.h>

#include <string.h>

#include <climits>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// One expected result: code and prefix go to ErrorText, whose return must equal expected exactly.
struct Row {
  int code;
  const char* prefix;
  const char* expected;
};

// Texts written out in full so that a change of wording shows up here.
const Row kRows[] = {
    // The libraries' tagged codes.
    {AVERROR_BSF_NOT_FOUND, "", "Bitstream filter not found"},
    {AVERROR_BUG, "", "Internal bug, should not have happened"},
    {AVERROR_BUFFER_TOO_SMALL, "", "Buffer too small"},
    {AVERROR_DECODER_NOT_FOUND, "", "Decoder not found"},
    {AVERROR_DEMUXER_NOT_FOUND, "", "Demuxer not found"},
    {AVERROR_ENCODER_NOT_FOUND, "", "Encoder not found"},
    {AVERROR_EOF, "", "End of file"},
    {AVERROR_EXIT, "", "Immediate exit requested"},
    {AVERROR_EXTERNAL, "", "Generic error in an external library"},
    {AVERROR_FILTER_NOT_FOUND, "", "Filter not found"},
    {AVERROR_INVALIDDATA, "", "Invalid data found when processing input"},
    {AVERROR_MUXER_NOT_FOUND, "", "Muxer not found"},
    {AVERROR_OPTION_NOT_FOUND, "", "Option not found"},
    {AVERROR_PATCHWELCOME, "", "Not yet implemented in FFmpeg, patches welcome"},
    {AVERROR_PROTOCOL_NOT_FOUND, "", "Protocol not found"},
    {AVERROR_STREAM_NOT_FOUND, "", "Stream not found"},
    {AVERROR_BUG2, "", "Internal bug, should not have happened"},
    {AVERROR_UNKNOWN, "", "Unknown error occurred"},
    {AVERROR_EXPERIMENTAL, "",
     "Requested feature is flagged experimental. Set strict_std_compliance if you really "
     "want to use it."},
    {AVERROR_INPUT_CHANGED, "", "Input changed"},
    {AVERROR_OUTPUT_CHANGED, "", "Output changed"},
    {AVERROR_HTTP_BAD_REQUEST, "", "Server returned 400 Bad Request"},
    {AVERROR_HTTP_UNAUTHORIZED, "", "Server returned 401 Unauthorized (authorization failed)"},
    {AVERROR_HTTP_FORBIDDEN, "", "Server returned 403 Forbidden (access denied)"},
    {AVERROR_HTTP_NOT_FOUND, "", "Server returned 404 Not Found"},
    {AVERROR_HTTP_OTHER_4XX, "", "Server returned 4XX Client Error, but not one of 40{0,1,3,4}"},
    {AVERROR_HTTP_SERVER_ERROR, "", "Server returned 5XX Server Error reply"},
    // Negated errno values.
    {-1, "", "Operation not permitted"},
    {-2, "", "No such file or directory"},
    {AVERROR(EAGAIN), "", "Resource temporarily unavailable"},
    {-12, "", "Cannot allocate memory"},
    {-13, "", "Permission denied"},
    {-22, "", "Invalid argument"},
    {-28, "", "No space left on device"},
    {-133, "", "Memory page has hardware error"},
    // Not in the table: 0 is success, positive codes are not errors, and
    // the rest are numbers nobody hands out.
    {0, "", "Error number 0 occurred"},
    {-134, "", "Error number -134 occurred"},
    {-100000, "", "Error number -100000 occurred"},
    {12345, "", "Error number 12345 occurred"},
    {INT_MIN, "", "Error number -2147483648 occurred"},
    {INT_MAX, "", "Error number 2147483647 occurred"},
    // With a prefix.
    {-2, "open", "open: No such file or directory"},
    {AVERROR_EOF, "decode", "decode: End of file"},
    {12345, "write", "write: Error number 12345 occurred"},
};

TEST(ErrorText, GivesTheTextOfEachRow) {
  for (const Row& row : kRows) {
    EXPECT_EQ(engine::ErrorText(row.prefix, row.code), row.expected) << "code " << row.code;
  }
}

TEST(ErrorText, WithoutPrefixEqualsEmptyPrefix) {
  for (const Row& row : kRows) {
    // The one-argument form must match an empty prefix, so an empty prefix adds no ": " separator.
    EXPECT_EQ(engine::ErrorText(row.code), engine::ErrorText(std::string(), row.code))
        << "code " << row.code;
  }
}

// Every errno the C library describes is there, and no number it doesn't.
TEST(ErrorText, CoversEveryErrnoOfThePlatform) {
  for (int number = 1; number <= 200; ++number) {
    // strerrordesc_np gives the untranslated description, or null for a number the C library
    // doesn't know; then the expected text names the negated number, e.g. errno 134 gives "Error
    // number -134 occurred".
    const char* description = strerrordesc_np(number);
    const std::string expected = description != nullptr
                                     ? std::string(description)
                                     : "Error number " + std::to_string(-number) + " occurred";
    EXPECT_EQ(engine::ErrorText(-number), expected) << "errno " << number;
  }
}

// Runs first in its process (ctest starts one per test), so the table is also
// built under the foreign locale.
TEST(ErrorText, IgnoresTheLocale) {
  const char* chosen = nullptr;
  // The first of these locales that setlocale accepts is kept; machines with none of them skip the
  // test.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no non-C locale installed";

  // All three lookups run while the foreign locale is active, before "C" is restored, so a
  // translated text would show up in the expectations below.
  const std::string enoent = engine::ErrorText("open", -2);
  const std::string eof = engine::ErrorText(AVERROR_EOF);
  const std::string unknown = engine::ErrorText(-100000);
  std::setlocale(LC_ALL, "C");

  EXPECT_EQ(enoent, "open: No such file or directory") << chosen;
  EXPECT_EQ(eof, "End of file") << chosen;
  EXPECT_EQ(unknown, "Error number -100000 occurred") << chosen;
}

// Many threads racing on the first lookup all get the full table.
TEST(ErrorText, IsThreadSafe) {
  constexpr int kThreads = 8;
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread writes only its own slot of results, and all start together so their first
    // lookups overlap; every thread must end with the same text as the table.
    threads.emplace_back([&results, i] {
      std::string joined;
      for (const Row& row : kRows) joined += engine::ErrorText(row.prefix, row.code) + "\n";
      results[i] = joined;
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::string expected;
  for (const Row& row : kRows) expected += std::string(row.expected) + "\n";
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
