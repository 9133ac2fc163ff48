/*
 * Turns a stream of command-line words into one SphereLine or a one-line refusal. The reading loop
 * sorts each option by its code: codes below firstSphereCode go to the caller's callback, the
 * others straight into the line, into its shape, or into a side record of output words. That
 * record is judged only at the end of the input, because the file name, the format and the
 * writer's options limit each other and may come in any order. Answers are stored unchecked, while
 * shape values are read, and may be refused, as they arrive.
 */
#include "run/sphere_words.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/option_refusal.h"
#include "run/shape_words.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {

namespace {

// The codes run on from firstSphereCode, 512, so precisionCode is 512 and imageCode 528. readWords
// tells these options from a caller's own by that boundary alone, so a new code belongs after the
// first one.
enum SphereCode : int {
  precisionCode = firstSphereCode,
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
  imageCode,
};

// --radius is --precision by the name people type: one code, so each resolves alone.
// --center is --centre by its other spelling: one code, so that --cen still resolves.
constexpr std::array<KnownOption, 19> options{{
    {"precision", true, precisionCode},
    {"radius", true, precisionCode},
    {"longitude", true, longitudeCode},
    {"latitude", true, latitudeCode},
    {"type", true, typeCode},
    {"output", true, outputCode},
    {"triangles", false, trianglesCode},
    {"uv", false, uvCode},
    {"image", true, imageCode},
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
}};

// The output's options as given, judged once the whole line is read.
struct OutputWords {
  // Optional rather than an empty string, so that an empty value typed after --to is still judged
  // and refused, not taken as absent.
  std::optional<std::string> to;
  std::optional<std::string> up;
  bool normals = false;
  bool binary = false;
  bool uv = false;
  std::optional<std::string> image;
};

// Why an image cannot be named as given: an empty name; a name that would break the line of
// the file or the companion file that names it; a companion with no folder beside it.
std::optional<std::string> imageRefusal(const std::string& image, formats::Format written,
                                        const std::string& output) {
  // An empty value still counts as given, since the caller asks has_value, so it has to be refused
  // here.
  if (image.empty()) {
    return std::string("--image needs the name of a PNG or JPEG file");
  }
  // The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there, below 0x20, and
  // every accented name would be refused.
  for (const char c : image) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return std::string("--image names a file whose name holds a control character");
    }
  }
  // A null text marks a format that keeps no companion file; such a format may take an image even
  // when the output is "-", standard output.
  const formats::FormatRow& row = formats::rowOf(written);
  if (row.imageCompanion.text != nullptr && output == "-") {
    return "--image with " + std::string(row.shown) + " writes a ." +
           std::string(row.imageCompanion.extension) + " file beside the " +
           std::string(row.shown) + ", which standard output has not";
  }
  return std::nullopt;
}

// The format and the writer's options, or why they do not go together, in wld's words.
std::optional<std::string> judgeOutput(const OutputWords& words, SphereLine& line) {
  using formats::Format;
  // The default name stands in for judging only; line.outputPath stays empty.
  const std::string name = line.outputPath.empty() ? std::string(worldFileName) : line.outputPath;
  const std::optional<Format> named = formats::formatOfName(name);
  std::optional<Format> format = named;
  if (words.to) {
    format = formats::formatOfValue(*words.to);
    if (!format) {
      return "--to takes " + std::string(formats::rowOf(formats::formatOfUnnamed()).name) + ", " +
             formats::formatNames(formats::Listed::written, "") + ", not '" + *words.to + "'";
    }
    // A name that tells no format agrees with any --to; only a name that tells a different one is
    // refused.
    if (named && *named != *format) {
      return "--to names another format than '" + name + "'";
    }
  } else if (std::optional<std::string> refusal = formats::unwrittenMeshRefusal(name)) {
    // Asked only without --to: a format given outright settles what is written, whatever the name
    // suggests.
    return refusal;
  }
  // Only options actually typed are listed, in this fixed order and not the order of the words. A
  // --uv that --image merely implies is left out, so a refusal does not speak of an option the
  // user never gave.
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
                                   std::pair{words.image.has_value(), formats::WriterOption::image},
                                   std::pair{words.uv, formats::WriterOption::uv}}) {
    if (on) {
      given.push_back(option);
    }
  }
  // With neither --to nor a telling name, the options are judged against the format of an unnamed
  // output.
  const Format written = format.value_or(formats::formatOfUnnamed());
  if (std::optional<std::string> refusal = formats::optionRefusal(written, given)) {
    return refusal;
  }
  // An image needs texture points to map it: --image implies --uv.
  const bool uv = words.uv || words.image.has_value();
  if (uv) {
    if (std::optional<std::string> refusal = textureRefusal(line.shape)) {
      // The texture refusal is worded for --uv. When only --image was typed, the first four
      // characters, the length of "--uv", are cut and --image is put in their place.
      return words.uv ? *refusal : "--image" + refusal->substr(4);
    }
  }
  if (words.image) {
    if (std::optional<std::string> refusal = imageRefusal(*words.image, written, name)) {
      return refusal;
    }
    line.imagePath = *words.image;
  }
  line.meshOptions.uv = uv;
  line.meshOptions.normals = words.normals;
  line.meshOptions.binary = words.binary;
  // A format without a mesh writer leaves meshFormat unset, which is how the line says that the
  // world file itself is to be written.
  if (formats::rowOf(written).makeWriter != nullptr) {
    line.meshFormat = written;
  }
  return std::nullopt;
}

