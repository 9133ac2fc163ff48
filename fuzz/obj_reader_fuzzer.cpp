// Any bytes read as OBJ: a world file, or a MeshSyntaxError; never a fault, a hang or growth
// beyond what the bytes hold. What comes out is a world file that reads back. Carried into OBJ
// or PLY (by the input's length), its texture points and normals go along. Carried into OBJ
// or PLY (by the first byte), its texture points and normals go along.
#include <cstddef>
#include <cstdint>

#include "mesh_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using orbiform::formats::Format;
  orbiform::fuzz::carryMeshBytes(data, size, Format::obj,
                                 size % 2 != 0 ? Format::ply : Format::obj);
  return orbiform::fuzz::readMeshBytes(data, size, Format::obj);
}
