#pragma once

// What the mesh reader fuzzers share: any bytes read by one reader give a world file or a
// MeshSyntaxError, and the world file written reads back to its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/mesh_reader.h"
#include "fuzz_bytes.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::fuzz {

inline int readMeshBytes(const std::uint8_t* data, std::size_t size, formats::Format format) {
  std::string world;
  try {
    world = backToWorld(std::string(reinterpret_cast<const char*>(data), size), format);
  } catch (const formats::MeshSyntaxError&) {
    return 0;
  }
  BytesSource written(world);
  WorldFileReader reader(written);
  while (reader.next().kind != WorldFileRecord::Kind::end) {
  }
  return 0;
}

}  // namespace orbiform::fuzz
