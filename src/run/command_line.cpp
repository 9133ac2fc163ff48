#include "run/command_line.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/option_refusal.h"
#include "run/shape_words.h"
#include "system/option_reader.h"
#include "worldfile/world_file_writer.h"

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
  uvCode,
  toCode,
  upCode,
  normalsCode,
  binaryCode,
  zoneCode,
  sectorCode,
  scaleCode,
  centreCode,
  closedCode,
  keepCode,
};

// --radius is --precision by the name people type: one code, so each resolves alone.
// --center is --centre by its other spelling: one code, so that --cen still resolves.
constexpr std::array<KnownOption, 25> options{{
    {"help", false, helpCode, 'h'},
    {"version", false, versionCode, 'V'},
    {"text", false, textCode},
    {"terminal", false, terminalCode},
    {"window", false, windowCode},
    {"desktop", false, desktopCode},
    {"precision", true, precisionCode},
    {"radius", true, precisionCode},
    {"longitude", true, longitudeCode},
    {"latitude", true, latitudeCode},
    {"type", true, typeCode},
    {"output", true, outputCode},
    {"triangles", false, trianglesCode},
    {"uv", false, uvCode},
    {"to", true, toCode},
    {"up", true, upCode},
    {"normals", false, normalsCode},
    {"binary", false, binaryCode},
    {"zone", true, zoneCode},
    {"sector", true, sectorCode},
    {"scale", true, scaleCode},
    {"centre", true, centreCode},
    {"center", true, centreCode},
    {"closed", false, closedCode},
    {"keep", false, keepCode},
}};

// The output's options as given, judged once the whole line is read.
struct OutputWords {
  std::optional<std::string> to;
  std::optional<std::string> up;
  bool normals = false;
  bool binary = false;
  bool uv = false;
};

// The format and the writer's options, or why they do not go together, in wld's words.
std::optional<std::string> judgeOutput(const OutputWords& words, CommandLine& line) {
  using formats::Format;
  const std::string name = line.outputPath.empty() ? std::string(worldFileName) : line.outputPath;
  const std::optional<Format> named = formats::formatOfName(name);
  std::optional<Format> format = named;
  if (words.to) {
    format = formats::formatOfValue(*words.to);
    if (!format) {
      return "--to takes wld, " + formats::formatNames(formats::Listed::written, "") + ", not '" +
             *words.to + "'";
    }
    if (named && *named != *format) {
      return "--to names another format than '" + name + "'";
    }
  }
  std::vector<formats::WriterOption> given;
  if (words.up) {
    if (*words.up != "y" && *words.up != "z") {
      return "--up takes y or z, not '" + *words.up + "'";
    }
    given.push_back(formats::WriterOption::up);
    line.meshOptions.up = *words.up == "y" ? formats::UpAxis::y : formats::UpAxis::z;
  }
  for (const auto& [on, option] : {std::pair{words.normals, formats::WriterOption::normals},
                                   std::pair{words.binary, formats::WriterOption::binary},
                                   std::pair{words.uv, formats::WriterOption::uv}}) {
    if (on) {
      given.push_back(option);
    }
  }
  const Format written = format.value_or(formats::formatOfUnnamed());
  if (std::optional<std::string> refusal = formats::optionRefusal(written, given)) {
    return refusal;
  }
  if (words.uv) {
    if (std::optional<std::string> refusal = textureRefusal(line.shape)) {
      return refusal;
    }
  }
  if (words.normals && line.shape.closed) {
    return std::string("--normals does not go with --closed: the closing faces are flat");
  }
  line.meshOptions.uv = words.uv;
  line.meshOptions.normals = words.normals;
  line.meshOptions.binary = words.binary;
  if (formats::rowOf(written).makeWriter != nullptr) {
    line.meshFormat = written;
  }
  return std::nullopt;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string> arguments) {
  CommandLine line;
  OutputWords output;
  OptionReader reader("orbiform", options, arguments);
  for (;;) {
    const OptionReader::Item item = reader.next();
    switch (item.kind) {
      case OptionReader::Item::Kind::end:
        if (const std::optional<std::string> error = judgeOutput(output, line)) {
          line.action = CommandLine::Action::usageError;
          line.error = *error;
        }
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
      case keepCode:
        line.keepExisting = true;
        break;
      case toCode:
        output.to = item.value;
        break;
      case upCode:
        output.up = item.value;
        break;
      case normalsCode:
        output.normals = true;
        break;
      case binaryCode:
        output.binary = true;
        break;
      case uvCode:
        output.uv = true;
        break;
      case closedCode:
        line.shape.closed = true;
        break;
      case zoneCode:
      case sectorCode:
      case scaleCode:
      case centreCode: {
        using Reader = std::optional<std::string> (*)(std::string_view, ShapeSettings&);
        const Reader read = item.code == zoneCode     ? &readZone
                            : item.code == sectorCode ? &readSector
                            : item.code == scaleCode  ? &readScale
                                                      : &readCentre;
        if (std::optional<std::string> refusal = read(item.value, line.shape)) {
          line.action = CommandLine::Action::usageError;
          line.error = *refusal;
          return line;
        }
        break;
      }
      default:
        break;
    }
  }
}

std::span<const KnownOption> commandLineOptions() {
  return options;
}

}  // namespace orbiform
