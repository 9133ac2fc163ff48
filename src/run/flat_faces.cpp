#include "run/flat_faces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "mesh/polygon_area.h"
#include "mesh/polygon_geometry.h"
#include "mesh/shape_layout.h"
#include "mesh/vertex_rings.h"
#include "run/sphere_mesh.h"
#include "system/interrupts.h"

namespace orbiform {

namespace {

// Takes the polygons as a writer would, and judges each face the file holds of them.
class FlatFaceCount {
 public:
  // Thrown to break the count off.
  struct Stopped {};

  FlatFaceCount(const SphereSettings& settings, const formats::FormatRow& row,
                const std::atomic<bool>* stop)
      : m_layout(settings),
        m_geometry(settings),
        m_surface(m_layout.surfaceVertices()),
        m_lookup(settings, Texturing::none),
        m_triangles(row.facesAsTriangles),
        m_floats(row.floatPositions),
        m_stop(stop),
        m_bandCounts(
            static_cast<std::size_t>(std::min<Index>((m_layout.lines() + 1) / 2, keptBandCounts)),
            noBandCount) {}

  void writeCountLine(const WholeCount&) {}

  // Every polygon of the file, in generatePolygons' order and corners: a band whose two rings
  // are kept whole and small is judged from them by index alone, any other polygon one by
  // one.
  void countAll(const SphereSettings& settings) {
    if (m_layout.polygonCount(settings).isZero()) {
      return;
    }
    std::array<Index, 4> corners{};
    const auto countSection = [&](LayoutSection section, Index ring, Index count) {
      for (Index step = 0; step < count; ++step) {
        const std::size_t size = m_layout.corners(section, ring, step, corners);
        writePolygonLine(ShapeLayout::kindOf(size, corners[0]),
                         std::span<const Index>(corners.data(), size));
      }
    };
    for (Index ring = 0; ring < m_layout.lines(); ++ring) {
      const LayoutSection section = m_layout.bandSection(ring);
      if (section == LayoutSection::band) {
        // A mirror's quad is turned over, so its fan splits it along the other diagonal: a
        // row of triangles has each band counted afresh.
        if (!m_triangles && countMirroredBand(ring)) {
          continue;
        }
        const std::uint64_t before = m_flat;
        if (countSmallBand(ring)) {
          if (!m_triangles && ring < static_cast<Index>(m_bandCounts.size())) {
            m_bandCounts[static_cast<std::size_t>(ring)] = m_flat - before;
          }
          continue;
        }
      }
      countSection(section, ring, m_layout.bandPolygons(ring));
    }
    for (const LayoutSection section : closingSections) {
      if (m_layout.closing() && m_layout.closes(section)) {
        const ShapeLayout::PolygonPlace place{
            section, section == LayoutSection::northDisc ? m_layout.lines() : 0, 0};
        countSection(section, place.ring, m_layout.sectionPolygons(place));
      }
    }
  }

  void writePolygonLine(PolygonKind, std::span<const Index> corners) {
    // An interrupt or a stop is seen within a moment, however long the pass.
    if ((++m_polygons & 0xFFFFU) == 0) {
      if (m_stop == nullptr) {
        throwIfInterrupted();
      } else if (m_stop->load(std::memory_order_relaxed)) {
        throw Stopped{};
      }
    }
    const std::size_t size = corners.size();
    // Copied: a later corner may take an earlier one's place among those kept.
    std::array<WholeCorner, 4> whole;
    Form form = Form::small;
    for (std::size_t i = 0; i < size; ++i) {
      const Kept& kept = keptOf(static_cast<std::uint64_t>(corners[i]));
      whole[i] = kept.corner;
      form = std::min(form, kept.form);
    }
    if (form == Form::small) {
      judge(whole, size,
            [](std::span<const WholeCorner> face) { return hasNoSmallWholeArea(face); });
      return;
    }
    const bool allWhole = form == Form::whole;
    // Each face judged from the corner a check starts from, in the world file's order (the
    // measure is the same in any order but for rounding): a whole polygon as it stands; a
    // triangle of the fan around the first corner of the counter-clockwise polygon, (d, c, b)
    // of (a, b, c, d), turned back to (b, c, d).
    if (allWhole) {
      judge(whole, size, [](std::span<const WholeCorner> face) { return hasNoWholeArea(face); });
      return;
    }
    // Looked up again: the values are the same, kept or worked out anew.
    std::array<Vertex, 4> points;
    for (std::size_t i = 0; i < size; ++i) {
      points[i] = keptOf(static_cast<std::uint64_t>(corners[i])).position;
    }
    judge(points, size, [](std::span<const Vertex> face) { return hasNoArea(face); });
  }

