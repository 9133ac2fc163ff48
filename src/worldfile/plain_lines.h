#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "mesh/vertex.h"

namespace orbiform {

// The common forms of a world file's vertex and polygon lines, read in one pass. Each says
// false for any line it does not take whole (every fault, and the rarer forms: a number the
// quick conversion leaves to the full one, a corner beyond 19 digits), which the reader's full
// rules then judge; what it takes, they would have taken alike.

struct PlainVertexLine {
  Vertex value{};
  std::array<std::string_view, 3> texts{};
  std::array<std::uint32_t, 3> columns{};  // where each text starts, from 1
};

// The last z read and its text: the lines of a ring repeat it, and the same text is the same
// value, taken without converting it again.
struct KeptNumber {
  std::array<char, 32> text{};
  std::size_t length = 0;  // 0 while none is kept
  double value = 0;
};

bool readPlainVertexLine(std::string_view line, PlainVertexLine& vertex, KeptNumber& z);

// A polygon line of 1 to `mostCorners` corners: its corners and where each starts, from 1.
bool readPlainPolygonLine(std::string_view line, std::uint64_t mostCorners,
                          std::vector<std::uint64_t>& corners, std::vector<std::uint32_t>& columns);

}  // namespace orbiform
