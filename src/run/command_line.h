#pragma once

#include <optional>
#include <span>
#include <string>

#include "frontends/front_end_choice.h"
#include "run/sphere_words.h"
#include "system/option_reader.h"

namespace orbiform {

// What the command line asks for: the sphere and its file (SphereLine), the front end, and
// what the run does.
struct CommandLine : SphereLine {
  enum class Action { run, help, version, usageError };

  Action action = Action::run;
  FrontEndChoice frontEnd = FrontEndChoice::automatic;
  // Started from the desktop's menu: the run works in the user's home folder, in the window.
  bool fromDesktop = false;
  // Whatever holds the output's name is kept: the run is refused, or the save at its end.
  bool keepExisting = false;
  // For usageError: one line, without the program's name or a line end.
  std::string error;
};

// Parses the arguments after the program's name, the GNU way (OptionReader): "--name=value"
// and "--name value", unambiguous abbreviations, -h and -V, the last of a repeated option
// wins. The first of --help, --version or a fault, in the order given, decides the action.
CommandLine parseCommandLine(std::span<const std::string> arguments);

// The options parseCommandLine reads, by their long names.
std::span<const KnownOption> commandLineOptions();

}  // namespace orbiform
