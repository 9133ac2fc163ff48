#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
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
  Vertex centre{};  // the mean of the vertices
  // Beyond the double range where the mesh spans most of it.
  long double radiusMin = 0;
  long double radiusMax = 0;
  std::uint64_t edges = 0;  // distinct edges, each direction together
  FaultTally indexErrors;
  FaultTally repeatedCorners;
  FaultTally zeroArea;
  FaultTally openEdges;         // used by one polygon
  FaultTally overusedEdges;     // used by more than two
  FaultTally windingConflicts;  // used by two polygons in the same direction
  Facing facing = Facing::noPolygons;
  // By the right-hand rule, negative when clockwise from outside; in units of a power of two
  // of the mesh's own size, so only its sign and whether it is 0 mean anything.
  double signedVolume = 0;
  std::vector<std::string> warnings;
  // Of a mesh whose vertices carry texture coordinates or normals: how many vertices were
  // joined to an earlier one at a bit-identical position, for the edges, facing and volume.
  std::optional<std::uint64_t> joinedByPosition;
  // The text is read once; each later pass reads back a part of what it set aside on disk.
  std::uint64_t passes = 0;
  // The file's format as a person calls it. For a world file the faults are told by line and
  // the facing is clockwise; for the other formats by polygon, and counter-clockwise
  // (checkMesh).
  std::string format = "world file";
  bool faultsByPolygon = false;

  // With open edges allowed (wld check --open), the loops their edges make, where they were
  // counted: a mesh whose only faults are open edges is then sound.
  bool openAllowed = false;
  std::optional<std::uint64_t> boundaryLoops;

  bool sound() const;
  // No index errors and every edge used by exactly two polygons: the facing can be judged.
  bool closed() const;
};

// How far a check has come: pass `pass` of `passes` (as many as known so far), `done` of
// `total` lines (the first pass, which reads the text; total 0 while not yet known) or records
// (the later passes).
// How far a check has got: its pass (from 1) of how many, as far as known, and how much of the
// pass is done of its whole (0 while not known).
struct CheckProgress {
  std::uint64_t pass = 0;
  std::uint64_t passes = 0;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool lines = false;  // done counts the lines of a world file's text
};

struct CheckOptions {
  std::size_t memoryBudget = defaultMemoryBudget;
  // Where the check may set aside on disk what does not fit in memory, tried in order; empty:
  // TMPDIR, else /tmp.
  std::vector<std::string> spillFolders;
  // Open edges are no fault; their boundary loops are counted.
  bool openAllowed = false;
  // Called now and then; `done` never goes back within a pass.
  std::function<void(const CheckProgress&)> progress;
};

// Where the check sets aside what does not fit in memory: the options' folders, else TMPDIR,
// else /tmp.
std::vector<std::string> checkFolders(const CheckOptions& options);

// Reads a world file once and judges the mesh in it, within the memory budget. Throws
// WorldFileSyntaxError for text that is not a world file and FileError when it cannot be read,
// or the temporary file cannot be made or written.
CheckReport checkWorldFile(ByteSource& source, const CheckOptions& options = {});

}  // namespace orbiform::wld
