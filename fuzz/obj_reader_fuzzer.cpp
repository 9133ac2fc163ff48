// Any bytes read as OBJ: a world file, or a MeshSyntaxError; never a fault, a hang or growth
// beyond what the bytes hold. What comes out is a world file that reads back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_bytes.h"
#include "wld/formats/mesh_reader.h"
#include "wld/formats/world_writer.h"
#include "worldfile/world_file_reader.h"

using namespace orbiform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::BytesSource source(std::string(reinterpret_cast<const char*>(data), size));
  std::string world;
  try {
    const auto input = wld::openObjInput(source);
    wld::writeWorldFileFrom(*input, std::make_unique<fuzz::StringSink>(world));
  } catch (const wld::MeshSyntaxError&) {
    return 0;
  }
  fuzz::BytesSource written(world);
  WorldFileReader reader(written);
  while (reader.next().kind != WorldFileRecord::Kind::end) {
  }
  return 0;
}
