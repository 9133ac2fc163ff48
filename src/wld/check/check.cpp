#include "wld/check/check.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "wld/check/edge_table.h"
#include "wld/record_loop.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::wld {
namespace {

// The budget's shares: vertex positions for the area and facing tests, the edge table, and
// what is left for the reader's line buffer and the rest.
constexpr std::size_t positionShare = 3;  // eighths
constexpr std::size_t edgeShare = 4;      // eighths

struct Point {
  double x, y, z;
};
Point operator-(const Point& a, const Point& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point cross(const Point& a, const Point& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Point& a, const Point& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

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
  Checker(RereadableSource& source, const CheckOptions& options)
      : m_source(source), m_options(options) {}

  CheckReport run() {
    for (std::uint64_t pass = 0;; ++pass) {
      if (pass > 0) {
        m_source.rewind();
      }
      readPass(pass);
      m_report.passes = pass + 1;
      if (m_window >= m_windowCount && m_partition >= m_partitions) {
        break;
      }
    }
    finish();
    return m_report;
  }

 private:
  void readPass(std::uint64_t pass) {
    WorldFileReader reader(m_source);
    const bool first = pass == 0;
    const bool doWindow = m_window < m_windowCount;
    m_windowStart = m_window * m_stride;
    if (!first) {
      reader.readVerticesOnly(m_windowStart, m_windowStart + m_windowSize);
    }
    m_doEdges = m_partition < m_partitions;
    m_overflowed = false;
    const auto tick = [&](std::uint64_t line) {
      if (m_options.progress) {
        m_options.progress(pass + 1, line, m_lines);
      }
    };
    forEachRecord(reader, tick, [&](const WorldFileRecord& record) {
      switch (record.kind) {
        case WorldFileRecord::Kind::vertexCount:
          if (first) {
            planWindows(record.count);
          }
          break;
        case WorldFileRecord::Kind::vertex:
          takeVertex(record, first);
          break;
        case WorldFileRecord::Kind::polygonCount:
          if (first) {
            m_report.polygons = record.count;
            m_lines = m_report.vertices + record.count + 2;
            finishBounds();
            planEdges(record.count);
            m_doEdges = true;
          }
          break;
        case WorldFileRecord::Kind::polygon:
          takePolygon(record, first, doWindow);
          break;
        case WorldFileRecord::Kind::end:
          if (first) {
            if (reader.lineFeedOnlyLines() > 0) {
              m_report.warnings.push_back(
                  std::to_string(reader.lineFeedOnlyLines()) +
                  " lines end with LF alone, not CR LF (the first is line " +
                  std::to_string(reader.firstLineFeedOnlyLine()) + ")");
            }
            // The last partition's table is sized by what the first pass saw.
          }
          endPass(doWindow);
          return;
      }
    });
  }

  void planWindows(std::uint64_t vertices) {
    m_report.vertices = vertices;
    m_lines = vertices * 2 + 2;
    const std::size_t budget = m_options.memoryBudget / 8 * positionShare;
    const std::uint64_t fits = std::max<std::uint64_t>(budget / sizeof(Point), 2);
    if (vertices <= fits) {
      m_windowSize = vertices;
      m_stride = std::max<std::uint64_t>(vertices, 1);
      m_windowCount = 1;
      m_single = true;
    } else {
      m_windowSize = fits;
      m_stride = fits / 2;
      m_windowCount = (vertices - 1) / m_stride + 1;
      m_single = false;
    }
    m_positions.assign(static_cast<std::size_t>(m_windowSize), Point{});
  }

  void takeVertex(const WorldFileRecord& record, bool first) {
    if (!record.vertexRead) {
      return;
    }
    const Point p{record.vertex.x, record.vertex.y, record.vertex.z};
    if (first) {
      if (record.index == 0) {
        m_min = m_max = p;
      }
      m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
      m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z)};
    }
    const std::uint64_t at = record.index - m_windowStart;
    if (record.index >= m_windowStart && at < m_windowSize) {
      m_positions[static_cast<std::size_t>(at)] = p;
    }
    // A later pass measures the radius of the vertices its window adds; the first pass does
    // its share once the centre is known.
    if (!first && at < m_stride) {
      measureRadius(p);
    }
  }

