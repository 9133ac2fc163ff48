#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mesh/vertex.h"
#include "system/byte_source.h"

namespace orbiform::wld {

inline constexpr std::size_t defaultMemoryBudget = std::size_t{64} << 20;

// How many of one kind of fault, and the line of the first (0 when there is none).
struct FaultTally {
  std::uint64_t count = 0;
  std::uint64_t firstLine = 0;

  void add(std::uint64_t line);
  void merge(const FaultTally& other);
};

enum class Facing { outwards, inwards, undetermined, noPolygons };

struct CheckReport {
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;
  std::uint64_t triangles = 0;
  std::uint64_t quadrilaterals = 0;
  std::uint64_t otherPolygons = 0;  // fewer than 3 or more than 4 corners
  Vertex boundsMin{};
  Vertex boundsMax{};
  Vertex centre{};  // the middle of the bounds
  double radiusMin = 0;
  double radiusMax = 0;
  std::uint64_t edges = 0;  // distinct edges, each direction together
  FaultTally indexErrors;
  FaultTally repeatedCorners;
  FaultTally zeroArea;
  FaultTally openEdges;         // used by one polygon
  FaultTally overusedEdges;     // used by more than two
  FaultTally windingConflicts;  // used by two polygons in the same direction
  Facing facing = Facing::noPolygons;
  double signedVolume = 0;  // by the right-hand rule: negative when clockwise from outside
  std::vector<std::string> warnings;
  std::uint64_t passes = 0;

  bool sound() const;
};

struct CheckOptions {
  std::size_t memoryBudget = defaultMemoryBudget;
  // Called now and then with the pass (from 1), the lines read in it and the lines in all.
  std::function<void(std::uint64_t pass, std::uint64_t line, std::uint64_t lines)> progress;
};

// Reads a world file, as often as the budget needs, and judges the mesh in it. Throws
// WorldFileSyntaxError for text that is not a world file and FileError when it cannot be read
// (again).
CheckReport checkWorldFile(RereadableSource& source, const CheckOptions& options = {});

}  // namespace orbiform::wld