  std::uint64_t flat() const { return m_flat; }

 private:
  // A band's polygons are its first one's corners counted up, but for the last, which may
  // wrap: where the corners counted up stay within the kept rings and every point of both is
  // whole and small, each quad (or each triangle of its fan) is judged in small integers.
  // False, having judged nothing, where it cannot be.
  bool countSmallBand(Index ring) {
    const Index n = m_layout.meridians();
    if (n < 2 || m_layout.triangles()) {
      return false;
    }
    std::array<Index, 4> first{};
    m_layout.corners(LayoutSection::band, ring, 0, first);
    std::array<const Kept*, 4> starts{};
    for (std::size_t i = 0; i < first.size(); ++i) {
      keptOf(static_cast<std::uint64_t>(first[i]));
    }
    // Found after all four are kept: keeping one may have put another's ring aside.
    for (std::size_t i = 0; i < first.size(); ++i) {
      const KeptRing* holding = nullptr;
      const auto vertex = static_cast<std::uint64_t>(first[i]);
      for (const KeptRing& kept : m_rings) {
        if (vertex - kept.start < kept.points && kept.allSmall &&
            vertex - kept.start + static_cast<std::uint64_t>(n - 2) < kept.points) {
          holding = &kept;
        }
      }
      if (holding == nullptr) {
        return false;
      }
      starts[i] = &holding->corners[static_cast<std::size_t>(vertex - holding->start)];
    }
    if (m_stop == nullptr) {
      throwIfInterrupted();
    } else if (m_stop->load(std::memory_order_relaxed)) {
      throw Stopped{};
    }
    const auto steps = static_cast<std::size_t>(n - 1);
    for (std::size_t step = 0; step < steps; ++step) {
      const WholeCorner& a = starts[0][step].corner;
      const WholeCorner& b = starts[1][step].corner;
      const WholeCorner& c = starts[2][step].corner;
      const WholeCorner& d = starts[3][step].corner;
      const std::array<WholeCorner, 4> quad{a, b, c, d};
      judge(quad, 4, [](std::span<const WholeCorner> face) { return hasNoSmallWholeArea(face); });
    }
    std::array<Index, 4> last{};
    m_layout.corners(LayoutSection::band, ring, n - 1, last);
    writePolygonLine(PolygonKind::band, last);
    return true;
  }

  // A band above the equator whose rings are those of its mirror band below it, counted by
  // countSmallBand: the same radii to the bit, so the same x and y at every meridian, and
  // heights reflected about one level, so that each face is its mirror's turned over, without
  // area exactly where that one has none. The mirror's count is taken, its rings left unmade;
  // false, having counted nothing, where the band is not such a one (the equator's, a zone or
  // a centre that breaks the symmetry).
  bool countMirroredBand(Index ring) {
    const Index mirror = m_layout.lines() - 1 - ring;
    if (mirror >= ring || mirror >= static_cast<Index>(m_bandCounts.size()) ||
        m_bandCounts[static_cast<std::size_t>(mirror)] == noBandCount ||
        m_layout.bandPolygons(ring) != m_layout.bandPolygons(mirror) || m_layout.poleRing(ring) ||
        m_layout.poleRing(ring + 1)) {
      return false;
    }
    const auto radiusBits = [&](Index of) {
      return std::bit_cast<std::uint64_t>(m_geometry.ring(static_cast<double>(of)).radius);
    };
    if (radiusBits(ring) != radiusBits(mirror + 1) || radiusBits(ring + 1) != radiusBits(mirror)) {
      return false;
    }
    const auto height = [&](Index of) {
      return coordinateOf(stored(m_lookup.ringValueOf(static_cast<double>(of), 0)).z);
    };
    const Coordinate low = height(ring);
    const Coordinate high = height(ring + 1);
    if (low.form != Form::small || high.form != Form::small ||
        std::int64_t{low.whole} + height(mirror + 1).whole !=
            std::int64_t{high.whole} + height(mirror).whole) {
      return false;
    }
    if (m_stop == nullptr) {
      throwIfInterrupted();
    } else if (m_stop->load(std::memory_order_relaxed)) {
      throw Stopped{};
    }
    m_flat += m_bandCounts[static_cast<std::size_t>(mirror)];
    return true;
  }

