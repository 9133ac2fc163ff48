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

// Asks for the four values, each shown with its default and a hint, and checks each answer
// as soon as it is given. A given answer is shown after its prompt as if it had been typed,
// and checked the same way. No value: one was rejected (or could not be read) and
// "Program aborted!" has been shown.
std::optional<SphereSettings> readSettings(Screen& screen, Keyboard& keyboard,
                                           const GivenAnswers& given = {});

}  // namespace orbiform
