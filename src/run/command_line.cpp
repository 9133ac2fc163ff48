/*
 * Builds one option table from the program's own options and the sphere's, and reads the arguments
 * against it into a CommandLine. readWords goes through the words and hands the program's own
 * options to a callback here, which sets the action, front end or flags. An error it returns turns
 * the action into usageError.
 */
#include "run/command_line.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "system/option_reader.h"

namespace orbiform {

namespace {

enum OptionCode : int {
  // Starts past the values of a byte, so that no code equals a short option's letter such as 'h'.
  helpCode = 256,
  versionCode,
  textCode,
  terminalCode,
  windowCode,
  desktopCode,
  keepCode,
};

// The program's own options, around the sphere's: the front ends first, --keep last, in the
// order the help lists them.
constexpr std::array<KnownOption, 6> frontOptions{{
    {"help", false, helpCode, 'h'},
    {"version", false, versionCode, 'V'},
    {"text", false, textCode},
    {"terminal", false, terminalCode},
    {"window", false, windowCode},
    {"desktop", false, desktopCode},
}};
// Kept apart from the array because the sphere's options are listed between them.
constexpr KnownOption keepOption{"keep", false, keepCode};

// A front end's option, or --keep, into the line.
void takeProgramOption(const OptionReader::Item& item, CommandLine& line) {
  // Each front end overwrites the one before, so the last given wins; --desktop sets only its own
  // flag and leaves that choice alone.
  switch (item.code) {
    case textCode:
      line.frontEnd = FrontEndChoice::text;
      break;
    case terminalCode:
      line.frontEnd = FrontEndChoice::terminal;
      break;
    case windowCode:
      line.frontEnd = FrontEndChoice::window;
      break;
    case desktopCode:
      line.fromDesktop = true;
      break;
    case keepCode:
      line.keepExisting = true;
      break;
    default:
      break;
  }
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> arguments) {
  CommandLine line;
  OptionReader reader("orbiform", commandLineOptions(), arguments);
  const auto other = [&line](const OptionReader::Item& item) {
    // These two set the action and return false; the other options return true.
    if (item.code == helpCode || item.code == versionCode) {
      line.action =
          item.code == helpCode ? CommandLine::Action::help : CommandLine::Action::version;
      return false;
    }
    takeProgramOption(item, line);
    return true;
  };
  if (std::optional<std::string> error = readWords(reader, line, other)) {
    line.action = CommandLine::Action::usageError;
    line.error = std::move(*error);
  }
  return line;
}

std::span<const KnownOption> commandLineOptions() {
  // Built once, at the first call, and kept until the program ends, so the returned span stays
  // valid for its callers.
  static const std::vector<KnownOption> every = [] {
    std::vector<KnownOption> all(frontOptions.begin(), frontOptions.end());
    const std::span<const KnownOption> sphere = sphereOptions();
    all.insert(all.end(), sphere.begin(), sphere.end());
    all.push_back(keepOption);
    return all;
  }();
  return every;
}

}  // namespace orbiform
