#pragma once

#include <span>
#include <string>

#include "formats/convert.h"
#include "formats/format_table.h"
#include "system/option_reader.h"

namespace orbiform::wld {

// The words before a command (wld's own options), and each command's.
enum class Command { none, check, convert };

// FILE's format: the one --from names, else its name's extension's, else (standard input
// too) a world file's, taken for want of a name.
struct InputFormat {
  formats::Format format = formats::formatOfUnnamed();
  bool guessed = false;
};

// What the command line is parsed against besides its words.
struct Outside {
  // Standard output was found closed at the start: no report or output can reach anyone.
  bool outputClosed = false;
  // Whether a name stands for standard output ("-", /dev/stdout, ...).
  bool (*isStandardOutput)(const std::string& name) = nullptr;
};

// What wld's command line asks for. The names are kept as the user wrote them.
struct Request {
  enum class Action { check, convert, help, version, refused };

  Action action = Action::refused;
  // FILE; "-" is standard input.
  std::string input;
  InputFormat inputFormat;
  // check: the report as one JSON object; open edges allowed, their boundary loops counted.
  bool json = false;
  bool openAllowed = false;
  // convert: OUT, its format, and the options the writer takes (the callbacks left unset).
  std::string output;
  formats::Format to = formats::formatOfUnnamed();
  formats::ConvertOptions options;
  // refused: one line without the program's name or a line end, and the exit status:
  // usageStatus for a line that is not understood (then followed by the --help hint),
  // statusFailed for an output that cannot be written.
  std::string error;
  int status = 0;
};

// wld's exit statuses, with usageStatus for a command line not understood: the mesh is sound
// or the file was written; the check found faults; the work could not be done (the input
// cannot be read or is malformed, the output cannot be written, or they are one file).
inline constexpr int statusSound = 0;
inline constexpr int statusFaults = 1;
inline constexpr int statusFailed = 2;

// Parses the arguments after the program's name: wld's own options, the command, and the
// command's options and operands, read the GNU way (OptionReader). The first of --help,
// --version or a fault, in the order given, decides the action.
Request parseCommandLine(std::span<const std::string> arguments, const Outside& outside);

// The options a command takes, by their long names.
std::span<const KnownOption> optionsOf(Command command);

}  // namespace orbiform::wld
