/*
 * Checks a JSON parser from both sides: one text exercises the accepted grammar and is read back
 * through the value tree, and a table of broken texts pins where and why each is refused. The
 * broken ones pass through a helper that turns the thrown error into one string, so a single
 * comparison covers both offset and wording.
 */
#include "formats/json_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/error_message.h"

namespace orbiform::formats {
namespace {

// Joins the error's offset and message, as in "3: expected ']'". An empty optional equals no
// string, so it can match none of the cases.
std::optional<std::string> faultOf(const std::string& text) {
  return testing::messageOf<JsonSyntaxError>([&] { parseJson(text); },
                                             [](const JsonSyntaxError& error) {
                                               return std::to_string(error.offset()) + ": " +
                                                      error.what();
                                             });
}

TEST(JsonValue, ReadsWhatTheGrammarAllows) {
  const JsonValue value = parseJson(
      " {\"s\": \"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\", \"n\": [-0, 1.5e3, 0, 12],"
      " \"t\": true, \"f\": false, \"z\": null, \"s\": \"last\"} ");
  ASSERT_EQ(value.kind, JsonValue::Kind::object);
  // A repeated name: the last.
  EXPECT_EQ(value.member("s")->text, "last");
  // Both values named "s" stay in members in source order, so front() is the first one.
  EXPECT_EQ(value.members.front().value.text, "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  const JsonValue& numbers = *value.member("n");
  ASSERT_EQ(numbers.items.size(), 4u);
  EXPECT_EQ(numbers.items[1].number, 1500.0);
  EXPECT_EQ(numbers.items[3].number, 12.0);
  // Offsets count source bytes from 0, with escapes as written: the 1 of 12 is byte 66.
  EXPECT_EQ(numbers.items[3].offset, 66u);
  EXPECT_TRUE(value.member("t")->boolean);
  EXPECT_EQ(value.member("z")->kind, JsonValue::Kind::null);
  EXPECT_EQ(value.member("none"), nullptr);
}

TEST(JsonValue, RefusesWhereTheTextBreaksTheGrammar) {
  // The offset is not always at the offending character: 1e400 is reported at its first digit, a
  // lone surrogate just after its escape.
  const std::pair<std::string, std::string> cases[] = {
      {"", "0: expected a JSON value, found the end"},
      {"{} x", "3: expected the end of the JSON text"},
      {"[01]", "1: expected a JSON value"},
      {"[1.]", "3: expected a digit after the decimal point"},
      {"[1e]", "3: expected a digit in the exponent"},
      {"[+1]", "1: expected a JSON value"},
      {"[1e400]", "1: a number that a double cannot hold"},
      {"{\"a\" 1}", "5: expected ':'"},
      {"{1: 2}", "1: expected a member's name in quotes"},
      {"[1 2]", "3: expected ']'"},
      {"\"a", "2: the JSON text ends within a string"},
      {"\"a\nb\"", "2: a control character within a string"},
      {"\"\\x\"", "2: an unknown escape \\x in a string"},
      {"\"\\u12\"", "3: expected four hexadecimal digits after \\u"},
      {"\"\\udc00\"", "7: a lone low surrogate in a string"},
      {"\"\\ud800x\"", "7: a high surrogate without its low one in a string"},
      {std::string(65, '[') + std::string(65, ']'), "64: JSON nested more than 64 deep"},
  };
  for (const auto& [text, fault] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(faultOf(text), fault);
  }
  // The deepest nesting accepted; one bracket more is refused above.
  EXPECT_NO_THROW(parseJson(std::string(64, '[') + std::string(64, ']')));
}

}  // namespace
}  // namespace orbiform::formats
