// PLY: ASCII with the world file's own digits (a long whole value in exponent form), or binary
// little-endian with doubles; faces as they stand, counter-clockwise seen from outside, whatever
// their number of corners.
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "formats/format_writers.h"
#include "formats/mesh_rules.h"
#include "formats/output_buffer.h"
#include "formats/text_mesh_lines.h"

namespace orbiform::formats {
namespace {

// The face element's lines take a room fixed whatever the counts: a count of 20 digits, the
// wider list type and a comment line that fills what the real lines leave. So the header is
// the same whether the counts are known first or written over it at the end.
constexpr std::size_t faceLinesRoom = 13 + 20 + 1 + 40 + 8;

std::string faceLines(std::uint64_t faces, bool wideCount) {
  std::string lines = "element face " + std::to_string(faces) + "\n";
  lines += wideCount ? "property list uint uint vertex_indices\n"
                     : "property list uchar uint vertex_indices\n";
  lines += "comment" + std::string(faceLinesRoom - lines.size() - 8, ' ') + "\n";
  return lines;
}

std::string vertexLines(std::uint64_t vertices, const WriterOptions& options) {
  std::string lines = "ply\nformat ";
  lines += options.binary ? "binary_little_endian 1.0\n" : "ascii 1.0\n";
  if (options.uv && options.image) {
    // The convention of the readers that look for a texture beside the file.
    lines += "comment TextureFile " + options.image->name + "\n";
  }
  lines += "element vertex " + std::to_string(vertices) + "\n";
  lines += "property double x\nproperty double y\nproperty double z\n";
  if (options.normals) {
    lines += options.binary ? "property double nx\nproperty double ny\nproperty double nz\n"
                            : "property float nx\nproperty float ny\nproperty float nz\n";
  }
  if (options.uv) {
    // No one pair of names serves every reader: some take only s and t, others only u and v
    // or texture_u and texture_v. The texture point goes under two of them.
    lines +=
        "property float s\nproperty float t\nproperty float texture_u\nproperty float "
        "texture_v\n";
  }
  return lines;
}

class PlyWriter final : public MeshWriter {
 public:
  PlyWriter(ByteSink& out, const WriterOptions& options) : m_buffer(out), m_options(options) {}

  WriterNeeds needs() const override { return plyNeeds(m_options); }

  void begin(const MeshSummary& summary, const VertexLookup& lookup) override {
    m_lookup = &lookup;
    m_lines.emplace(m_options, lookup);
    requirePlyFits(summary, m_options);
    m_wide = summary.mostCorners > 255;
    m_buffer.append(vertexLines(summary.vertices, m_options));
    m_faceLinesAt = m_buffer.size();
    m_buffer.append(summary.whole ? faceLines(summary.polygons, m_wide)
                                  : std::string(faceLinesRoom, ' '));
    m_buffer.append("end_header\n");
    m_countsLater = !summary.whole;
  }

  void vertex(const MeshVertex& vertex) override {
    if (m_options.binary) {
      appendBinaryVertex(vertex);
      return;
    }
    const std::size_t length = textsLength(vertex.texts) + PlyLines::vertexExtra;
    if (length <= OutputBuffer::capacity) {
      m_buffer.commit(m_lines->vertexLine(m_buffer.reserve(length), vertex));
      return;
    }
    // Coordinates longer than the buffer go a piece at a time.
    char end[PlyLines::vertexExtra];
    char* const at = m_lines->vertexLineEnd(end, vertex.index);
    OrientedTexts texts;
    texts.take(vertex.texts, m_options.up);
    m_buffer.appendTexts("", texts, {end, static_cast<std::size_t>(at - end)});
  }

  void polygon(std::span<const std::uint64_t> corners) override {
    if (m_options.binary) {
      if (m_wide) {
        m_buffer.appendRaw(static_cast<std::uint32_t>(corners.size()));
      } else {
        m_buffer.appendRaw(static_cast<std::uint8_t>(corners.size()));
      }
      for (const std::uint64_t corner : corners) {
        m_buffer.appendRaw(static_cast<std::uint32_t>(corner));
      }
      return;
    }
    constexpr std::size_t cornerRoom = PlyLines::cornerRoom;
    if (corners.size() < OutputBuffer::capacity / cornerRoom - 2) {
      m_buffer.commit(
          m_lines->polygonLine(m_buffer.reserve((corners.size() + 1) * cornerRoom + 1), corners));
      return;
    }
    // A polygon longer than the buffer goes a corner at a time.
    m_buffer.append(std::to_string(corners.size()));
    for (const std::uint64_t corner : corners) {
      char* at = m_buffer.reserve(cornerRoom);
      *at++ = ' ';
      m_buffer.commit(std::to_chars(at, at + 21, corner).ptr);
    }
    m_buffer.append("\n");
  }

