/*
 * Fills a caller's arrays with the mesh's vertices and polygon corners on several threads.
 * fillMeshArrays counts the mesh, checks the arrays against the counts and picks the corner type;
 * fillWith then cuts both passes into numbered stretches, which the threads draw from one shared
 * counter. Each thread has a StretchMaker of its own, whose lines end in an ArrayWriter that puts
 * every value at its row. Stretches cover separate rows, so the arrays need no lock, but a
 * stretch's starting numbers must be set before its lines are generated.
 */
#include "run/mesh_arrays.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <vector>

#include "formats/up_axis.h"
#include "mesh/line_ranges.h"
#include "run/sphere_mesh.h"
#include "system/worker_thread.h"

namespace orbiform {

// The normal and the texture point are found by the vertex's own index, so `lookup` must be made
// for the same mesh, texturing and closing normals as the pass that hands over the vertex.
VertexValues vertexValuesOf(const formats::MeshVertex& vertex, const formats::VertexLookup& lookup,
                            const formats::WriterOptions& options) {
  VertexValues out;
  out.position = {vertex.value.x, vertex.value.y, vertex.value.z};
  formats::orient(out.position.data(), options.up);
  if (options.normals) {
    const std::array<float, 3> normal = lookup.normal(vertex.index);
    out.normal = {normal[0], normal[1], normal[2]};
    formats::orient(out.normal.data(), options.up);
  }
  if (options.uv) {
    const std::array<float, 2> point = lookup.texture(vertex.index);
    out.uv = {point[0], point[1]};
  }
  return out;
}

formats::WriterNeeds valueNeeds(const formats::WriterOptions& options) {
  formats::WriterNeeds needs;
  needs.vertexParts = formats::WriterNeeds::VertexParts::values;
  if (options.normals) {
    needs.held = formats::WriterNeeds::Held::positionsAndNormals;
  }
  return needs;
}

namespace {

constexpr std::size_t workerStackSize = std::size_t{256} << 10;

// The rows the polygons before one fill in each array of corners.
struct Rows {
  // A polygon of three corners adds one triangle and one other; a quadrilateral adds two triangles
  // and one quadrilateral.
  std::uint64_t triangles = 0;
  std::uint64_t quadrilaterals = 0;
  std::uint64_t others = 0;

  friend bool operator==(const Rows&, const Rows&) = default;
};

// What every thread's stretches are made from.
struct Mesh {
  SphereSettings settings;
  formats::WriterOptions options;
  ArraysToFill arrays;
  Texturing texturing;
  ClosingNormals closing;
  formats::MeshSummary summary;
  // Lines of the vertex pass, which can be fewer than summary.vertices: a point on a texture seam
  // or a pole may become several vertices.
  std::uint64_t vertexLines;
  std::uint64_t polygonLines;
  std::uint64_t quadrilaterals;
  std::uint64_t southCap;  // the polygons before the bands

  // The bands' quadrilaterals are the only ones, one after the other after the south cap.
  Rows rowsBefore(std::uint64_t polygon) const {
    // The inner min keeps the unsigned subtraction from wrapping within the south cap, the outer
    // one stops the count at the end of the bands. With a south cap of 8 and 16 quadrilaterals,
    // polygon 5 gives {5, 0, 5}, polygon 10 gives {12, 2, 8} and polygon 30, in the north cap,
    // gives {46, 16, 14}.
    const std::uint64_t quadrilateralsBefore =
        std::min(polygon - std::min(polygon, southCap), quadrilaterals);
    return {polygon + quadrilateralsBefore, quadrilateralsBefore, polygon - quadrilateralsBefore};
  }
};

// The values of each vertex and the corners of each polygon, each at its row.
template <typename IndexType>
class ArrayWriter final : public formats::MeshWriter {
 public:
  ArrayWriter(const ArraysToFill& arrays, const formats::WriterOptions& options)
      : m_arrays(arrays), m_options(options) {}

