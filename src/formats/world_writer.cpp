#include <array>
#include <vector>

#include "formats/format_writers.h"
#include "maths/whole_count.h"
#include "mesh/polygon_geometry.h"
#include "worldfile/world_file_writer.h"

namespace orbiform::formats {
namespace {

// Hands every byte on to a sink that someone else commits.
class BorrowedSink final : public ByteSink {
 public:
  // Holds a reference, so the sink must outlive this object.
  explicit BorrowedSink(ByteSink& sink) : m_sink(sink) {}
  void expectAtLeast(std::uint64_t bytes) override { m_sink.expectAtLeast(bytes); }
  void write(std::span<const char> bytes) override { m_sink.write(bytes); }
  bool canRewrite() const override { return m_sink.canRewrite(); }
  void rewrite(std::uint64_t offset, std::span<const char> bytes) override {
    m_sink.rewrite(offset, bytes);
  }
  // Does nothing, so that a commit made through m_writer cannot complete the output before the
  // sink's owner does.
  void commit() override {}
  bool writesInPlace() const override { return m_sink.writesInPlace(); }

 private:
  ByteSink& m_sink;
};

class WorldWriter final : public MeshWriter {
 public:
  explicit WorldWriter(ByteSink& out) : m_writer(std::make_unique<BorrowedSink>(out)) {}

  WriterNeeds needs() const override { return worldNeeds({}); }
  void begin(const MeshSummary& summary, const VertexLookup&) override {
    m_polygons = summary.polygons;
    m_writer.writeCountLine(WholeCount(Index{summary.vertices}));
  }
  void vertex(const MeshVertex& vertex) override { m_writer.writeVertexLine(vertex.value); }

  // Triangles and quadrilaterals whole, a larger polygon as a fan of triangles around its
  // first corner; clockwise.
  void polygon(std::span<const std::uint64_t> counterClockwise) override {
    writePolygonCount();
    const std::size_t size = counterClockwise.size();
    if (size <= 4) {
      std::array<Index, 4> corners{};
      writeFace(reversedCorners(counterClockwise, corners.data()));
      return;
    }
    // The fan of the clockwise order, whose corner i is the counter-clockwise one's size - 1 - i.
    const auto clockwise = [&](std::size_t i) { return Index{counterClockwise[size - 1 - i]}; };
    forEachFanTriangle(size, [&](std::size_t a, std::size_t b, std::size_t c) {
      const Index face[3] = {clockwise(a), clockwise(b), clockwise(c)};
      writeFace(face);
    });
  }

  void finish(const MeshSummary&) override {
    writePolygonCount();
    m_writer.close();
  }

 private:
  // Called before each polygon and again by finish, so a mesh without polygons still gets its
  // count line; the flag keeps it to one.
  void writePolygonCount() {
    if (!m_countWritten) {
      m_countWritten = true;
      m_writer.writeCountLine(WholeCount(Index{m_polygons}));
    }
  }
  void writeFace(std::span<const Index> face) {
    if (face.size() < 3) {
      m_writer.writeShortPolygonLine(face);
      return;
    }
    // The layouts of the format's own files: a triangle from vertex 0 as its south cap.
    const PolygonKind kind = face.size() == 4 ? PolygonKind::band
                             : face[0] == 0   ? PolygonKind::southCap
                                              : PolygonKind::northCap;
    m_writer.writePolygonLine(kind, face);
  }

  WorldFileWriter m_writer;
  std::uint64_t m_polygons = 0;
  bool m_countWritten = false;
};

}  // namespace

std::unique_ptr<MeshWriter> makeWorldWriter(ByteSink& out) {
  return std::make_unique<WorldWriter>(out);
}

WriterNeeds worldNeeds(const WriterOptions&) {
  WriterNeeds needs;
  needs.vertexParts = WriterNeeds::VertexParts::values;
  needs.wholeSummary = WriterNeeds::WholeSummary::first;
  return needs;
}

}  // namespace orbiform::formats
