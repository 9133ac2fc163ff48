#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace orbiform {

class Screen;

// A line longer than maxAnswerLength (system/answer_length.h) is read no further.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Reads one line typed at the cursor, echoed on the screen in the text colour, and moves
  // to the next line when it is ended. No value: no line could be read (end of input).
  virtual std::optional<std::string> readLine(Screen& screen) = 0;
  // The errno value of the failed read that ended the input, or 0 when it simply ended (or
  // has not).
  virtual int readError() const { return 0; }
};

}  // namespace orbiform