  formats::WriterNeeds needs() const override { return valueNeeds(m_options); }
  void begin(const formats::MeshSummary&, const formats::VertexLookup& lookup) override {
    // Only the address is kept, so the look-up must outlive the calls to vertex().
    m_lookup = &lookup;
  }
  void vertex(const formats::MeshVertex& vertex) override {
    const std::uint64_t at = vertex.index;
    // Checked before any copy, so a miscounted mesh ends in an exception and not in a write past
    // the caller's rows.
    if (at >= m_arrays.vertices) {
      throw std::logic_error("the mesh has more vertices than it was counted to have");
    }
    const VertexValues values = vertexValuesOf(vertex, *m_lookup, m_options);
    if (m_arrays.positions != nullptr) {
      std::copy(values.position.begin(), values.position.end(), m_arrays.positions + 3 * at);
    }
    if (m_arrays.normals != nullptr) {
      std::copy(values.normal.begin(), values.normal.end(), m_arrays.normals + 3 * at);
    }
    if (m_arrays.uv != nullptr) {
      std::copy(values.uv.begin(), values.uv.end(), m_arrays.uv + 2 * at);
    }
  }
  void polygon(std::span<const std::uint64_t> corners) override {
    if (corners.size() == 4) {
      put(m_arrays.quadrilateralCorners, m_rows.quadrilaterals, m_arrays.quadrilaterals, corners);
    } else {
      put(m_arrays.otherCorners, m_rows.others, m_arrays.others, corners);
    }
    // The fan from the first corner: 7, 8, 12, 11 becomes 7, 8, 12 and 7, 12, 11, while a triangle
    // passes through once as it is.
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
      const std::uint64_t triangle[3] = {corners[0], corners[i], corners[i + 1]};
      put(m_arrays.triangleCorners, m_rows.triangles, m_arrays.triangles, triangle);
    }
  }
  void finish(const formats::MeshSummary&) override {}

  void startPolygonsAt(const Rows& rows) { m_rows = rows; }
  const Rows& rows() const { return m_rows; }

 private:
  // Writes one row, as wide as `corners`, and moves `row` on. The row is counted even where the
  // array is null, because StretchMaker::make compares all three counts whichever arrays were
  // asked for.
  static void put(void* array, std::uint64_t& row, std::uint64_t rows,
                  std::span<const std::uint64_t> corners) {
    if (array != nullptr) {
      if (row >= rows) {
        throw std::logic_error("the mesh has more polygons than it was counted to have");
      }
      IndexType* at = static_cast<IndexType*>(array) + corners.size() * row;
      // The narrowing loses nothing: fillMeshArrays refuses 32-bit corners for a mesh whose vertex
      // numbers do not fit.
      for (const std::uint64_t corner : corners) {
        *at++ = static_cast<IndexType>(corner);
      }
    }
    ++row;
  }

  ArraysToFill m_arrays;
  formats::WriterOptions m_options;
  const formats::VertexLookup* m_lookup = nullptr;
  Rows m_rows;
};

struct Stretch {
  bool vertices;  // of the vertex pass, else of the polygon pass
  std::uint64_t first;
  std::uint64_t end;
};

// One thread's maker of stretches, from its own look-ups and angles.
template <typename IndexType>
class StretchMaker {
 public:
  explicit StretchMaker(const Mesh& mesh)
      : m_mesh(mesh),
        m_writer(mesh.arrays, mesh.options),
        m_lookup(mesh.settings, mesh.texturing, mesh.closing),
        m_angles(mesh.settings),
        m_lines(m_writer, mesh.settings, mesh.texturing, mesh.closing) {
    // The writer now points at this object's m_lookup, so a maker has to stay where it was built.
    m_writer.begin(mesh.summary, m_lookup);
  }

  // `line`, where given, after each line.
  void make(const Stretch& stretch, const std::function<void()>* line) {
    Taker taker{m_lines, line};
    if (stretch.vertices) {
      m_lines.startVertexLinesAt(stretch.first);
      generateVertexLines(m_mesh.settings, m_angles, stretch.first, stretch.end, taker);
      // Counted in vertices, not lines, since a line may yield several. The last stretch must
      // reach the mesh's whole count, an inner one the number at which the next stretch starts.
      const std::uint64_t end = stretch.end == m_mesh.vertexLines
                                    ? m_mesh.summary.vertices
                                    : m_lines.fileVertexOf(stretch.end);
      if (m_lines.nextFileVertex() != end) {
        throw std::logic_error("a stretch of the mesh's vertices is not where it was counted");
      }
      return;
    }
    m_lines.startPolygonLinesAt(stretch.first);
    // Must come before the lines are generated: put() counts on from these rows, and a stretch
    // taken by this thread need not follow its previous one.
    m_writer.startPolygonsAt(m_mesh.rowsBefore(stretch.first));
    generatePolygonLines(m_mesh.settings, stretch.first, stretch.end, taker);
    // Ending exactly where the next stretch starts shows that neighbours leave no gap and do not
    // overlap.
    if (m_writer.rows() != m_mesh.rowsBefore(stretch.end)) {
      throw std::logic_error("a stretch of the mesh's polygons is not where it was counted");
    }
  }

 private:
  // Hands the generated lines to the writer. It returns true each time, so a stretch runs to its
  // end unless something throws.
  struct Taker {
    MeshWriterLines& lines;
    const std::function<void()>* line;