  // The counts of bands below the equator that countSmallBand counted, for their mirrors: at
  // most as many as this (half a MiB), the rest counted afresh.
  static constexpr Index keptBandCounts = Index{1} << 16;
  static constexpr std::uint64_t noBandCount = ~std::uint64_t{0};

  // A corner is shared by up to four polygons, from two bands: the positions of the last
  // vertices worked out are kept by number, as many as two rings of a few thousand meridians.
  static constexpr std::size_t keptPositions = std::size_t{1} << 14;
  // With its whole form where it has one (wholeCornerOf), which the most faces are judged by;
  // of a polygon, the least form of its corners says how.
  enum class Form : std::uint8_t { none, whole, small };
  struct Kept {
    std::uint64_t vertex = ~std::uint64_t{0};
    Vertex position{};
    WholeCorner corner{};
    Form form = Form::none;
  };

  template <typename Corner, typename Test>
  void judge(const std::array<Corner, 4>& points, std::size_t size, Test&& test) {
    if (!m_triangles) {
      m_flat += test(std::span<const Corner>(points.data(), size)) ? 1U : 0U;
      return;
    }
    const Corner& apex = points[size - 1];
    for (std::size_t i = 1; i + 1 < size; ++i) {
      const std::array<Corner, 3> triangle{points[size - 2 - i], points[size - 1 - i], apex};
      m_flat += test(triangle) ? 1U : 0U;
    }
  }

  // A ring's positions worked out at once, as the pass makes them (no place found from a
  // number), where it has no more points than the bound; the two rings of a band are held.
  static constexpr std::uint64_t keptRingPoints = 8192;
  struct KeptRing {
    std::uint64_t start = 0;
    std::uint64_t points = 0;  // none yet
    bool allSmall = false;     // every point whole and small
    std::vector<Kept> corners;
  };

  const Kept& keptOf(std::uint64_t vertex) {
    for (const KeptRing& ring : m_rings) {
      if (vertex - ring.start < ring.points) {
        return ring.corners[static_cast<std::size_t>(vertex - ring.start)];
      }
    }
    return keptAnew(vertex);
  }

  // Out of line: the rare way, kept off the common one's path.
  [[gnu::noinline]] const Kept& keptAnew(std::uint64_t vertex) {
    if (vertex < m_surface) {
      const ShapeLayout::Place place = m_layout.placeOf(vertex);
      const Index points = m_layout.poleRing(place.ring) ? Index{1} : m_layout.ringPoints();
      if (points <= keptRingPoints) {
        KeptRing& ring = m_rings[m_nextRing];
        m_nextRing = 1 - m_nextRing;
        ring.start = static_cast<std::uint64_t>(m_layout.ringStart(place.ring));
        ring.points = static_cast<std::uint64_t>(points);
        ring.corners.resize(static_cast<std::size_t>(points));
        m_ringValues.resize(static_cast<std::size_t>(points));
        m_lookup.ringValuesOf(static_cast<double>(place.ring), m_ringValues);
        // The ring's z is the same at every point: its form is worked out once.
        const Coordinate z = coordinateOf(stored(m_ringValues[0]).z);
        // A whole value below 2^24 is its own float: where all three are, the row stores the
        // point as it is made.
        const bool wholeZ = coordinateOf(m_ringValues[0].z).form != Form::none;
        Form least = z.form;
        for (std::uint64_t meridian = 0; meridian < ring.points; ++meridian) {
          Kept& kept = ring.corners[static_cast<std::size_t>(meridian)];
          kept.vertex = ring.start + meridian;
          const Vertex& value = m_ringValues[static_cast<std::size_t>(meridian)];
          Coordinate x = coordinateOf(value.x);
          Coordinate y = coordinateOf(value.y);
          if (!m_floats || (wholeZ && x.form != Form::none && y.form != Form::none)) {
            kept.position = value;
          } else {
            kept.position = stored(value);
            x = coordinateOf(kept.position.x);
            y = coordinateOf(kept.position.y);
          }
          kept.form = std::min({x.form, y.form, z.form});
          kept.corner =
              kept.form == Form::none ? WholeCorner{} : WholeCorner{x.whole, y.whole, z.whole};
          least = std::min(least, kept.form);
        }
        ring.allSmall = least == Form::small;
        return ring.corners[static_cast<std::size_t>(vertex - ring.start)];
      }
    }
    Kept& kept = m_kept[static_cast<std::size_t>(vertex) & (keptPositions - 1)];
    if (kept.vertex != vertex) {
      kept.vertex = vertex;
      keep(kept, m_lookup.valueOf(vertex));
    }
    return kept;
  }

