// OBJ: "v x y z" with the world file's own digits (a long whole value in exponent form), "vn" after
// each vertex with --normals, "f" with the corners counted from 1, counter-clockwise seen from
// outside; every polygon, whatever its number of corners.
#include <algorithm>
#include <optional>
#include <string>

#include "formats/format_writers.h"
#include "formats/output_buffer.h"
#include "formats/text_mesh_lines.h"

namespace orbiform::formats {
namespace {

// A textured OBJ with its image begins by naming its material.
std::string materialLines(const WriterOptions& options) {
  // Both the image and uv are needed; otherwise the text is empty and appending it adds nothing.
  // ObjWriter::begin and ObjLineMaker::header both take it from here, so the two ways of writing
  // open with the same bytes. The name "globe" must match the newmtl line in materialLibraryText,
  // or the faces would name a material the library does not define.
  return options.uv && options.image ? "mtllib " + options.materialLibrary + "\nusemtl globe\n"
                                     : std::string();
}

class ObjWriter final : public MeshWriter {
 public:
  ObjWriter(ByteSink& out, const WriterOptions& options) : m_buffer(out), m_options(options) {}

  WriterNeeds needs() const override { return objNeeds(m_options); }
  void begin(const MeshSummary& summary, const VertexLookup& lookup) override {
    // The lines need the lookup, which comes only now, hence the optional: vertex and polygon
    // calls dereference it, so begin has to come first.
    m_lines.emplace(m_options, lookup);
    m_texturePoints = summary.texturePoints;
    m_buffer.append(materialLines(m_options));
    m_vertices = summary.vertices;
    // Left at 0 without normals, which makes every later appendNormalsBeyond call do nothing.
    m_normalsBeyond = m_options.normals ? lookup.normalsBeyondVertices() : 0;
  }

  void vertex(const MeshVertex& vertex) override {
    // The digits come from the world file and have no fixed limit, so the room is worked out for
    // each vertex; a reservation must not ask for more than the buffer's whole capacity.
    if (textsLength(vertex.texts) + ObjLines::vertexExtra <= OutputBuffer::capacity) {
      m_buffer.commit(m_lines->vertexLine(
          m_buffer.reserve(textsLength(vertex.texts) + ObjLines::vertexExtra), vertex));
      return;
    }
    // Coordinates longer than the buffer go a piece at a time.
    OrientedTexts texts;
    texts.take(vertex.texts, m_options.up);
    m_buffer.appendTexts("v", texts);
    if (m_options.normals) {
      // The normal follows its own vertex here as on the short path, so the nth "vn" line belongs
      // to the nth "v" line and the bytes do not depend on which path ran.
      m_buffer.commit(m_lines->normalLine(m_buffer.reserve(ObjLines::vertexExtra), vertex.index));
    }
  }

  void texturedPolygon(std::span<const std::uint64_t> corners,
                       std::span<const std::uint64_t> textureCorners) override {
    appendTexturePoints();
    m_buffer.commit(m_lines->texturedPolygonLine(
        m_buffer.reserve(2 + corners.size() * ObjLines::cornerRoom), corners, textureCorners));
  }

  void polygonWithNormals(std::span<const std::uint64_t> corners,
                          std::span<const std::uint64_t> normalCorners) override {
    appendNormalsBeyond();
    // Keeps the reservation within the buffer: the spare corner taken off covers the 2 bytes
    // beyond the corners. Were capacity 1000 and cornerRoom 40, the limit would be 24, and 23
    // corners would reserve 2 + 23 * 40 = 922.
    if (corners.size() < OutputBuffer::capacity / ObjLines::cornerRoom - 1) {
      m_buffer.commit(m_lines->polygonWithNormalsLine(
          m_buffer.reserve(2 + corners.size() * ObjLines::cornerRoom), corners, normalCorners));
      return;
    }
    polygon(corners);
  }

  void polygon(std::span<const std::uint64_t> corners) override {
    appendNormalsBeyond();
    if (corners.size() < OutputBuffer::capacity / ObjLines::cornerRoom - 1) {
      m_buffer.commit(m_lines->polygonLine(
          m_buffer.reserve(2 + corners.size() * ObjLines::cornerRoom), corners));
      return;
    }
    // A face longer than the buffer goes a corner at a time.
    m_buffer.append("f");
    for (const std::uint64_t corner : corners) {
      // Reserving for one corner at a time lets the buffer empty in between, so a face of any
      // length needs no more than cornerRoom at once.
      m_buffer.commit(m_lines->appendCorner(m_buffer.reserve(ObjLines::cornerRoom), corner));
    }
    m_buffer.append("\n");
  }

  void bandPolygons(std::span<const std::uint64_t, 4> first, std::uint64_t count) override {
    // The polygon calls this stands for would write these normals before their first face, so the
    // band does the same to give the same bytes.
    appendNormalsBeyond();
    constexpr std::size_t room = 2 + 4 * ObjLines::cornerRoom;
    writeBandLines(m_buffer, *m_lines, room, first, count);
  }

