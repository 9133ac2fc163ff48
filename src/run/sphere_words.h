#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "formats/format_table.h"
#include "formats/mesh_writer.h"
#include "mesh/shape_settings.h"
#include "run/answer_checks.h"
#include "system/option_reader.h"

namespace orbiform {

// What the words ask of the sphere and its file, as the program's command line and the library
// share them. Answers and the file name are kept as the user wrote them: they are checked as
// if they had been typed.
struct SphereLine {
  GivenAnswers answers;
  // Empty: the world file's own name in the current directory.
  std::string outputPath;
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
};

// The options of the sphere and its file, by their long names, their codes from
// firstSphereCode; a command line reads them among its own.
inline constexpr int firstSphereCode = 512;
std::span<const KnownOption> sphereOptions();

// Reads `reader` to its end: the sphere's options into `line`, and every other through
// `other`, which returns false to end the reading there, the line as it stands (--help).
// Then judges the output's options together. The one-line reason of a refusal, or none.
using OtherOption = std::function<bool(const OptionReader::Item& item)>;
std::optional<std::string> readWords(OptionReader& reader, SphereLine& line,
                                     const OtherOption& other);

// The sphere's words alone, read as the program reads them (the library's settings): the
// line, or the one-line reason it is refused.
struct SphereWordsRead {
  std::optional<SphereLine> line;
  std::string error;
};
SphereWordsRead readSphereWords(std::span<const std::string> words);

}  // namespace orbiform
