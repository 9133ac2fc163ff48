/*
 * Judges the mesh in a world file within a memory budget, reading the text once and going back
 * only to what it set aside on disk. Vertex records feed the bounds, the mean and a window of
 * positions; the polygon count record closes them, which fixes the centre and scale and creates
 * the edge count that each polygon then needs. A polygon is measured at once if the window can
 * reach its corners, else it is written to a spill stream and measured in a pass of its own. The
 * edge count's remaining parts follow, and the last step copies the tallies into the report and
 * derives the facing.
 */
#include "wld/check/check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/mean_centre.h"
#include "formats/record_loop.h"
#include "system/interrupts.h"
#include "system/private_temporary.h"
#include "system/spill_file.h"
#include "system/spill_streams.h"
#include "system/usable_cpus.h"
#include "wld/check/edge_count.h"
#include "wld/check/parsed_text.h"
#include "wld/check/polygon_measures.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::wld {
namespace {

// The budget's shares, in eighths: while the text is read, a window of vertex positions, the
// edges while they fit in memory, and the buffers of what is set aside; afterwards the edge
// table of each later pass. What is left is for the reader's line buffer and the rest.
constexpr std::size_t positionShare = 3;
constexpr std::size_t firstEdgeShare = 3;
constexpr std::size_t bufferShare = 1;
// The later passes can take more because the position window is released before them. With the
// default budget of 64 MiB an eighth is 8 MiB, so the edges get 24 MiB during the text and 40 MiB
// afterwards.
constexpr std::size_t laterEdgeShare = 5;

constexpr std::size_t farBlock = std::size_t{256} << 10;

// Adds without wrapping: a sum too large stays at the maximum. The counts come from the file's
// text, so they may be huge, and the test subtracts so that it cannot overflow itself.
std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// Up to 16 corners are compared pair by pair, at most 120 comparisons and no allocation. Longer
// polygons are sorted in a copy, since the caller still needs the corners in their own order.
bool hasRepeatedCorner(std::span<const std::uint64_t> corners) {
  if (corners.size() <= 16) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
      for (std::size_t j = i + 1; j < corners.size(); ++j) {
        if (corners[i] == corners[j]) {
          return true;
        }
      }
    }
    return false;
  }
  std::vector<std::uint64_t> sorted(corners.begin(), corners.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

class Checker {
 public:
  // The options are held by reference and must outlive the checker. The window is never below 4
  // points: a size of 0 would keep the loop in finishVertices from advancing, and placePolygon
  // works with halves and quarters of it.
  Checker(ByteSource& source, const CheckOptions& options)
      : m_source(source),
        m_options(options),
        m_folders(checkFolders(options)),
        m_windowSize(
            std::max<std::uint64_t>(options.memoryBudget / 8 * positionShare / sizeof(Point), 4)) {}

  CheckReport run() {
    readText();
    m_report.passes = 1;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // The far polygons read their corners from the position file, so nothing needs the window any
    // more.
    std::vector<Point>().swap(m_positions);
    if (m_far) {
      measureFarPolygons();
      // Dropped before the pass is counted, because passesKnown takes a live m_far for a pass
      // still to come.
      m_far.reset();
      ++m_report.passes;
    }
    if (m_edges) {
      while (m_edges->countNextPart([&](std::uint64_t done, std::uint64_t total) {
        tell(m_report.passes + 1, done, total);
      })) {
        ++m_report.passes;
      }
    }
    finish();
    return m_report;
  }

 private:
  // The total stays steady as passes complete. With far polygons and two edge parts left it is 0 +
  // 1 + 1 + 2 = 4 during the text, and 1 + 0 + 1 + 2 = 4 just after it. Until the edge count
  // exists, the estimate from the vertex count stands in.
  std::uint64_t passesKnown() const {
    if (!m_edges) {
      return m_estimatedPasses;
    }
    // Those done, the text's own while it is read, and those to come.
    return m_report.passes + (m_report.passes == 0 ? 1 : 0) + (m_far ? 1 : 0) +
           m_edges->passesLeft();
  }

  // Where a pass says how far it is, it also ends on an interrupt.
  void tell(std::uint64_t pass, std::uint64_t done, std::uint64_t total) {
    throwIfInterrupted();
    if (m_options.progress) {
      // The larger of the two is told, so that a pass never carries a number above the total.
      m_options.progress({pass, std::max(passesKnown(), pass), done, total, pass == 1});
    }
  }

  void readText() {
    ParsedText text(m_source, usableCpuCount() > 1);
    text.forEach([&](const WorldFileRecord& record) {
      if (record.line % formats::progressEvery == 0) {
        tell(1, record.line, m_lines);
      }
      switch (record.kind) {
        case WorldFileRecord::Kind::vertexCount:
          m_report.vertices = record.count;
          // edgePlan reads m_report.vertices, so the count has to be stored first.
          m_estimatedPasses = 1 + EdgeCount::passesFor(edgePlan());
          break;
        case WorldFileRecord::Kind::vertex:
          takeVertex(record);
          break;
        case WorldFileRecord::Kind::polygonCount:
          m_report.polygons = record.count;
          // One line for each vertex and polygon, plus the two count lines. Until this record
          // m_lines is 0, which tells the progress callback that the total is not yet known.
          m_lines = sum(sum(m_report.vertices, record.count), 2);
          finishVertices();
          break;
        case WorldFileRecord::Kind::polygon:
          takePolygon(record);
          break;
        case WorldFileRecord::Kind::end:
          if (text.lineFeedOnlyLines() > 0) {
            m_report.warnings.push_back(std::to_string(text.lineFeedOnlyLines()) +
                                        " lines end with LF alone, not CR LF (the first is line " +
                                        std::to_string(text.firstLineFeedOnlyLine()) + ")");
          }
          // Both take input up to the last polygon, so they are closed here, before run() starts
          // the passes that read them back.
          if (m_edges) {
            m_edges->finishText();
          }
          if (m_far) {
            m_far->finish();
          }
          return;
      }
    });
  }

  // Positions: held in memory while they fit; otherwise all of them go to a temporary file,
  // and a window of them is read back for the polygons.
  void takeVertex(const WorldFileRecord& record) {
    const Point p{record.vertex.x, record.vertex.y, record.vertex.z};
    // The first vertex sets both bounds; starting from the zeros of the fields would draw the
    // origin into the box.
    if (record.index == 0) {
      m_min = m_max = p;
      // The count is only what the text claims, so the reservation is capped at the window.
      m_positions.reserve(static_cast<std::size_t>(std::min(m_windowSize, m_report.vertices)));
    }
    m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
    m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z)};
    m_mean.add(p.x, p.y, p.z);
    // Spilling waits for a vertex that does not fit. With a window of 4, four vertices stay in
    // memory and no file is made; the fifth sends the first four to disk.
    if (m_positions.size() == m_windowSize) {
      spillPositions();
    }
    m_positions.push_back(p);
  }

  void spillPositions() {
    if (!m_positionFile) {
      m_positionFile.emplace(SpillFile::create(m_folders));
    }
    // Blocks are appended in vertex order as raw points, so vertex i lies at i * sizeof(Point),
    // the offset readPositions computes.
    m_positionFile->append(
        {reinterpret_cast<const char*>(m_positions.data()), m_positions.size() * sizeof(Point)});
    m_positions.clear();
  }

  void readPositions(std::uint64_t first, std::span<Point> into) const {
    m_positionFile->readAt(first * sizeof(Point),
                           {reinterpret_cast<char*>(into.data()), into.size_bytes()});
  }

  // The radii are measured from the mean, which is known only after the last vertex, so the
  // positions are gone through a second time here.
  void finishVertices() {
    const std::uint64_t vertices = m_report.vertices;
    const Vertex centre = m_mean.centre();
    m_centre = {centre.x, centre.y, centre.z};
    const double largest = std::max({std::abs(m_min.x), std::abs(m_min.y), std::abs(m_min.z),
                                     std::abs(m_max.x), std::abs(m_max.y), std::abs(m_max.z)});
    m_scale = UnitScale(largest);
    m_radiusMin = vertices > 0 ? std::numeric_limits<long double>::infinity() : 0;
    m_radiusMax = 0;
    const auto measure = [&](std::span<const Point> points) {
      for (const Point& p : points) {
        const long double radius = m_scale.distance(p, m_centre);
        m_radiusMin = std::min(m_radiusMin, radius);
        m_radiusMax = std::max(m_radiusMax, radius);
      }
    };
    if (m_positionFile) {
      // The last vertices are still only in memory; they must join the file before it is read
      // back. Ten vertices with a window of 4 then come back as 0 to 3, 4 to 7 and 8 to 9.
      spillPositions();
      m_spilled = true;
      m_positions.resize(static_cast<std::size_t>(m_windowSize));
      for (std::uint64_t first = 0; first < vertices; first += m_windowSize) {
        const std::span<Point> chunk(
            m_positions.data(), static_cast<std::size_t>(std::min(m_windowSize, vertices - first)));
        throwIfInterrupted();
        readPositions(first, chunk);
        measure(chunk);
      }
      // The buffer holds the file's last chunk, not its first. Emptied, it offers slideWindow
      // nothing to keep, so the window is read afresh from vertex 0.
      m_positions.clear();
      m_windowStart = 0;
      slideWindow(0);
    } else {
      measure(m_positions);
    }
    m_edges = EdgeCount::make(edgePlan());
  }

  // Serves both the early estimate of the passes and the real edge count, so that the two rest on
  // the same shares. The budget is divided before it is multiplied, which keeps the product within
  // range.
  EdgeCountPlan edgePlan() const {
    EdgeCountPlan plan;
    plan.vertices = m_report.vertices;
    plan.firstPassBytes = m_options.memoryBudget / 8 * firstEdgeShare;
    plan.laterPassBytes = m_options.memoryBudget / 8 * laterEdgeShare;
    plan.bufferBytes = m_options.memoryBudget / 8 * bufferShare;
    plan.spillFolders = m_folders;
    if (m_options.openAllowed) {
      // A vertex of the loops takes a map's node, some 64 bytes.
      plan.loopVertices = std::max<std::size_t>(m_options.memoryBudget / 8 / 64, 16);
    }
    return plan;
  }

  // Moves the window forward to start at `first`, keeping what it already holds of the new
  // range.
  void slideWindow(std::uint64_t first) {
    // `first` must not lie before m_windowStart, or the unsigned offset below would wrap. Example:
    // a window of 8 holding 0 to 7 and moved to 6 keeps two points, shifts them to the front and
    // reads 8 to 13 from disk. The ranges may overlap, hence memmove.
    const std::uint64_t vertices = m_report.vertices;
    const std::uint64_t size = std::min(m_windowSize, vertices - first);
    const std::uint64_t heldEnd = m_windowStart + m_positions.size();
    std::uint64_t keep = 0;
    if (first < heldEnd) {
      keep = heldEnd - first;
      std::memmove(m_positions.data(), m_positions.data() + (first - m_windowStart),
                   static_cast<std::size_t>(keep) * sizeof(Point));
    }
    m_positions.resize(static_cast<std::size_t>(size));
    readPositions(first + keep,
                  std::span<Point>(m_positions).subspan(static_cast<std::size_t>(keep)));
    m_windowStart = first;
  }

  // A polygon with a corner that names no vertex is tallied and goes no further, since its corners
  // could not be used as indices. One with fewer than three corners counts as having no area and
  // is not measured, but its corners still go to the edge count.
  void takePolygon(const WorldFileRecord& record) {
    const auto corners = record.corners;
    const std::size_t size = corners.size();
    (size == 3   ? m_report.triangles
     : size == 4 ? m_report.quadrilaterals
                 : m_report.otherPolygons)++;
    if (size > 4) {
      ++m_manyCorners;
    }
    bool named = true;
    for (const std::uint64_t corner : corners) {
      named = named && corner < m_report.vertices;
    }
    const bool repeated = named && hasRepeatedCorner(corners);
    if (!named) {
      m_report.indexErrors.add(record.line);
    } else if (repeated) {
      m_report.repeatedCorners.add(record.line);
    }
    if (size < 3) {
      m_report.zeroArea.add(record.line);
    }
    if (!named) {
      return;
    }
    if (size >= 3) {
      placePolygon(corners, record.index, repeated);
    }
    m_edges->addPolygon(corners, record.index);
  }

  // Measures a polygon now when its corners are in memory or the window can move forward to
  // them; otherwise sets it aside for a later pass.
  void placePolygon(std::span<const std::uint64_t> corners, std::uint64_t index, bool repeated) {
    if (m_spilled) {
      const auto [low, high] = std::minmax_element(corners.begin(), corners.end());
      const std::uint64_t heldEnd = m_windowStart + m_positions.size();
      // The window never moves back, so a polygon that begins before it is set aside. So is one
      // spanning half a window or more: below that, its corners still fit after the quarter kept
      // behind it.
      if (*low < m_windowStart || *high - *low >= m_windowSize / 2) {
        setAside(corners, index);
        return;
      }
      if (*high >= heldEnd) {
        // A quarter of a window behind the polygon stays, for neighbours that look back.
        std::uint64_t first = *low > m_windowSize / 4 ? *low - m_windowSize / 4 : 0;
        // Near the end of the vertices the start is pulled back so that the window stays full.
        // Example: with a window of 1000 of 5000 vertices holding 0 to 999, corners from 900 to
        // 1100 move the start to 650, and it could go no further than 4000.
        first = std::min(first, m_report.vertices - std::min(m_windowSize, m_report.vertices));
        slideWindow(std::max(first, m_windowStart));
      }
    }
    m_corners.clear();
    for (const std::uint64_t corner : corners) {
      m_corners.push_back(m_positions[static_cast<std::size_t>(corner - m_windowStart)]);
    }
    measure(index, repeated);
  }

  // Each record is the polygon's index, its corner count and then the corners, all 64-bit: 40
  // bytes for a triangle. measureFarPolygons reads the same layout. Only the measuring is put off;
  // the edges are counted during the text.
  void setAside(std::span<const std::uint64_t> corners, std::uint64_t index) {
    if (!m_far) {
      m_far.emplace(SpillFile::create(m_folders), 1, farBlock);
    }
    const std::uint64_t head[2] = {index, corners.size()};
    m_far->append(0, head, sizeof head);
    m_far->append(0, corners.data(), corners.size_bytes());
  }

  void measure(std::uint64_t index, bool repeated) {
    m_volume += coneVolume(m_corners, m_centre, m_scale);
    // A repeated corner is already a fault of its own, so such a polygon is not tallied again for
    // its area. Its volume is added all the same.
    if (!repeated && hasNoArea(m_corners)) {
      m_report.zeroArea.add(m_report.vertices + 3 + index);
    }
  }

  // The polygons whose corners lie far apart in the file: each corner read from the positions
  // on disk.
  void measureFarPolygons() {
    auto reader = m_far->read(0);
    const std::uint64_t total = m_far->bytes(0);
    std::uint64_t done = 0;
    tell(m_report.passes + 1, 0, total);
    std::vector<std::uint64_t> corners;
    for (;;) {
      // Each corner is a read of its own: the pass may be long between two progress steps.
      throwIfInterrupted();
      std::uint64_t head[2];
      // A short read of the head marks the end of the stream.
      if (reader.read({reinterpret_cast<char*>(head), sizeof head}) < sizeof head) {
        break;
      }
      corners.resize(static_cast<std::size_t>(head[1]));
      reader.read(
          {reinterpret_cast<char*>(corners.data()), corners.size() * sizeof(std::uint64_t)});
      m_corners.resize(corners.size());
      for (std::size_t i = 0; i < corners.size(); ++i) {
        readPositions(corners[i], {&m_corners[i], 1});
      }
      measure(head[0], hasRepeatedCorner(corners));
      const std::uint64_t before = done;
      done += sizeof head + corners.size() * sizeof(std::uint64_t);
      // Tells progress once for each MiB boundary crossed: a triangle's 40 bytes that take `done`
      // from 1048560 to 1048600 raise the quotient from 0 to 1.
      if (done / (std::uint64_t{1} << 20) != before / (std::uint64_t{1} << 20)) {
        tell(m_report.passes + 1, done, total);
      }
    }
  }

  void finish() {
    CheckReport& r = m_report;
    if (r.vertices > 0) {
      r.boundsMin = {m_min.x, m_min.y, m_min.z};
      r.boundsMax = {m_max.x, m_max.y, m_max.z};
      r.centre = {m_centre.x, m_centre.y, m_centre.z};
      r.radiusMin = m_radiusMin;
      r.radiusMax = m_radiusMax;
    }
    if (m_edges) {
      const EdgeTallies& t = m_edges->tallies();
      r.edges = t.edges;
      r.openEdges = t.openEdges;
      r.overusedEdges = t.overusedEdges;
      r.windingConflicts = t.windingConflicts;
      r.boundaryLoops = m_edges->boundaryLoops();
    }
    r.openAllowed = m_options.openAllowed;
    r.signedVolume = m_volume;
    if (m_manyCorners > 0) {
      r.warnings.push_back(std::to_string(m_manyCorners) + " polygons have more than four corners");
    }
    // The order matters: closed() reads the tallies copied above, and the volume's sign means
    // something only for a closed mesh with consistent winding. The last branch takes a volume of
    // 0 and also one that is not a number, as both comparisons fail for it.
    if (r.polygons == 0) {
      r.facing = Facing::noPolygons;
    } else if (!r.closed() || r.windingConflicts.count > 0) {
      r.facing = Facing::undetermined;
    } else if (m_volume < 0) {
      r.facing = Facing::outwards;
    } else if (m_volume > 0) {
      r.facing = Facing::inwards;
    } else {
      r.facing = Facing::undetermined;
      r.warnings.push_back("the closed mesh encloses no volume: which way it faces is unknown");
    }
  }

  ByteSource& m_source;
  const CheckOptions& m_options;
  std::vector<std::string> m_folders;
  CheckReport m_report;
  std::uint64_t m_lines = 0;
  std::uint64_t m_estimatedPasses = 1;  // from the vertex count, until the vertices are read

  // Positions: all of them, or window [m_windowStart, + size) of those in m_positionFile.
  std::uint64_t m_windowSize;
  std::vector<Point> m_positions;
  std::optional<SpillFile> m_positionFile;
  // Set once every position is on disk; m_positionFile alone may exist while the vertices are
  // still coming in.
  bool m_spilled = false;
  std::uint64_t m_windowStart = 0;
  std::vector<Point> m_corners;
  std::optional<SpillStreams> m_far;

  Point m_min{0, 0, 0};
  Point m_max{0, 0, 0};
  formats::MeanCentre m_mean;
  Point m_centre{0, 0, 0};
  UnitScale m_scale{0};
  long double m_radiusMin = 0;
  long double m_radiusMax = 0;
  double m_volume = 0;
  std::uint64_t m_manyCorners = 0;

  std::unique_ptr<EdgeCount> m_edges;
};

}  // namespace

