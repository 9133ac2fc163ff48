#pragma once

#include <cstddef>
#include <string>

#include "screen/keyboard.h"
#include "system/answer_length.h"

namespace orbiform {

// The keys that edit an answer, as the terminal's settings name them; 0 where one is off.
struct EditingKeys {
  char erase = '\x7f';       // Backspace: the character before the cursor
  char kill = '\x15';        // Ctrl-U: the whole line
  char wordErase = '\x17';   // Ctrl-W: the word before the cursor, and the blanks after it
  char endOfInput = '\x04';  // Ctrl-D: on an empty line, the end of the input
};

// An answer typed at a terminal that the program edits and echoes itself, so that no line is
// cut by the terminal's own line buffer: every byte up to the line's end is kept, the longest
// answer and far more. Characters are UTF-8; Backspace erases a whole one, and a control
// character, echoed as ^X, both of its columns.
class AnswerEditor {
 public:
  // A line longer than this is cut there: it is refused all the same, and an input without
  // end (a pipe) is not read for ever.
  static constexpr std::size_t longestLine = maxAnswerLength * 256;

  enum class State { editing, ended, endOfInput, cut };

  explicit AnswerEditor(EditingKeys keys = {}) : m_keys(keys) {}

  // Takes one typed byte; adds to `echo` what the terminal must be sent for it. ended: Enter
  // (a carriage return or a line feed) ended the line; endOfInput: the end-of-input key on an
  // empty line.
  State take(char byte, std::string& echo);
  const std::string& line() const { return m_line; }
  // What shows the line as typed so far: for a screen drawn again.
  std::string shown() const;
  // The line, leaving the editor empty for the next.
  std::string takeLine();

 private:
  void eraseLast(std::string& echo);

  EditingKeys m_keys;
  std::string m_line;
  bool m_afterCarriageReturn = false;
};

}  // namespace orbiform