// An answer's or the file's option into the line; false for another.
bool takeAnswerOption(const OptionReader::Item& item, SphereLine& line) {
  // True means the option is used up, and readWords then goes on to the next one; false passes it
  // to the next taker.
  switch (item.code) {
    case precisionCode:
      line.answers.precision = item.value;
      return true;
    case longitudeCode:
      line.answers.longitude = item.value;
      return true;
    case latitudeCode:
      line.answers.latitude = item.value;
      return true;
    case typeCode:
      line.answers.outputType = item.value;
      return true;
    case outputCode:
      line.outputPath = item.value;
      return true;
    case trianglesCode:
      line.triangles = true;
      return true;
    default:
      return false;
  }
}

// An option of the output's format into its words, judged once the whole line is read; false
// for another.
bool takeOutputOption(const OptionReader::Item& item, OutputWords& output) {
  switch (item.code) {
    case toCode:
      output.to = item.value;
      return true;
    case upCode:
      output.up = item.value;
      return true;
    case normalsCode:
      output.normals = true;
      return true;
    case binaryCode:
      output.binary = true;
      return true;
    case uvCode:
      output.uv = true;
      return true;
    case imageCode:
      output.image = item.value;
      return true;
    default:
      return false;
  }
}

// A shape's option into the shape; why its value is refused.
std::optional<std::string> takeShapeOption(const OptionReader::Item& item, ShapeSettings& shape) {
  using Reader = std::optional<std::string> (*)(std::string_view, ShapeSettings&);
  // Only the four cases that set a reader reach the call at the end; the others return first, so
  // the pointer is never null there.
  Reader read = nullptr;
  switch (item.code) {
    case closedCode:
      shape.closed = true;
      return std::nullopt;
    case zoneCode:
      read = &readZone;
      break;
    case sectorCode:
      read = &readSector;
      break;
    case scaleCode:
      read = &readScale;
      break;
    case centreCode:
      read = &readCentre;
      break;
    default:
      return std::nullopt;
  }
  return read(item.value, shape);
}

}  // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const KnownOption> sphereOptions() {
  return options;
}

std::optional<std::string> readWords(OptionReader& reader, SphereLine& line,
                                     const OtherOption& other) {
  OutputWords output;
  for (;;) {
    const OptionReader::Item item = reader.next();
    switch (item.kind) {
      case OptionReader::Item::Kind::end:
        // Only here is every word known: an --output read last can still contradict a --to read
        // first.
        return judgeOutput(output, line);
      case OptionReader::Item::Kind::operand:
        return "unexpected argument '" + item.value + "'";
      case OptionReader::Item::Kind::fault:
        return item.value;
      case OptionReader::Item::Kind::option:
        break;
    }
    if (item.code < firstSphereCode) {
      if (!other(item)) {
        // Ends the reading without judgeOutput: the output words gathered so far are dropped, and
        // meshFormat and meshOptions keep their defaults.
        return std::nullopt;
      }
    } else if (takeAnswerOption(item, line) || takeOutputOption(item, output)) {
      // No code is known to both takers, so their order does not matter; what neither takes falls
      // through to the shape's options.
      continue;
    } else if (std::optional<std::string> refusal = takeShapeOption(item, line.shape)) {
      return refusal;
    }
  }
}

SphereWordsRead readSphereWords(std::span<const std::string> words) {
  SphereLine line;
  OptionReader reader("orbiform", options, words);
  // The callback returns true, so an option with a code below firstSphereCode would be passed over
  // instead of ending the reading early.
  if (std::optional<std::string> error =
          readWords(reader, line, [](const OptionReader::Item&) { return true; })) {
    // The half-filled line is dropped with the refusal, so a caller gets either a line or a
    // reason, not both.
    return {std::nullopt, std::move(*error)};
  }
  return {std::move(line), {}};
}

}  // namespace orbiform
