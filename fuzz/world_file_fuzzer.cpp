// Any bytes read as a world file and written in every format: each conversion ends whole or
// with its error, never a fault; what OBJ, PLY and STL wrote reads back without complaint.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/convert.h"
#include "formats/convert_error.h"
#include "formats/format_table.h"
#include "formats/mesh_reader.h"
#include "fuzz_bytes.h"
#include "worldfile/world_file_reader.h"

using namespace orbiform;
using namespace orbiform::formats;

namespace {

void convertAndReadBack(const std::string& world, Format to, const ConvertOptions& options,
                        bool rewritable) {
  std::string written;
  try {
    written = fuzz::convertWorld(world, to, options, rewritable);
  } catch (const WorldFileSyntaxError&) {
    return;
  } catch (const ConvertError&) {
    return;
  }
  if (rowOf(to).openReader != nullptr) {
    // Throws, and so fails, when a writer wrote what its own reader refuses.
    fuzz::backToWorld(written, to);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string world(reinterpret_cast<const char*>(data), size);
  ConvertOptions plain;
  ConvertOptions normals;
  normals.normals = true;
  ConvertOptions binary;
  binary.binary = true;
  // Into a pipe, and into a file being made, where placeholders are written over.
  for (const bool rewritable : {false, true}) {
    convertAndReadBack(world, Format::obj, plain, rewritable);
    convertAndReadBack(world, Format::obj, normals, rewritable);
    convertAndReadBack(world, Format::ply, plain, rewritable);
    convertAndReadBack(world, Format::ply, binary, rewritable);
    convertAndReadBack(world, Format::stl, plain, rewritable);
    convertAndReadBack(world, Format::glb, plain, rewritable);
    convertAndReadBack(world, Format::glb, normals, rewritable);
  }
  return 0;
}
