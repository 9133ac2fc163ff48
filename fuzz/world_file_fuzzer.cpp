// Any bytes read as a world file and written in every format: each conversion ends whole or
// with its error, never a fault; what OBJ, PLY and STL wrote reads back without complaint.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/convert.h"
#include "formats/mesh_reader.h"
#include "formats/world_writer.h"
#include "fuzz_bytes.h"
#include "worldfile/world_file_reader.h"

using namespace orbiform;
using namespace orbiform::wld;
using namespace orbiform::formats;

namespace {

using Writer = void (*)(RereadableSource&, ByteSink&, const ConvertOptions&);
using Opener = std::unique_ptr<MeshInput> (*)(RereadableSource&);

void convertAndReadBack(const std::string& world, Writer writer, const ConvertOptions& options,
                        Opener open, bool rewritable) {
  fuzz::BytesSource source(world);
  std::string written;
  fuzz::StringSink sink(written, rewritable);
  try {
    writer(source, sink, options);
  } catch (const WorldFileSyntaxError&) {
    return;
  } catch (const ConvertError&) {
    return;
  }
  if (open == nullptr) {
    return;
  }
  fuzz::BytesSource back(written);
  std::string again;
  // Throws, and so fails, when a writer wrote what its own reader refuses.
  const auto input = open(back);
  writeWorldFileFrom(*input, std::make_unique<fuzz::StringSink>(again));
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
    convertAndReadBack(world, &writeObj, plain, &openObjInput, rewritable);
    convertAndReadBack(world, &writeObj, normals, &openObjInput, rewritable);
    convertAndReadBack(world, &writePly, plain, &openPlyInput, rewritable);
    convertAndReadBack(world, &writePly, binary, &openPlyInput, rewritable);
    convertAndReadBack(world, &writeStl, plain, &openStlInput, rewritable);
    convertAndReadBack(world, &writeGlb, plain, nullptr, rewritable);
    convertAndReadBack(world, &writeGlb, normals, nullptr, rewritable);
  }
  return 0;
}