  void finishBounds() {
    m_centre = {(m_min.x + m_max.x) / 2, (m_min.y + m_max.y) / 2, (m_min.z + m_max.z) / 2};
    m_radiusMin = std::numeric_limits<double>::infinity();
    m_radiusMax = 0;
    const std::uint64_t share = std::min(m_stride, m_report.vertices);
    for (std::uint64_t i = 0; i < share; ++i) {
      measureRadius(m_positions[static_cast<std::size_t>(i)]);
    }
  }

  void measureRadius(const Point& p) {
    const Point d = p - m_centre;
    const double radius = std::sqrt(dot(d, d));
    m_radiusMin = std::min(m_radiusMin, radius);
    m_radiusMax = std::max(m_radiusMax, radius);
  }

  void planEdges(std::uint64_t polygons) {
    const std::size_t budget = m_options.memoryBudget / 8 * edgeShare;
    // Most polygons of a world file have four corners or three, and in a closed mesh every
    // edge is shared by two: about two edges a polygon. A part that overflows starts the
    // count again over more parts.
    const std::uint64_t expected = polygons * 2;
    if (m_report.vertices <= (std::uint64_t{1} << 32)) {
      m_narrow = std::make_unique<EdgeTable<NarrowEdgeKey>>(budget, expected);
      m_limit = m_narrow->limit();
    } else {
      m_wide = std::make_unique<EdgeTable<WideEdgeKey>>(budget, expected);
      m_limit = m_wide->limit();
    }
    // Some room for the parts' uneven shares of the hash.
    const std::uint64_t share = m_limit - m_limit / 8;
    m_partitions = std::max<std::uint64_t>((expected + share - 1) / share, 1);
    m_partition = 0;
  }

  void takePolygon(const WorldFileRecord& record, bool first, bool doWindow) {
    const auto corners = record.corners;
    const std::uint64_t vertices = m_report.vertices;
    bool named = true;
    for (const std::uint64_t corner : corners) {
      named = named && corner < vertices;
    }
    if (first) {
      const std::size_t size = corners.size();
      (size == 3   ? m_report.triangles
       : size == 4 ? m_report.quadrilaterals
                   : m_report.otherPolygons)++;
      if (size > 4) {
        ++m_manyCorners;
      }
      m_cornerTotal += size;
      if (!named) {
        m_report.indexErrors.add(record.line);
      } else if (hasRepeatedCorner(corners)) {
        m_report.repeatedCorners.add(record.line);
      }
      if (size < 3) {
        m_report.zeroArea.add(record.line);
      }
    }
    if (!named) {
      return;
    }
    if (doWindow && corners.size() >= 3) {
      measureGeometry(record, first);
    }
    if (m_doEdges) {
      if (m_narrow) {
        countEdges(*m_narrow, corners, record.index);
      } else {
        countEdges(*m_wide, corners, record.index);
      }
    }
  }

