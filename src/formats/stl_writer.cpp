// Binary STL: every polygon as a fan of triangles, counter-clockwise seen from outside, each
// with its facet normal; the triangle count after the header, written over at the end where
// the output allows it.
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "formats/convert_error.h"
#include "formats/format_writers.h"
#include "formats/output_buffer.h"
#include "mesh/polygon_geometry.h"

namespace orbiform::formats {
namespace {

// Names the maker, and must not begin with "solid", which would make readers take the file
// for text.
constexpr char stlHeader[80] = "binary STL written by orbiform";
constexpr std::uint64_t mostTriangles = 0xffffffffu;

// Keeps a count within the 32-bit field; begin calls it before narrowing the count, so the cast
// there cannot wrap.
void requireTriangleCount(std::uint64_t triangles) {
  if (triangles > mostTriangles) {
    throw ConvertError(std::to_string(triangles) +
                       " triangles are more than STL can count (2^32 - 1)");
  }
}

// One triangle's 50 bytes at `at`: its unit normal, its corners, no attribute bytes.
char* appendFacet(char* at, const std::array<float, 3>& a, const std::array<float, 3>& b,
                  const std::array<float, 3>& c) {
  std::array<float, 12> facet{};
  const std::array<float, 3> normal = unitTriangleNormal(widened(a), widened(b), widened(c));
  std::memcpy(&facet[0], normal.data(), 12);
  std::memcpy(&facet[3], a.data(), 12);
  std::memcpy(&facet[6], b.data(), 12);
  std::memcpy(&facet[9], c.data(), 12);
  std::memcpy(at, facet.data(), 48);
  at[48] = 0;
  at[49] = 0;
  return at + 50;
}

std::array<float, 3> turned(const VertexLookup& lookup, std::uint64_t corner, UpAxis up) {
  std::array<float, 3> point = lookup.position(corner);
  orient(point.data(), up);
  return point;
}

// The polygon's fan of triangles around its first corner, each handed to `facet` as its corners.
template <typename Facet>
void forEachFacet(const VertexLookup& lookup, UpAxis up, std::span<const std::uint64_t> corners,
                  Facet&& facet) {
  if (corners.size() < 3) {
    return;
  }
  const std::array<float, 3> a = turned(lookup, corners[0], up);
  std::array<float, 3> c = turned(lookup, corners[1], up);
  forEachFanTriangle(corners.size(), [&](std::size_t, std::size_t, std::size_t next) {
    const std::array<float, 3> b = c;
    c = turned(lookup, corners[next], up);
    facet(a, b, c);
  });
}

std::string headerOf(const MeshSummary& summary) {
  std::string header(stlHeader, sizeof stlHeader);
  const auto count = static_cast<std::uint32_t>(summary.triangles);
  char bytes[4];
  std::memcpy(bytes, &count, 4);
  header.append(bytes, 4);
  return header;
}

class StlWriter final : public MeshWriter {
 public:
  StlWriter(ByteSink& out, const WriterOptions& options) : m_buffer(out), m_options(options) {}

  WriterNeeds needs() const override { return stlNeeds(m_options); }

  void begin(const MeshSummary& summary, const VertexLookup& lookup) override {
    m_lookup = &lookup;
    m_countLater = !summary.whole;
    requireStlFits(summary, m_options);
    m_buffer.append(headerOf(summary));
  }

  // Writes nothing: a facet repeats its corners' coordinates, which polygon looks up by index.
  void vertex(const MeshVertex&) override {}

  // The polygon's fan of triangles around its first corner.
  void polygon(std::span<const std::uint64_t> corners) override {
    if (corners.size() < 3) {
      return;
    }
    forEachFacet(*m_lookup, m_options.up, corners,
                 [&](const auto& a, const auto& b, const auto& c) {
                   m_buffer.commit(appendFacet(m_buffer.reserve(50), a, b, c));
                 });
    m_triangles += corners.size() - 2;
    requireTriangleCount(m_triangles);
  }

  void finish(const MeshSummary& summary) override {
    if (m_countLater) {
      const auto count = static_cast<std::uint32_t>(summary.triangles);
      char bytes[4];
      std::memcpy(bytes, &count, 4);
      // The count sits right after the 80-byte header, where begin put a provisional one.
      m_buffer.rewrite(80, {bytes, 4});
    }
    m_buffer.flush();
  }

 private:
  OutputBuffer m_buffer;
  WriterOptions m_options;
  const VertexLookup* m_lookup = nullptr;
  bool m_countLater = false;
  std::uint64_t m_triangles = 0;
};

// The writer's triangles for a driver that makes them ahead: no vertex lines, a polygon's fan
// of facets for its line.
class StlLineMaker final : public MeshLines {
 public:
  // A polygon line's corners: four at most, so two facets.
  static constexpr std::size_t mostCorners = 4;

  StlLineMaker(const WriterOptions& options, const VertexLookup& lookup)
      : m_up(options.up), m_lookup(lookup) {}

  Shape shape() const override {
    return {.vertexExtra = 0,
            .longestPolygon = 50 * (mostCorners - 2),
            .cornerNumbers = 1,
            .texturesInVertexLines = false,
            .vertexLines = false};
  }
  std::string header(const MeshSummary& summary) const override { return headerOf(summary); }
  char* vertexLine(char* out, const MeshVertex&) override { return out; }
  char* texturePointLine(char* out, std::uint64_t) const override { return out; }
  char* polygonLine(char* out, std::span<const std::uint64_t> corners,
                    std::span<const std::uint64_t>) const override {
    assert(corners.size() <= mostCorners);
    forEachFacet(m_lookup, m_up, corners, [&](const auto& a, const auto& b, const auto& c) {
      out = appendFacet(out, a, b, c);
    });
    return out;
  }

 private:
  UpAxis m_up;
  const VertexLookup& m_lookup;
};

}  // namespace

std::unique_ptr<MeshWriter> makeStlWriter(ByteSink& out, const WriterOptions& options) {
  return std::make_unique<StlWriter>(out, options);
}

WriterNeeds stlNeeds(const WriterOptions&) {
  WriterNeeds needs;
  needs.takesVertices = false;
  needs.wholeSummary = WriterNeeds::WholeSummary::atFinish;
  needs.held = WriterNeeds::Held::positions;
  needs.floatsHeldBy = "what STL holds";
  needs.leavesOutShortPolygons = "STL";
  return needs;
}

void requireStlFits(const MeshSummary& summary, const WriterOptions&) {
  requireTriangleCount(summary.triangles);
}

bool stlLinesFor(const WriterOptions&) {
  return true;
}

std::unique_ptr<MeshLines> makeStlLines(const WriterOptions& options, const VertexLookup& lookup) {
  return std::make_unique<StlLineMaker>(options, lookup);
}

std::uint64_t leastStlSize(const MeshSummary& summary, const WriterOptions&) {
  return 84 + 50 * summary.triangles;
}

}  // namespace orbiform::formats
