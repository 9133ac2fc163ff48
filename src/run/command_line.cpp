#include "run/command_line.h"

#include <getopt.h>

#include <array>
#include <string_view>
#include <vector>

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
};

constexpr std::array<option, 12> options{{
    {"help", no_argument, nullptr, helpCode},
    {"version", no_argument, nullptr, versionCode},
    {"text", no_argument, nullptr, textCode},
    {"terminal", no_argument, nullptr, terminalCode},
    {"window", no_argument, nullptr, windowCode},
    {"desktop", no_argument, nullptr, desktopCode},
    {"precision", required_argument, nullptr, precisionCode},
    {"longitude", required_argument, nullptr, longitudeCode},
    {"latitude", required_argument, nullptr, latitudeCode},
    {"type", required_argument, nullptr, typeCode},
    {"output", required_argument, nullptr, outputCode},
    {nullptr, 0, nullptr, 0},
}};

// getopt_long says only that an argument failed; the message says how, in the words GNU
// programs use.
std::string describeFault(std::string_view argument, int shortOption) {
  // A letter of a cluster such as "-xy" may stand anywhere in its argument.
  if (shortOption > 0 && shortOption < helpCode) {
    return "invalid option -- '" + std::string(1, static_cast<char>(shortOption)) + "'";
  }
  const std::string_view written = argument.substr(2);
  const auto equals = written.find('=');
  const std::string_view name = written.substr(0, equals);
  std::vector<const option*> matches;
  for (const option& candidate : options) {
    if (candidate.name == nullptr) {
      break;
    }
    const std::string_view candidateName = candidate.name;
    if (candidateName == name) {
      matches.assign(1, &candidate);
      break;
    }
    if (candidateName.starts_with(name)) {
      matches.push_back(&candidate);
    }
  }
  const std::string shown = "--" + std::string(name);
  if (matches.empty()) {
    return "unrecognized option '" + shown + "'";
  }
  if (matches.size() > 1) {
    std::string text = "option '" + shown + "' is ambiguous; possibilities:";
    for (const option* match : matches) {
      text += " '--" + std::string(match->name) + "'";
    }
    return text;
  }
  const std::string full = "--" + std::string(matches.front()->name);
  if (matches.front()->has_arg == no_argument) {
    return "option '" + full + "' doesn't allow an argument";
  }
  return "option '" + full + "' requires an argument";
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> arguments) {
  // getopt_long reorders the array it is given, so it works on copies of the texts.
  std::vector<std::string> texts{"orbiform"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) {
    argv.push_back(text.data());
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());

  CommandLine line;
  // 0 starts the scan afresh, "-" keeps the original order so that the scan can stop at the
  // first stray argument, and ':' leaves the messages to us.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int code = ::getopt_long(argc, argv.data(), "-:", options.data(), nullptr);
    if (code == -1) {
      break;
    }
    switch (code) {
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
        line.answers.precision = optarg;
        break;
      case longitudeCode:
        line.answers.longitude = optarg;
        break;
      case latitudeCode:
        line.answers.latitude = optarg;
        break;
      case typeCode:
        line.answers.outputType = optarg;
        break;
      case outputCode:
        line.outputPath = optarg;
        break;
      case 1:
        line.action = CommandLine::Action::usageError;
        line.error = "unexpected argument '" + std::string(optarg) + "'";
        return line;
      default:
        line.action = CommandLine::Action::usageError;
        line.error = describeFault(argv[static_cast<std::size_t>(optind - 1)], optopt);
        return line;
    }
  }
  // What follows "--" is no option either.
  if (optind < argc) {
    line.action = CommandLine::Action::usageError;
    line.error = "unexpected argument '" + texts[static_cast<std::size_t>(optind)] + "'";
  }
  return line;
}

}  // namespace orbiform
