#pragma once

// What the mesh reader fuzzers share: any bytes read by one reader give a world file or a
// MeshSyntaxError, and the world file written reads back to its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/convert_error.h"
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

// The bytes carried into `to`, not the world file, with the texture points and normals their
// vertices hold: an output or a refusal, never a fault, in the reads the conversion names.
inline void carryMeshBytes(const std::uint8_t* data, std::size_t size, formats::Format from,
                           formats::Format to) {
  BytesSource source(std::string(reinterpret_cast<const char*>(data), size),
                     static_cast<std::uint64_t>(formats::passesOf(from, to, {}, false)));
  std::string written;
  StringSink sink(written);
  try {
    formats::convert(source, from, to, sink, {});
  } catch (const formats::MeshSyntaxError&) {
  } catch (const formats::ConvertError&) {
  } catch (const WorldFileSyntaxError&) {
    // A coordinate the output cannot hold, refused in the world file set aside.
  }
}

}  // namespace orbiform::fuzz
