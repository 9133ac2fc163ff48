#pragma once

#include <optional>
#include <string>

#include "mesh/sphere_settings.h"

namespace orbiform {

class Screen;
class Keyboard;

// Answers given before the run (on the command line); a missing one is asked for. An empty
// one takes the default, as an empty typed answer does.
struct GivenAnswers {
  std::optional<std::string> precision;
  std::optional<std::string> longitude;
  std::optional<std::string> latitude;
  std::optional<std::string> outputType;
};

// Why the entry ended the run, for the line that follows "Program aborted!".
struct Refusal {
  // The prompt's value in words: "the precision value", "lines of latitude".
  std::string value;
  // For a rejected answer: the rule and the answer, "lines of latitude must be a whole
  // number, 1 or more; 15.5 was given". Empty when no answer could be read.
  std::string rule;
  // For an answer that could not be read: the errno value of the failed read, or 0 where the
  // input ended.
  int readError = 0;

  // The line's text after the program's name.
  std::string message() const;
};

// Asks for the four values, each shown with its default and a hint, and checks each answer
// as soon as it is given. A given answer is shown after its prompt as if it had been typed,
// and checked the same way. No value: one was rejected (or could not be read), "Program
// aborted!" has been shown, and `refusal`, when given, says why.
std::optional<SphereSettings> readSettings(Screen& screen, Keyboard& keyboard,
                                           const GivenAnswers& given = {},
                                           Refusal* refusal = nullptr);

}  // namespace orbiform
