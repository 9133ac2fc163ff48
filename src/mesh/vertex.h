/*
 * Three double coordinates for points and directions, compared exactly, without tolerance.
 */
#pragma once

namespace orbiform {

struct Vertex {
  double x;
  double y;
  double z;

  friend bool operator==(const Vertex&, const Vertex&) = default;
};

}  // namespace orbiform