  // The position as the row stores it.
  Vertex stored(const Vertex& value) const { return m_floats ? widened(floatsOf(value)) : value; }

  // One coordinate's form, as wholeCornerOf and smallWholeCorner judge it.
  struct Coordinate {
    std::int32_t whole;
    Form form;
  };
  static Coordinate coordinateOf(double value) {
    const double size = std::abs(value);
    if (!(size < wholeCornerBound)) {
      return {0, Form::none};
    }
    const auto whole = static_cast<std::int32_t>(value);
    if (static_cast<double>(whole) != value) {
      return {0, Form::none};
    }
    return {whole, size < smallCornerBound ? Form::small : Form::whole};
  }

  void keep(Kept& kept, const Vertex& value) const {
    kept.position = stored(value);
    const std::optional<WholeCorner> corner = wholeCornerOf(kept.position);
    kept.corner = corner.value_or(WholeCorner{});
    kept.form = !corner ? Form::none : smallWholeCorner(kept.corner) ? Form::small : Form::whole;
  }

  ShapeLayout m_layout;
  ShapeGeometry m_geometry;
  Index m_surface;
  SphereLookup m_lookup;
  bool m_triangles;
  bool m_floats;
  const std::atomic<bool>* m_stop;
  std::uint64_t m_polygons = 0;
  std::uint64_t m_flat = 0;
  std::vector<Kept> m_kept = std::vector<Kept>(keptPositions);
  std::array<KeptRing, 2> m_rings{};
  std::vector<Vertex> m_ringValues;  // a ring's values before they are kept
  std::size_t m_nextRing = 0;
  std::vector<std::uint64_t> m_bandCounts;  // by band below the equator, noBandCount: none
};

}  // namespace

std::uint64_t facesWithoutArea(const SphereSettings& settings, const formats::FormatRow& row,
                               const std::atomic<bool>* stop) {
  FlatFaceCount count(settings, row, stop);
  try {
    count.countAll(settings);
  } catch (const FlatFaceCount::Stopped&) {
    return 0;
  }
  return count.flat();
}

FacesWithoutAreaCount::FacesWithoutAreaCount(const SphereSettings& settings,
                                             const formats::FormatRow& row, bool besideThePasses)
    : m_settings(settings), m_row(row) {
  if (!besideThePasses) {
    return;
  }
  constexpr std::size_t stackSize = std::size_t{256} << 10;
  m_thread = WorkerThread::start(
      [this] {
        // A count that cannot be made (no memory for it) warns of nothing.
        std::uint64_t flat = 0;
        try {
          flat = facesWithoutArea(m_settings, m_row, &m_stop);
        } catch (const std::exception&) {
        }
        const std::lock_guard lock(m_mutex);
        m_result = flat;
        m_done.notify_all();
      },
      stackSize);
}

FacesWithoutAreaCount::~FacesWithoutAreaCount() {
  m_stop = true;
  m_thread.reset();
}

std::uint64_t FacesWithoutAreaCount::result() {
  if (!m_thread) {
    // The file is saved: a count that cannot be made (no memory for it) warns of nothing.
    try {
      return facesWithoutArea(m_settings, m_row);
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  std::unique_lock lock(m_mutex);
  // The thread takes no signals: the run's thread answers them while it waits.
  while (!m_done.wait_for(lock, std::chrono::milliseconds(20),
                          [this] { return m_result.has_value(); })) {
    lock.unlock();
    throwIfInterrupted();
    lock.lock();
  }
  return *m_result;
}

}  // namespace orbiform
