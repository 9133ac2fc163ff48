#include "run/command_line.h"

#include <array>

#include "system/option_reader.h"

namespace orbiform {

namespace {

enum OptionCode : int {
  helpCode = 256,
  versionCode,
  textCode,
  terminalCode,
  windowCode,
  desktopCode,
  precisionCode,
  longitudeCode,
  latitudeCode,
  typeCode,
  outputCode,
  trianglesCode,
};

constexpr std::array<KnownOption, 12> options{{
    {"help", false, helpCode, 'h'},
    {"version", false, versionCode, 'V'},
    {"text", false, textCode},
    {"terminal", false, terminalCode},
    {"window", false, windowCode},
    {"desktop", false, desktopCode},
    {"precision", true, precisionCode},
    {"longitude", true, longitudeCode},
    {"latitude", true, latitudeCode},
    {"type", true, typeCode},
    {"output", true, outputCode},
    {"triangles", false, trianglesCode},
}};

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> arguments) {
  CommandLine line;
  OptionReader reader("orbiform", options, arguments);
  for (;;) {
    const OptionReader::Item item = reader.next();
    switch (item.kind) {
      case OptionReader::Item::Kind::end:
        return line;
      case OptionReader::Item::Kind::operand:
        line.action = CommandLine::Action::usageError;
        line.error = "unexpected argument '" + item.value + "'";
        return line;
      case OptionReader::Item::Kind::fault:
        line.action = CommandLine::Action::usageError;
        line.error = item.value;
        return line;
      case OptionReader::Item::Kind::option:
        break;
    }
    switch (item.code) {
      case helpCode:
        line.action = CommandLine::Action::help;
        return line;
      case versionCode:
        line.action = CommandLine::Action::version;
        return line;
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
      case precisionCode:
        line.answers.precision = item.value;
        break;
      case longitudeCode:
        line.answers.longitude = item.value;
        break;
      case latitudeCode:
        line.answers.latitude = item.value;
        break;
      case typeCode:
        line.answers.outputType = item.value;
        break;
      case outputCode:
        line.outputPath = item.value;
        break;
      case trianglesCode:
        line.triangles = true;
        break;
      default:
        break;
    }
  }
}

}  // namespace orbiform