  void bandPolygons(std::span<const std::uint64_t, 4> first, std::uint64_t count) override {
    if (m_options.binary) {
      MeshWriter::bandPolygons(first, count);
      return;
    }
    constexpr std::size_t room = 5 * PlyLines::cornerRoom + 1;
    writeBandLines(m_buffer, *m_lines, room, first, count);
  }

  void finish(const MeshSummary& summary) override {
    if (m_countsLater) {
      m_buffer.rewrite(m_faceLinesAt, faceLines(summary.polygons, summary.mostCorners > 255));
    }
    m_buffer.flush();
  }

 private:
  void appendBinaryVertex(const MeshVertex& vertex) {
    double xyz[3] = {vertex.value.x, vertex.value.y, vertex.value.z};
    orient(xyz, m_options.up);
    m_buffer.appendRaw(xyz);
    if (m_options.normals) {
      std::array<float, 3> normal = m_lookup->normal(vertex.index);
      orient(normal.data(), m_options.up);
      const double wide[3] = {normal[0], normal[1], normal[2]};
      m_buffer.appendRaw(wide);
    }
    if (m_options.uv) {
      const std::array<float, 2> texture = m_lookup->texture(vertex.index);
      m_buffer.appendRaw(texture);
      m_buffer.appendRaw(texture);
    }
  }

  OutputBuffer m_buffer;
  WriterOptions m_options;
  const VertexLookup* m_lookup = nullptr;
  std::optional<PlyLines> m_lines;
  bool m_wide = false;
  bool m_countsLater = false;
  std::uint64_t m_faceLinesAt = 0;
};

// ASCII PLY's lines for a driver that makes them ahead.
class PlyLineMaker final : public MeshLines {
 public:
  PlyLineMaker(const WriterOptions& options, const VertexLookup& lookup)
      : m_options(options), m_lines(options, lookup) {}

  Shape shape() const override {
    return {PlyLines::vertexExtra, 2 + 5 * PlyLines::cornerRoom, 1, true};
  }
  std::string header(const MeshSummary& summary) const override {
    return plyHeader(summary, m_options);
  }
  char* vertexLine(char* out, const MeshVertex& vertex) override {
    return m_lines.vertexLine(out, vertex);
  }
  char* texturePointLine(char* out, std::uint64_t) const override { return out; }
  char* polygonLine(char* out, std::span<const std::uint64_t> corners,
                    std::span<const std::uint64_t>) const override {
    return m_lines.polygonLine(out, corners);
  }
  std::uint64_t bandLines(char*& out, const char* limit, std::size_t room,
                          std::span<const std::uint64_t, 4> first,
                          std::uint64_t count) const override {
    return m_lines.bandLines(out, limit, room, first, count);
  }

 private:
  WriterOptions m_options;
  PlyLines m_lines;
};

}  // namespace

WriterNeeds plyNeeds(const WriterOptions& options) {
  WriterNeeds needs;
  needs.vertexParts =
      options.binary ? WriterNeeds::VertexParts::values : WriterNeeds::VertexParts::texts;
  // Binary faces take the list type's size, which the whole mesh settles.
  needs.wholeSummary =
      options.binary ? WriterNeeds::WholeSummary::first : WriterNeeds::WholeSummary::atFinish;
  if (options.normals) {
    if (!options.normalsCarried) {
      needs.held = WriterNeeds::Held::positionsAndNormals;
    }
    needs.floatsHeldBy = "in which --normals works";
  }
  return needs;
}

void requirePlyFits(const MeshSummary& summary, const WriterOptions& options) {
  if (options.binary) {
    requireThirtyTwoBitIndices(summary.vertices, "binary PLY");
  }
}

std::uint64_t leastPlySize(const MeshSummary& summary, const WriterOptions& options) {
  const std::uint64_t normals = options.normals ? 2 : 1;
  // Doubles; a count and three 32-bit corners. "0 0 0" and "3 0 1 2".
  return options.binary ? 24 * normals * summary.vertices + 13 * summary.polygons
                        : 6 * summary.vertices + 8 * summary.polygons;
}

bool plyLinesFor(const WriterOptions& options) {
  return !options.binary;
}

std::unique_ptr<MeshLines> makePlyLines(const WriterOptions& options, const VertexLookup& lookup) {
  return std::make_unique<PlyLineMaker>(options, lookup);
}

std::string plyHeader(const MeshSummary& summary, const WriterOptions& options) {
  return vertexLines(summary.vertices, options) +
         faceLines(summary.polygons, summary.mostCorners > 255) + "end_header\n";
}

std::unique_ptr<MeshWriter> makePlyWriter(ByteSink& out, const WriterOptions& options) {
  return std::make_unique<PlyWriter>(out, options);
}

}  // namespace orbiform::formats
