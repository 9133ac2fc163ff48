/*
 * Pins how awkward text comes out in two forms: for display, with control characters turned into
 * question marks, and as a quoted JSON string, with escapes and U+FFFD for broken UTF-8.
 */
#include "system/safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orbiform {
namespace {

using namespace std::string_literals;

TEST(SafeText, ControlCharactersShowAsQuestionMarks) {
  // The s suffix keeps the embedded zero byte, the last of the five characters masked after "red".
  EXPECT_EQ(safeText("a\x1b[31mred\r\n\t\x7f\0z"s), "a?[31mred?????z");
  // U+009B gives one mark, whether encoded in two bytes or as a stray byte. The literals are split
  // so that the 2 is not read as a hex digit.
  EXPECT_EQ(safeText("\xc2\x9b"
                     "2J \x9b"
                     "2J"),
            "?2J ?2J");
  // Everything else is left as it is, UTF-8 and stray bytes alike.
  EXPECT_EQ(safeText("gr\xc3\xbcn \xff"), "gr\xc3\xbcn \xff");
}

TEST(SafeText, JsonStringsAreAlwaysValid) {
  const struct {
    std::string text;
    std::string json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\", "\"q\\\"b\\\\\""},
      {"\x1b\n\x7f", "\"\\u001b\\u000a\\u007f\""},
      {"gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\x8c\x90",
       "\"gr\xc3\xbcn \xe2\x82\xac \xf0\x9f\x8c\x90\""},
      {"\xff", "\"\xEF\xBF\xBD\""},
      {"\xc3", "\"\xEF\xBF\xBD\""},                                                  // cut short
      {"\xc0\xaf", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                                  // overlong
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // a surrogate
      {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // > U+10FFFF
      {"a\xe2\x82z", "\"a\xEF\xBF\xBD\xEF\xBF\xBDz\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonString(c.text), c.json) << c.text;
  }
}

}  // namespace
}  // namespace orbiform
