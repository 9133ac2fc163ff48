/*
 * Exercises a JSON reader that addresses values by their byte offset in the text. Constructing it
 * checks the grammar, root() gives the first place, and the member and item walks give further
 * places that kind(), string() and number() accept. Grammar faults come from the constructor, but
 * a number out of a double's range is refused only by number(). Both arrive as JsonSyntaxError,
 * written here as "offset: message" so that one comparison covers place and wording.
 */
#include "formats/json_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/error_message.h"

namespace orbiform::formats {
namespace {

// Gives nullopt when the text is accepted, so comparing the result with an expected message also
// fails if nothing was thrown.
std::optional<std::string> faultOf(const std::string& text) {
  // The braces matter: JsonText(text); as a statement would declare a new variable named text
  // instead of parsing this one.
  return testing::messageOf<JsonSyntaxError>([&] { JsonText{text}; },
                                             [](const JsonSyntaxError& error) {
                                               return std::to_string(error.offset()) + ": " +
                                                      error.what();
                                             });
}

TEST(JsonText, ReadsWhatTheGrammarAllows) {
  const std::string text =
      " {\"s\": \"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\", \"n\": [-0, 1.5e3, 0, 12],"
      " \"t\": true, \"f\": false, \"z\": null, \"\\u0073\": \"last\"} ";
  const JsonText json(text);
  const std::uint64_t root = json.root();
  ASSERT_EQ(json.kind(root), JsonText::Kind::object);
  std::vector<std::string> names;
  std::vector<std::uint64_t> values;
  json.forEachMember(root, [&](std::string_view name, std::uint64_t at) {
    names.emplace_back(name);
    values.push_back(at);
  });
  // A name's escapes resolved.
  EXPECT_EQ(names, (std::vector<std::string>{"s", "n", "t", "f", "z", "s"}));
  EXPECT_EQ(json.string(values.front()), "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
  // A repeated name: the last.
  EXPECT_EQ(json.string(*json.member(root, "s")), "last");
  std::vector<double> numbers;
  std::vector<std::uint64_t> places;
  json.forEachItem(*json.member(root, "n"), [&](std::uint64_t index, std::uint64_t at) {
    // Items are numbered from 0 in text order, so the index equals the count gathered before this
    // one.
    EXPECT_EQ(index, numbers.size());
    numbers.push_back(json.number(at));
    places.push_back(at);
  });
  EXPECT_EQ(numbers, (std::vector<double>{-0.0, 1500.0, 0, 12}));
  // Places count bytes of the raw text, escapes unresolved: the string's closing quote is at 43,
  // the array opens at 51, and its items start at 52, 56, 63 and 66.
  EXPECT_EQ(places.back(), 66u);
  EXPECT_EQ(json.kind(*json.member(root, "t")), JsonText::Kind::boolean);
  EXPECT_EQ(json.kind(*json.member(root, "z")), JsonText::Kind::null);
  EXPECT_EQ(json.member(root, "none"), std::nullopt);
  // Nothing but an object has members, nothing but an array items.
  EXPECT_EQ(json.member(values.front(), "s"), std::nullopt);
  json.forEachItem(root, [](std::uint64_t, std::uint64_t) { ADD_FAILURE(); });
}

// A number's text is held to the grammar alone until it is asked for; then one a double cannot
// hold is refused at its byte, never taken as another value.
TEST(JsonText, ANumberAskedForIsOneADoubleHolds) {
  // The first two would overflow and 1e-999 would underflow to zero, though it is not zero. The
  // subnormal 1e-310, the largest finite double and 0e-999, which is exactly zero, are all held.
  const JsonText json("[1e400, -1e400, 1e-999, 1e-310, 1.7976931348623157e308, 0e-999]");
  std::vector<std::optional<std::string>> faults;
  json.forEachItem(json.root(), [&](std::uint64_t, std::uint64_t at) {
    faults.push_back(testing::messageOf<JsonSyntaxError>([&] { json.number(at); },
                                                         [](const JsonSyntaxError& error) {
                                                           return std::to_string(error.offset()) +
                                                                  ": " + error.what();
                                                         }));
  });
  const std::string refused = ": a number that a double cannot hold";
  EXPECT_EQ(faults,
            (std::vector<std::optional<std::string>>{"1" + refused, "8" + refused, "16" + refused,
                                                     std::nullopt, std::nullopt, std::nullopt}));
}

TEST(JsonText, RefusesWhereTheTextBreaksTheGrammar) {
  // The offset is where reading could not go on, after any blanks: in {"a" 1} it is 5, the digit,
  // not the blank at 4. A lone surrogate is reported just past its six-character escape, at 7, and
  // an unended string at the text's length.
  const std::pair<std::string, std::string> cases[] = {
      {"", "0: expected a JSON value, found the end"},
      {"{} x", "3: expected the end of the JSON text"},
      {"[01]", "1: expected a JSON value"},
      {"[1.]", "3: expected a digit after the decimal point"},
      {"[1e]", "3: expected a digit in the exponent"},
      {"[+1]", "1: expected a JSON value"},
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
  // The deepest nesting allowed is 64; the 65th bracket, at offset 64, is the one refused in the
  // table above.
  EXPECT_NO_THROW(JsonText(std::string(64, '[') + std::string(64, ']')));
}

}  // namespace
}  // namespace orbiform::formats
