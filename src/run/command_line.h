#pragma once

#include <optional>
#include <span>
#include <string>

#include "formats/format_table.h"
#include "frontends/front_end_choice.h"
#include "mesh/shape_settings.h"
#include "run/parameter_entry.h"
#include "system/option_reader.h"

namespace orbiform {

// What the command line asks for. Answers and the file name are kept as the user wrote them:
// the entry checks the answers as if they had been typed.
struct CommandLine {
  enum class Action { run, help, version, usageError };

  Action action = Action::run;
  FrontEndChoice frontEnd = FrontEndChoice::automatic;
  // Started from the desktop's menu: the run works in the user's home folder, in the window.
  bool fromDesktop = false;
  GivenAnswers answers;
  // Empty: the world file's own name in the current directory.
  std::string outputPath;
  // Whatever holds the output's name is kept: the run is refused, or the save at its end.
  bool keepExisting = false;
  // Each band's polygon as two triangles.
  bool triangles = false;
  // The file's format, when not the world file's: by --to, else by the name's extension;
  // and the options its writer takes (--up, --normals, --binary).
  std::optional<formats::Format> meshFormat;
  formats::WriterOptions meshOptions;
  // --image: the texture's file, read once the line is judged (it implies --uv).
  std::string imagePath;
  // The part of the sphere made and where it stands (--zone, --sector, --scale, --centre,
  // --closed).
  ShapeSettings shape;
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
