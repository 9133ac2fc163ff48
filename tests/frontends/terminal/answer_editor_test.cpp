#include "frontends/terminal/answer_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "system/answer_length.h"

namespace orbiform {
namespace {

struct Typed {
  std::string line;
  std::string echo;
  AnswerEditor::State state = AnswerEditor::State::editing;
};

// Types every byte of `keys`, stopping where the line ends.
Typed type(const std::string& keys, EditingKeys editing = {}) {
  AnswerEditor editor(editing);
  Typed typed;
  for (const char key : keys) {
    typed.state = editor.take(key, typed.echo);
    if (typed.state != AnswerEditor::State::editing) {
      break;
    }
  }
  typed.line = editor.line();
  return typed;
}

constexpr const char* back = "\b \b";

TEST(AnswerEditor, EditsAsAtAShellPrompt) {
  using State = AnswerEditor::State;
  const struct {
    const char* what;
    std::string keys;
    std::string line;
    std::string echo;
    State state;
  } cases[] = {
      {"typed and ended", "40\r", "40", "40\r\n", State::ended},
      {"a line feed ends it too", "40\n", "40", "40\r\n", State::ended},
      {"Backspace erases a character", "401\x7f\r", "40", std::string("401") + back + "\r\n",
       State::ended},
      {"Backspace erases a whole UTF-8 character", "40\xc3\xa9\x7f", "40",
       std::string("40\xc3\xa9") + back, State::editing},
      {"and a whole four-byte one", "4\xf0\x9f\x8c\x8d\x7f", "4",
       std::string("4\xf0\x9f\x8c\x8d") + back, State::editing},
      {"a stray continuation byte is erased alone", "12\x80\x7f", "12",
       std::string("12\x80") + back, State::editing},
      {"as is one after a whole character", "4\xc3\xa9\xa9\x7f", "4\xc3\xa9",
       std::string("4\xc3\xa9\xa9") + back, State::editing},
      {"a character cut short is erased whole", "4\xe2\x82\x7f", "4",
       std::string("4\xe2\x82") + back, State::editing},
      {"Backspace on an empty line does nothing", "\x7f", "", "", State::editing},
      {"a control character shows as ^X and is erased whole", "4\x1b\x7f", "4",
       std::string("4^[") + back + back, State::editing},
      {"Ctrl-U erases the line", "12 34\x15", "",
       "12 34" + std::string(back) + back + back + back + back, State::editing},
      {"Ctrl-W erases the last word and the blanks after it", "7 99  \x17", "7 ",
       "7 99  " + std::string(back) + back + back + back, State::editing},
      {"Ctrl-D on an empty line ends the input", "\x04", "", "", State::endOfInput},
      {"Ctrl-D after some text does nothing",
       "4\x04"
       "0",
       "40", "40", State::editing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Typed typed = type(c.keys);
    EXPECT_EQ(typed.line, c.line);
    EXPECT_EQ(typed.echo, c.echo);
    EXPECT_EQ(typed.state, c.state);
  }
}

// The keys are the terminal's: another erase key, and one switched off, which is then typed.
TEST(AnswerEditor, TakesTheTerminalsOwnKeys) {
  const Typed typed = type("41\b\x7f", {'\b', '\0', '\x17', '\x04'});
  EXPECT_EQ(typed.line, "4\x7f");
}

// No byte of a long answer is lost: the longest, one more, and far more are all kept; past
// the editor's own limit the line is cut there.
TEST(AnswerEditor, KeepsEveryByteUpToItsLimit) {
  for (const std::size_t size : {maxAnswerLength, maxAnswerLength + 1, 3 * maxAnswerLength}) {
    const Typed typed = type(std::string(size - 2, ' ') + "40\r");
    EXPECT_EQ(typed.line.size(), size);
    EXPECT_EQ(typed.state, AnswerEditor::State::ended);
  }
  const Typed endless = type(std::string(AnswerEditor::longestLine + 10, '7'));
  EXPECT_EQ(endless.state, AnswerEditor::State::cut);
  EXPECT_EQ(endless.line.size(), AnswerEditor::longestLine + 1);
}

// A pipe's lines ended CR LF: each ends at its CR, and its LF begins no empty line.
TEST(AnswerEditor, ALineEndedCrLfEndsOnce) {
  AnswerEditor editor;
  std::string echo;
  for (const char key : std::string("42\r")) {
    editor.take(key, echo);
  }
  EXPECT_EQ(editor.takeLine(), "42");
  EXPECT_EQ(editor.take('\n', echo), AnswerEditor::State::editing);
  EXPECT_EQ(editor.take('\n', echo), AnswerEditor::State::ended);
}

}  // namespace
}  // namespace orbiform
