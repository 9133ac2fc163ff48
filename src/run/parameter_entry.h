#pragma once

#include <optional>
#include <string>

#include "mesh/sphere_settings.h"
#include "run/answer_checks.h"

namespace orbiform {

class Screen;
class Keyboard;

// Asks for the four values, each shown with its default and a hint, and checks each answer
// as soon as it is given. A given answer is shown after its prompt as if it had been typed,
// and checked the same way. No value: one was rejected (or could not be read), "Program
// aborted!" has been shown, and `refusal`, when given, says why.
std::optional<SphereSettings> readSettings(Screen& screen, Keyboard& keyboard,
                                           const GivenAnswers& given = {},
                                           Refusal* refusal = nullptr);

}  // namespace orbiform
