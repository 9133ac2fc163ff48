#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "mesh/vertex.h"
#include "system/byte_source.h"

namespace orbiform::wld {

// A mesh file that is not what its format says, at a line (0 for a binary file, where the
// message says where).
class MeshSyntaxError : public std::runtime_error {
 public:
  MeshSyntaxError(std::uint64_t line, const std::string& message)
      : std::runtime_error(message), m_line(line) {}
  std::uint64_t line() const { return m_line; }

 private:
  std::uint64_t m_line;
};

using VertexTaker = std::function<void(const Vertex&)>;
// Corners counted from 0, counter-clockwise seen from outside, as the file has them.
using PolygonTaker = std::function<void(std::span<const std::uint64_t>)>;

// A mesh read from another format, one read of the file for each call. readVertices comes
// first: the polygons' indices are checked against the vertices it found.
class MeshInput {
 public:
  virtual ~MeshInput() = default;
  virtual void readVertices(const VertexTaker& take) = 0;
  virtual void readPolygons(const PolygonTaker& take) = 0;
};

std::unique_ptr<MeshInput> openObjInput(RereadableSource& source);
std::unique_ptr<MeshInput> openPlyInput(RereadableSource& source);
std::unique_ptr<MeshInput> openStlInput(RereadableSource& source);

}  // namespace orbiform::wld
