// Splitting argument text into arguments: blanks, quotes, backslash runs
// before quotes, doubled quotes inside quotes, and bytes passed unchanged.
#include "engine/argument_quoting.h"
#include "options/argument_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::SplitArgumentText;

namespace {

struct TSplitCase {
  const char* Text;
  std::vector<std::string> Tokens;
};

}  // namespace

TEST(ArgumentText, SplitTable) {
  const std::vector<TSplitCase> cases = {
      // Blanks
      {"", {}},
      {"   \t  ", {}},
      {"a", {"a"}},
      {"a b\tc", {"a", "b", "c"}},
      {"  a  \t b  ", {"a", "b"}},
      {"a\nb", {"a\nb"}},  // only space and tab separate
      // Quotes
      {R"(-metadata title="My Film")", {"-metadata", "title=My Film"}},
      {R"("a b" c)", {"a b", "c"}},
      {R"(ab"c d"e)", {"abc de"}},
      {R"("a"b"c d")", {"abc d"}},
      {R"("unterminated  text)", {"unterminated  text"}},
      {"\"tab\tinside\"", {"tab\tinside"}},
      // Empty quoted tokens
      {R"("")", {""}},
      {R"(a "" b)", {"a", "", "b"}},
      {R"("" "")", {"", ""}},
      // Doubled quotes: inside a quoted section one literal quote, and the
      // section ends; outside they open and close an empty section.
      {R"("a""b")", {"a\"b"}},
      {R"("a""b c")", {"a\"b", "c"}},
      {R"("""")", {"\""}},
      {R"(a""b)", {"ab"}},
      // Escaped quotes: an odd run gives half the backslashes and a literal quote
      {R"(\"a)", {"\"a"}},
      {R"(\"a b\")", {"\"a", "b\""}},
      {R"(\\\"a)", {"\\\"a"}},
      {R"("in \" quote")", {"in \" quote"}},
      // Even runs: half the backslashes, and the quote acts
      {R"(\\"a b")", {"\\a b"}},
      {R"(\\\\"a b")", {"\\\\a b"}},
      {R"("a\\" b)", {"a\\", "b"}},
      // Backslashes not before a quote are literal
      {R"(a\b)", {"a\\b"}},
      {R"(C:\dir\file.mp4)", {"C:\\dir\\file.mp4"}},
      {R"(a\\b)", {"a\\\\b"}},
      // Trailing backslashes
      {R"(a\)", {"a\\"}},
      {R"(a\\)", {"a\\\\"}},
      {R"(a\\\ b)", {"a\\\\\\", "b"}},
      {R"(\)", {"\\"}},
      // UTF-8 bytes are copied as they are
      {"фильм \"Мой фильм\" 日本語", {"фильм", "Мой фильм", "日本語"}},
      {"-metadata title=\"Ünïcødé ☃\"", {"-metadata", "title=Ünïcødé ☃"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("text: [") + c.Text + "]");
    EXPECT_EQ(SplitArgumentText(c.Text), c.Tokens);
  }
}

TEST(ArgumentText, EmbeddedNulIsAnOrdinaryByte) {
  const std::string text("a\0b c", 5);
  const std::vector<std::string> expected = {std::string("a\0b", 3), "c"};
  EXPECT_EQ(SplitArgumentText(text), expected);
}

TEST(ArgumentText, QuotedTokensComeBackUnchanged) {
  const std::vector<std::string> tokens = {"plain", "", "two words", "\"", "\\", "\\\\\"", "a\\b\\",
                                           "end\\\\", "\t", "x\"\"y", "日本 語"};
  std::string text;
  for (const auto& token : tokens) text += engine::QuoteArgument(token) + " ";
  EXPECT_EQ(SplitArgumentText(text), tokens);
}