    bool takeVertexLine(const Vertex& vertex) {
      lines.writeVertexLine(vertex);
      if (line != nullptr) {
        (*line)();
      }
      return true;
    }
    bool takePolygonLine(PolygonKind kind, std::span<const Index> corners) {
      lines.writePolygonLine(kind, corners);
      if (line != nullptr) {
        (*line)();
      }
      return true;
    }
  };

  const Mesh& m_mesh;
  ArrayWriter<IndexType> m_writer;
  SphereLookup m_lookup;
  MeridianAngles m_angles;
  MeshWriterLines m_lines;
};

// What the threads share: the next stretch to take, and how they end.
struct Sharing {
  // Runs past the number of stretches, as each thread that finds none left has still added one.
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::condition_variable ended;
  unsigned running = 0;  // other threads than the calling one
  // The first exception of a helper thread, guarded by the mutex as `running` is; one on the
  // calling thread simply propagates.
  std::exception_ptr failure;
};

// The other threads: told to stop and waited for when it goes, however the filling ends.
class Helpers {
 public:
  explicit Helpers(Sharing& sharing) : m_sharing(sharing) {}
  ~Helpers() {
    // Set before the threads are waited for, else they would go on to make all the stretches that
    // are left.
    m_sharing.stopping = true;
    m_threads.clear();
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

  void add(std::unique_ptr<WorkerThread> thread) { m_threads.push_back(std::move(thread)); }

 private:
  Sharing& m_sharing;
  std::vector<std::unique_ptr<WorkerThread>> m_threads;
};

// Rounded up, so a remainder gets a short stretch of its own: 250 lines by 100 are 3 stretches. No
// lines give none.
std::uint64_t stretchesOf(std::uint64_t lines, std::uint64_t perStretch) {
  return lines / perStretch + (lines % perStretch != 0 ? 1 : 0);
}

template <typename IndexType>
void fillWith(const Mesh& mesh, const FillPlan& plan, const FillTurns& turns) {
  // A plan of 0 lines counts as 1, which keeps the divisions below from dividing by zero.
  const std::uint64_t vertexLines = std::max<std::uint64_t>(plan.vertexLines, 1);
  const std::uint64_t polygonLines = std::max<std::uint64_t>(plan.polygonLines, 1);
  const std::uint64_t vertexStretches = stretchesOf(mesh.vertexLines, vertexLines);
  const std::uint64_t stretches = vertexStretches + stretchesOf(mesh.polygonLines, polygonLines);
  const auto stretchOf = [&](std::uint64_t stretch) {
    if (stretch < vertexStretches) {
      const std::uint64_t first = stretch * vertexLines;
      return Stretch{true, first, std::min(first + vertexLines, mesh.vertexLines)};
    }
    const std::uint64_t first = (stretch - vertexStretches) * polygonLines;
    return Stretch{false, first, std::min(first + polygonLines, mesh.polygonLines)};
  };
  Sharing sharing;
  const auto work = [&](const std::function<void()>* line) {
    StretchMaker<IndexType> maker(mesh);
    // Looked at between stretches only, so a stretch once begun is completed. Relaxed order is
    // enough here: the counter just has to give each number once, and the finished rows become
    // visible to the calling thread through the mutex that guards `running`.
    while (!sharing.stopping.load(std::memory_order_relaxed)) {
      const std::uint64_t stretch = sharing.next.fetch_add(1, std::memory_order_relaxed);
      if (stretch >= stretches) {
        return;
      }
      maker.make(stretchOf(stretch), line);
    }
  };

  // Declared after `sharing` and `work`, which the threads use by reference, so that it is
  // destroyed first and waits for them while both still exist.
  Helpers helpers(sharing);
  // The calling thread is one of these, hence the loop from 1; more threads than stretches would
  // find nothing to do.
  const std::uint64_t threads = std::min<std::uint64_t>(std::max(plan.threads, 1u), stretches);
  for (std::uint64_t started = 1; started < threads; ++started) {
    {
      const std::lock_guard held(sharing.mutex);
      // Counted before the start, so the thread cannot take itself off first and the wait below
      // cannot miss it.
      ++sharing.running;
    }
    std::unique_ptr<WorkerThread> thread = WorkerThread::start(
        [&] {
          try {
            work(nullptr);
          } catch (...) {
            const std::lock_guard held(sharing.mutex);
            if (!sharing.failure) {
              sharing.failure = std::current_exception();
            }
            sharing.stopping = true;
          }
          // Reached after success and failure alike. The handler's own lock has gone out of scope
          // by now; a std::mutex must not be locked twice by one thread.
          const std::lock_guard held(sharing.mutex);
          --sharing.running;
          sharing.ended.notify_all();
        },
        workerStackSize);
    if (thread == nullptr) {
      // Fewer threads then: the others take its share.
      const std::lock_guard held(sharing.mutex);
      --sharing.running;
      break;
    }
    helpers.add(std::move(thread));
  }

  // An empty function is passed as null, since calling it would throw. On return no stretch is
  // left to take, or a helper has failed, but others may still be on their last.
  work(turns.line ? &turns.line : nullptr);
  std::unique_lock lock(sharing.mutex);
  while (sharing.running > 0) {
    sharing.ended.wait_for(lock, std::chrono::milliseconds(1));
    if (sharing.running > 0 && turns.waiting) {
      // Released during the caller's turn so that ending threads can count themselves off, and so
      // that an exception from it leaves the mutex free for them while Helpers waits.
      lock.unlock();
      turns.waiting();
      lock.lock();
    }
  }
  // Raised only once no helper is running, so none still writes to the caller's arrays when the
  // exception gets out.
  if (sharing.failure) {
    std::rethrow_exception(sharing.failure);
  }
}

// For arrays that do not fit the mesh, the caller's error; counts that disagree during the filling
// raise std::logic_error instead.
void expect(bool holds, const char* what) {
  if (!holds) {
    throw std::invalid_argument(what);
  }
}

}  // namespace

void fillMeshArrays(const SphereSettings& settings, const formats::WriterOptions& options,
                    const ArraysToFill& arrays, const FillPlan& plan, const FillTurns& turns) {
  const formats::WriterNeeds needs = valueNeeds(options);
  // The summary and the last two counts start empty because they are worked out below from the
  // texturing and closing normals set here.
  Mesh mesh{settings,
            options,
            arrays,
            texturingOf(options, needs),
            closingNormalsOf(settings, options, needs),
            {},
            vertexLineCount(settings),
            polygonLineCount(settings),
            0,
            0};
  mesh.options.image = nullptr;
  if (arrays.positions == nullptr && arrays.normals == nullptr && arrays.uv == nullptr) {
    // Without vertex arrays the caller's count may be 0, yet the vertex pass still runs; this
    // limit lets ArrayWriter::vertex's row check pass.
    mesh.arrays.vertices = std::numeric_limits<std::uint64_t>::max();
  }
  mesh.summary = sphereSummary(settings, false, mesh.texturing, {}, mesh.closing);
  // Each quadrilateral makes one triangle more than it makes polygons: 16 triangles and 16
  // quadrilaterals are 32 polygons and 48 triangles, and 48 - 32 = 16.
  mesh.quadrilaterals = mesh.summary.triangles - mesh.summary.polygons;
  const ShapeLayout layout(settings);
  // The south cap has one triangle for each meridian, and none where the shape does not reach the
  // pole.
  mesh.southCap = layout.southPole() ? static_cast<std::uint64_t>(layout.meridians()) : 0;

  const formats::MeshSummary& summary = mesh.summary;
  const bool vertexArrays =
      arrays.positions != nullptr || arrays.normals != nullptr || arrays.uv != nullptr;
  expect(!vertexArrays || arrays.vertices == summary.vertices,
         "the vertex arrays do not have a row for each of the mesh's vertices");
  expect(arrays.normals == nullptr || options.normals, "an array of normals the mesh has none of");
  expect(arrays.uv == nullptr || options.uv, "an array of texture points the mesh has none of");
  expect(arrays.triangleCorners == nullptr || arrays.triangles == summary.triangles,
         "the triangles' array does not have a row for each of the mesh's triangles");
  expect(arrays.quadrilateralCorners == nullptr || arrays.quadrilaterals == mesh.quadrilaterals,
         "the quadrilaterals' array does not have a row for each of the mesh's quadrilaterals");
  expect(arrays.otherCorners == nullptr || arrays.others == summary.polygons - mesh.quadrilaterals,
         "the other polygons' array does not have a row for each of the mesh's other polygons");
  // Corners count from 0, so 2^31 vertices still fit: the highest number is 2^31 - 1, the largest
  // std::int32_t.
  expect(arrays.wideIndices ||
             summary.vertices <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + 1,
         "the mesh has more vertices than 32-bit corners can number");
  // The corner arrays come as void*, and this choice alone decides the type put() writes through,
  // so wideIndices must match what the caller allocated.
  if (arrays.wideIndices) {
    fillWith<std::int64_t>(mesh, plan, turns);
  } else {
    fillWith<std::int32_t>(mesh, plan, turns);
  }
}

}  // namespace orbiform