void FaultTally::add(std::uint64_t line) {
  if (count++ == 0 || line < firstLine) {
    firstLine = line;
  }
}

void FaultTally::merge(const FaultTally& other) {
  if (other.count == 0) {
    return;
  }
  if (count == 0 || other.firstLine < firstLine) {
    firstLine = other.firstLine;
  }
  count += other.count;
}

// An undetermined facing is no fault in itself: a mesh with allowed open edges, or a closed one
// without volume, can still be sound.
bool CheckReport::sound() const {
  return indexErrors.count == 0 && repeatedCorners.count == 0 && zeroArea.count == 0 &&
         (openEdges.count == 0 || openAllowed) && overusedEdges.count == 0 &&
         windingConflicts.count == 0 && facing != Facing::inwards;
}

bool CheckReport::closed() const {
  // Index errors count because those polygons never reached the edge count, so its tallies do not
  // cover the whole mesh. openAllowed changes nothing here.
  return indexErrors.count == 0 && openEdges.count == 0 && overusedEdges.count == 0;
}

std::vector<std::string> checkFolders(const CheckOptions& options) {
  if (!options.spillFolders.empty()) {
    return options.spillFolders;
  }
  return {temporaryFolder()};
}

CheckReport checkWorldFile(ByteSource& source, const CheckOptions& options) {
  return Checker(source, options).run();
}

}  // namespace orbiform::wld
