#pragma once

#include <optional>

#include "mesh/sphere_settings.h"

namespace orbiform {

class Screen;
class Keyboard;

// Asks for the four values, each shown with its default and a hint, and checks each answer
// as soon as it is given. No value: one was rejected (or could not be read) and
// "Program aborted!" has been shown.
std::optional<SphereSettings> readSettings(Screen& screen, Keyboard& keyboard);

}  // namespace orbiform
