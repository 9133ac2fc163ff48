#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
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
  // Join the open edges into boundary loops, holding at most this many of their vertices (0:
  // none are joined).
  std::size_t loopVertices = 0;
};

// Counts every use of every edge exactly, each direction apart, within a fixed memory: in
// memory while it fits, otherwise set aside on disk in parts by the smaller vertex, each part
// counted in a later pass.
// The open edges joined at their vertices, by a union of sets over the vertices they touch:
// how many connected stretches they make. An edge joined again changes nothing, so a range
// that is counted afresh may hand its edges on again.
class BoundaryLoops {
 public:
  explicit BoundaryLoops(std::size_t mostVertices = 0) : m_most(mostVertices) {}

  void join(std::uint64_t a, std::uint64_t b) {
    if (m_most == 0 || m_outgrown) {
      return;
    }
    const std::uint64_t rootA = rootOf(a);
    const std::uint64_t rootB = rootOf(b);
    if (m_outgrown) {
      return;
    }
    if (rootA != rootB) {
      m_parents[rootA] = rootB;
      --m_sets;
    }
  }
  std::optional<std::uint64_t> loops() const {
    if (m_most == 0 || m_outgrown) {
      return std::nullopt;
    }
    return m_sets;
  }

 private:
  std::uint64_t rootOf(std::uint64_t vertex) {
    auto found = m_parents.find(vertex);
    if (found == m_parents.end()) {
      if (m_parents.size() >= m_most) {
        m_outgrown = true;
        m_parents.clear();
        return vertex;
      }
      m_parents.emplace(vertex, vertex);
      ++m_sets;
      return vertex;
    }
    std::uint64_t root = vertex;
    while (m_parents[root] != root) {
      root = m_parents[root];
    }
    // Every vertex on the way points at the root from now on.
    while (m_parents[vertex] != root) {
      const std::uint64_t next = m_parents[vertex];
      m_parents[vertex] = root;
      vertex = next;
    }
    return root;
  }

  std::size_t m_most;
  bool m_outgrown = false;
  std::uint64_t m_sets = 0;
  std::unordered_map<std::uint64_t, std::uint64_t> m_parents;
};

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
  // The open edges' connected stretches, once every part has been counted; none where the
  // plan joins none or their vertices outgrew it.
  std::optional<std::uint64_t> boundaryLoops() const { return m_loops.loops(); }

 protected:
  EdgeTallies m_tallies;
  BoundaryLoops m_loops;
};

}  // namespace orbiform::wld
