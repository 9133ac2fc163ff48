#include "formats/convert.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace orbiform::formats {

std::optional<Format> formatOfName(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find('/', dot) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "obj") {
    return Format::obj;
  }
  if (extension == "ply") {
    return Format::ply;
  }
  if (extension == "stl") {
    return Format::stl;
  }
  if (extension == "glb") {
    return Format::glb;
  }
  if (extension == "wld") {
    return Format::world;
  }
  return std::nullopt;
}

void requireThirtyTwoBitIndices(std::uint64_t vertices, std::string_view format) {
  if (vertices > (std::uint64_t{1} << 32)) {
    throw ConvertError(std::to_string(vertices) + " vertices are more than " + std::string(format) +
                       " can name (2^32)");
  }
}

bool readsInputOnce(Format format, const ConvertOptions& options) {
  return format == Format::obj && !options.normals;
}

}  // namespace orbiform::formats
