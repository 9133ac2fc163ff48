// Any bytes read as glTF JSON with its data inside: a world file, or a MeshSyntaxError; never a
// fault, a hang or growth beyond what the bytes hold. What comes out is a world file that reads
// back.
#include <cstddef>
#include <cstdint>

#include "mesh_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return orbiform::fuzz::readMeshBytes(data, size, orbiform::formats::Format::gltf);
}
