#include "run/flat_faces.h"

#include <array>
#include <chrono>
#include <exception>
#include <new>
#include <span>
#include <vector>

#include "mesh/polygon_area.h"
#include "mesh/polygon_faces.h"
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
      : m_lookup(settings, Texturing::none),
        m_triangles(row.facesAsTriangles),
        m_floats(row.floatPositions),
        m_stop(stop) {}

  void writeCountLine(const WholeCount&) {}

  void writePolygonLine(PolygonKind, std::span<const Index> corners) {
    // An interrupt or a stop is seen within a moment, however long the pass.
    if ((++m_polygons & 0xFFFFU) == 0) {
      if (m_stop == nullptr) {
        throwIfInterrupted();
      } else if (m_stop->load(std::memory_order_relaxed)) {
        throw Stopped{};
      }
    }
    std::array<Vertex, 4> points{};
    const std::size_t size = corners.size();
    for (std::size_t i = 0; i < size; ++i) {
      points[i] = positionOf(static_cast<std::uint64_t>(corners[i]));
    }
    // Each face judged from the corner a check starts from, in the world file's order (the
    // measure is the same in any order but for rounding): a whole polygon as it stands; a
    // triangle of the fan around the first corner of the counter-clockwise polygon, (d, c, b)
    // of (a, b, c, d), turned back to (b, c, d).
    if (!m_triangles) {
      m_flat += hasNoArea(std::span<const Vertex>(points.data(), size)) ? 1U : 0U;
      return;
    }
    const Vertex& apex = points[size - 1];
    for (std::size_t i = 1; i + 1 < size; ++i) {
      const std::array<Vertex, 3> triangle{points[size - 2 - i], points[size - 1 - i], apex};
      m_flat += hasNoArea(triangle) ? 1U : 0U;
    }
  }

  std::uint64_t flat() const { return m_flat; }

 private:
  // A corner is shared by up to four polygons, from two bands: the positions of the last
  // vertices worked out are kept by number, as many as two rings of a few thousand meridians.
  static constexpr std::size_t keptPositions = std::size_t{1} << 14;
  struct Kept {
    std::uint64_t vertex = ~std::uint64_t{0};
    Vertex position{};
  };

  Vertex positionOf(std::uint64_t vertex) {
    Kept& kept = m_kept[static_cast<std::size_t>(vertex) & (keptPositions - 1)];
    if (kept.vertex != vertex) {
      kept.vertex = vertex;
      if (m_floats) {
        const std::array<float, 3> point = m_lookup.position(vertex);
        kept.position = {point[0], point[1], point[2]};
      } else {
        kept.position = m_lookup.valueOf(vertex);
      }
    }
    return kept.position;
  }

  SphereLookup m_lookup;
  bool m_triangles;
  bool m_floats;
  const std::atomic<bool>* m_stop;
  std::uint64_t m_polygons = 0;
  std::uint64_t m_flat = 0;
  std::vector<Kept> m_kept = std::vector<Kept>(keptPositions);
};

}  // namespace

std::uint64_t facesWithoutArea(const SphereSettings& settings, const formats::FormatRow& row,
                               const std::atomic<bool>* stop) {
  FlatFaceCount count(settings, row, stop);
  try {
    generatePolygons(settings, count);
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
