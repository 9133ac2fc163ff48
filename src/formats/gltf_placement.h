#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "formats/json_text.h"
#include "formats/mesh_reader.h"

namespace orbiform::formats {

// An accessor the mesh reads, placed in the file: `count` elements of `size` bytes, `stride`
// apart from `at`; for positions, `base` is the mesh's vertex of its first element.
struct PlacedAccessor {
  std::uint64_t at = 0;
  std::uint64_t count = 0;
  std::uint64_t stride = 0;
  std::uint64_t size = 0;
  std::uint64_t base = 0;
};

// Positions read in one piece, the mesh's vertices from `base` on. Position accessors whose
// elements are the same bytes of the file share them.
struct PositionBlock {
  std::uint64_t at = 0;
  std::uint64_t stride = 12;
  std::uint64_t vertices = 0;
  std::uint64_t base = 0;
};

// A triangle primitive of some corners: its positions and its indices (noIndices: each three
// positions a triangle), as places in GltfPlacement::accessors.
inline constexpr std::uint32_t noIndices = 0xffffffff;
struct PlacedPrimitive {
  std::uint32_t positions = 0;
  std::uint32_t indices = noIndices;
};

// The texture points (TEXCOORD_0, float VEC2) or normals (NORMAL, float VEC3) a vertex at a
// time: one accessor for each block of positions, `base` the vertex of its first element, in
// file order. They are given so when every primitive names them and each block's positions
// name one accessor of them that no other block names; a fault met in placing them is told
// only when they are read.
struct PlacedExtras {
  bool byVertex = false;
  std::optional<MeshSyntaxError> fault;
  std::vector<PlacedAccessor> accessors;
};

// What a binary glTF's JSON says of where the mesh's data lie, in the order that reads the
// file forwards only: the blocks in file order, their vertices numbered in that order; the
// primitives without indices first, then those with, in their indices' file order.
struct GltfPlacement {
  std::vector<PlacedAccessor> accessors;
  std::vector<PositionBlock> blocks;
  std::vector<PlacedPrimitive> triangles;
  // Whether a primitive has texture coordinates, and whether one has normals.
  bool texture = false;
  bool normals = false;
  PlacedExtras textures;
  PlacedExtras vertexNormals;
};

// Places the mesh's data of `json`, the JSON chunk at `jsonAt` in the file, in the binary chunk
// of `binBytes` at `binAt`. Every value the placement uses is checked where it is met and every
// range against the one that holds it; what the reader takes nothing from is kept nowhere.
// Throws MeshSyntaxError (at the byte of the file) or JsonSyntaxError (of the JSON).
GltfPlacement placeGltfData(const JsonText& json, std::uint64_t jsonAt, std::uint64_t binAt,
                            std::uint64_t binBytes);

}  // namespace orbiform::formats
