#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "wld/check/check.h"

namespace orbiform::wld {

// What the edges say about a mesh: each edge judged by its uses, the line of its first polygon
// for the messages.
struct EdgeTallies {
  std::uint64_t edges = 0;
  FaultTally openEdges;
  FaultTally overusedEdges;
  FaultTally windingConflicts;
};

struct EdgeCountPlan {
  std::uint64_t vertices = 0;
  std::size_t firstPassBytes = 0;  // memory while the text is read
  std::size_t laterPassBytes = 0;  // memory for each part read back
  std::size_t bufferBytes = 0;     // memory for the parts' buffers while the text is read
  std::vector<std::string> spillFolders;
};

// Counts every use of every edge exactly, each direction apart, within a fixed memory: in
// memory while it fits, otherwise set aside on disk in parts by the smaller vertex, each part
// counted in a later pass.
class EdgeCount {
 public:
  using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

  static std::unique_ptr<EdgeCount> make(const EdgeCountPlan& plan);
  // The later passes a file of the plan's vertices takes, as far as its count tells; nothing
  // is made.
  static std::uint64_t passesFor(const EdgeCountPlan& plan);
  virtual ~EdgeCount() = default;

  // Every edge of one polygon whose corners all name vertices.
  virtual void addPolygon(std::span<const std::uint64_t> corners, std::uint64_t polygon) = 0;
  // After the last polygon: the passes the parts will take (0 when all was counted in memory).
  virtual std::uint64_t finishText() = 0;
  // Counts the next part; false when there was none left. Each call is one pass.
  virtual bool countNextPart(const Progress& progress) = 0;
  // The passes still to come, as far as known.
  virtual std::uint64_t passesLeft() const = 0;

  // Valid once every part has been counted. Lines: the first polygon's line is given.
  const EdgeTallies& tallies() const { return m_tallies; }

 protected:
  EdgeTallies m_tallies;
};

}  // namespace orbiform::wld