  void finish(const MeshSummary&) override {
    // A mesh without polygons reaches this point with both still unwritten; after a face call that
    // wrote them, the counters make these calls do nothing. The flush has to come last, since
    // finish promises that every byte is in the sink.
    appendNormalsBeyond();
    appendTexturePoints();
    m_buffer.flush();
  }

 private:
  // "vn x y z" for every normal beyond the vertices', once, between the vertices and the faces.
  void appendNormalsBeyond() {
    for (; m_normalsWritten < m_normalsBeyond; ++m_normalsWritten) {
      m_buffer.commit(m_lines->normalLine(m_buffer.reserve(ObjLines::vertexExtra),
                                          m_vertices + m_normalsWritten));
    }
  }
  // "vt u v" for every texture point, once, between the vertices and the faces.
  void appendTexturePoints() {
    for (; m_texturesWritten < m_texturePoints; ++m_texturesWritten) {
      m_buffer.commit(m_lines->texturePointLine(m_buffer.reserve(ObjLines::texturePointLength),
                                                m_texturesWritten));
    }
  }

  OutputBuffer m_buffer;
  WriterOptions m_options;
  std::optional<ObjLines> m_lines;
  std::uint64_t m_texturePoints = 0;
  std::uint64_t m_texturesWritten = 0;
  std::uint64_t m_vertices = 0;
  std::uint64_t m_normalsBeyond = 0;
  std::uint64_t m_normalsWritten = 0;
};

// The writer's lines for a driver that makes them ahead.
class ObjLineMaker final : public MeshLines {
 public:
  ObjLineMaker(const WriterOptions& options, const VertexLookup& lookup)
      : m_options(options), m_lines(options, lookup) {}

  Shape shape() const override {
    // Numbers in one face corner: the vertex, then one more each for texture and normal, so 3 with
    // both options and 1 with neither.
    const std::size_t numbers = 1 + (m_options.uv ? 1u : 0u) + (m_options.normals ? 1u : 0u);
    return {ObjLines::vertexExtra,
            std::max(2 + 4 * ObjLines::cornerRoom, ObjLines::texturePointLength), numbers, false};
  }
  std::string header(const MeshSummary&) const override { return materialLines(m_options); }
  char* vertexLine(char* out, const MeshVertex& vertex) override {
    return m_lines.vertexLine(out, vertex);
  }
  char* texturePointLine(char* out, std::uint64_t point) const override {
    return m_lines.texturePointLine(out, point);
  }
  char* polygonLine(char* out, std::span<const std::uint64_t> corners,
                    std::span<const std::uint64_t> textureCorners) const override {
    // No texture corners means a plain face; otherwise there must be one for each corner.
    return textureCorners.empty() ? m_lines.polygonLine(out, corners)
                                  : m_lines.texturedPolygonLine(out, corners, textureCorners);
  }
  std::uint64_t bandLines(char*& out, const char* limit, std::size_t room,
                          std::span<const std::uint64_t, 4> first,
                          std::uint64_t count) const override {
    return m_lines.bandLines(out, limit, room, first, count);
  }

 private:
  WriterOptions m_options;
  ObjLines m_lines;
};

}  // namespace

std::unique_ptr<MeshWriter> makeObjWriter(ByteSink& out, const WriterOptions& options) {
  return std::make_unique<ObjWriter>(out, options);
}

WriterNeeds objNeeds(const WriterOptions& options) {
  WriterNeeds needs;
  // Asks for the digits as text, so that coordinates reach the "v" lines without being rounded
  // through a float.
  needs.vertexParts = WriterNeeds::VertexParts::texts;
  if (options.normals) {
    // Normals that must be worked out depend on the whole mesh, so the driver holds positions and
    // normals; carried ones are already in the lookup and held stays at nothing. The float limit
    // applies either way.
    if (!options.normalsCarried) {
      needs.held = WriterNeeds::Held::positionsAndNormals;
    }
    needs.floatsHeldBy = "in which --normals works";
  }
  needs.texturesApart = options.uv;
  needs.normalsApart = options.normals;
  return needs;
}

std::uint64_t leastObjSize(const MeshSummary& summary, const WriterOptions&) {
  // "v 0 0 0" and "f 1 2 3".
  return 8 * summary.vertices + 8 * summary.polygons;
}

bool objLinesFor(const WriterOptions&) {
  return true;
}

std::string materialLibraryText(const TextureImage& image) {
  return "# The globe's material: its image, unlit colours left to the image\n"
         "newmtl globe\nKa 1 1 1\nKd 1 1 1\nKs 0 0 0\nillum 1\nmap_Kd " +
         image.name + "\n";
}

std::unique_ptr<MeshLines> makeObjLines(const WriterOptions& options, const VertexLookup& lookup) {
  return std::make_unique<ObjLineMaker>(options, lookup);
}

}  // namespace orbiform::formats