  void measureGeometry(const WorldFileRecord& record, bool first) {
    const auto corners = record.corners;
    const auto [low, high] = std::minmax_element(corners.begin(), corners.end());
    if (!m_single && *high - *low >= m_stride) {
      if (first) {
        ++m_wideUnchecked;
      }
      return;
    }
    if (*low / m_stride != m_window) {
      return;
    }
    auto at = [&](std::size_t i) {
      return m_positions[static_cast<std::size_t>(corners[i] - m_windowStart)] - m_centre;
    };
    const Point origin = at(0);
    Point normal{0, 0, 0};
    double volume = 0;
    double scale = 0;
    Point previous = at(1);
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
      const Point current = at(i + 1);
      const Point a = previous - origin;
      const Point b = current - origin;
      const Point n = cross(a, b);
      normal = {normal.x + n.x, normal.y + n.y, normal.z + n.z};
      volume += dot(origin, cross(previous, current));
      scale = std::max({scale, dot(a, a), dot(b, b)});
      previous = current;
    }
    m_volume += volume / 6;
    const double length = std::sqrt(dot(normal, normal));
    if (length <= 1e-12 * scale && !hasRepeatedCorner(corners) && corners.size() >= 3) {
      m_report.zeroArea.add(record.line);
    }
  }

  template <typename Key>
  void countEdges(EdgeTable<Key>& table, std::span<const std::uint64_t> corners,
                  std::uint64_t polygon) {
    if (m_overflowed) {
      return;
    }
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const std::uint64_t from = corners[i];
      const std::uint64_t to = corners[(i + 1) % corners.size()];
      if (from == to) {
        continue;
      }
      const Key key = Key::of(std::min(from, to), std::max(from, to));
      const std::uint64_t hash = key.hash();
      if (m_partitions > 1 && (hash >> 40) % m_partitions != m_partition) {
        continue;
      }
      if (!table.add(key, hash, from < to, polygon)) {
        m_overflowed = true;
        return;
      }
    }
  }

  template <typename Key>
  void drainEdges(EdgeTable<Key>& table) {
    const std::uint64_t firstPolygonLine = m_report.vertices + 3;
    table.drain([&](unsigned forward, unsigned reverse, std::uint64_t polygon) {
      ++m_edges;
      const unsigned uses = forward + reverse;
      const std::uint64_t line = firstPolygonLine + polygon;
      if (uses == 1) {
        m_openEdges.add(line);
      } else if (uses > 2) {
        m_overusedEdges.add(line);
      } else if (forward != 1) {
        m_windingConflicts.add(line);
      }
    });
  }

  void endPass(bool doWindow) {
    if (doWindow) {
      ++m_window;
    }
    if (!m_doEdges || m_partition >= m_partitions) {
      return;
    }
    if (m_overflowed) {
      // More edges than expected: start the count again over more, smaller parts.
      const std::uint64_t needed = (m_cornerTotal + m_cornerTotal / 3) / m_limit + 1;
      m_partitions = std::max(m_partitions * 2, needed);
      m_partition = 0;
      m_edges = 0;
      m_openEdges = m_overusedEdges = m_windingConflicts = {};
      if (m_narrow) {
        m_narrow->clear();
      } else {
        m_wide->clear();
      }
      return;
    }
    if (m_narrow) {
      drainEdges(*m_narrow);
    } else {
      drainEdges(*m_wide);
    }
    ++m_partition;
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
    r.edges = m_edges;
    r.openEdges = m_openEdges;
    r.overusedEdges = m_overusedEdges;
    r.windingConflicts = m_windingConflicts;
    r.signedVolume = m_volume;
    if (m_manyCorners > 0) {
      r.warnings.push_back(std::to_string(m_manyCorners) + " polygons have more than four corners");
    }
    if (m_wideUnchecked > 0) {
      r.warnings.push_back(std::to_string(m_wideUnchecked) +
                           " polygons join vertices too far apart in the file to be held at "
                           "once within the memory budget: their area and facing are not "
                           "checked");
    }
    const bool closed = r.indexErrors.count == 0 && r.openEdges.count == 0 &&
                        r.overusedEdges.count == 0 && r.windingConflicts.count == 0;
    if (r.polygons == 0) {
      r.facing = Facing::noPolygons;
    } else if (!closed || m_wideUnchecked > 0) {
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

  RereadableSource& m_source;
  const CheckOptions& m_options;
  CheckReport m_report;
  std::uint64_t m_lines = 0;

  // Positions: window w holds the vertices [w x stride, w x stride + windowSize).
  std::vector<Point> m_positions;
  std::uint64_t m_windowSize = 0;
  std::uint64_t m_stride = 1;
  std::uint64_t m_windowCount = 1;
  std::uint64_t m_window = 0;
  std::uint64_t m_windowStart = 0;
  bool m_single = true;
  Point m_min{0, 0, 0};
  Point m_max{0, 0, 0};
  Point m_centre{0, 0, 0};
  double m_radiusMin = 0;
  double m_radiusMax = 0;
  double m_volume = 0;
  std::uint64_t m_wideUnchecked = 0;
  std::uint64_t m_manyCorners = 0;
  std::uint64_t m_cornerTotal = 0;

  // Edges: partition p of the edges (by their hash) is counted in one pass.
  std::unique_ptr<EdgeTable<NarrowEdgeKey>> m_narrow;
  std::unique_ptr<EdgeTable<WideEdgeKey>> m_wide;
  std::size_t m_limit = 1;
  std::uint64_t m_partitions = 0;
  std::uint64_t m_partition = 0;
  bool m_doEdges = false;
  bool m_overflowed = false;
  std::uint64_t m_edges = 0;
  FaultTally m_openEdges;
  FaultTally m_overusedEdges;
  FaultTally m_windingConflicts;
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

bool CheckReport::sound() const {
  return indexErrors.count == 0 && repeatedCorners.count == 0 && zeroArea.count == 0 &&
         openEdges.count == 0 && overusedEdges.count == 0 && windingConflicts.count == 0 &&
         facing != Facing::inwards;
}

CheckReport checkWorldFile(RereadableSource& source, const CheckOptions& options) {
  return Checker(source, options).run();
}

}  // namespace orbiform::wld
