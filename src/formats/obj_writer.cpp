// OBJ: "v x y z" with the world file's own digits, "vn" after each vertex with --normals,
// "f" with the corners counted from 1, counter-clockwise seen from outside; every polygon,
// whatever its number of corners.
#include <charconv>

#include "formats/format_writers.h"
#include "formats/output_buffer.h"
#include "formats/text_numbers.h"

namespace orbiform::formats {
namespace {

class ObjWriter final : public MeshWriter {
 public:
  ObjWriter(ByteSink& out, const WriterOptions& options) : m_buffer(out), m_options(options) {}

  WriterNeeds needs() const override {
    WriterNeeds needs;
    needs.vertexParts = WriterNeeds::VertexParts::texts;
    needs.normals = m_options.normals;
    needs.floatHolder = m_options.normals ? "in which --normals works" : "";
    needs.texturesApart = m_options.uv;
    return needs;
  }
  void begin(const MeshSummary& summary, const VertexLookup& lookup) override {
    m_lookup = &lookup;
    m_texturePoints = summary.texturePoints;
  }

  void vertex(const MeshVertex& vertex) override {
    m_texts.take(vertex.texts, m_options.up);
    m_buffer.appendTexts("v", m_texts);
    if (m_options.normals) {
      std::array<float, 3> normal = m_lookup->normal(vertex.index);
      orient(normal.data(), m_options.up);
      char* at = m_buffer.reserve(4 + 3 * (maxFloatText + 1));
      at = appendText(at, "vn");
      at = appendFloats(at, normal.data(), 3);
      *at++ = '\n';
      m_buffer.commit(at);
    }
  }

  // "f 1/1 2/2 3/3", with the normals "f 1/1/1 2/2/2 3/3/3": after every texture point.
  void texturedPolygon(std::span<const std::uint64_t> corners,
                       std::span<const std::uint64_t> textureCorners) override {
    appendTexturePoints();
    char* at = m_buffer.reserve(2 + corners.size() * (cornerRoom + 22));
    *at++ = 'f';
    for (std::size_t i = 0; i < corners.size(); ++i) {
      *at++ = ' ';
      at = std::to_chars(at, at + 21, corners[i] + 1).ptr;
      *at++ = '/';
      at = std::to_chars(at, at + 21, textureCorners[i] + 1).ptr;
      if (m_options.normals) {
        *at++ = '/';
        at = std::to_chars(at, at + 21, corners[i] + 1).ptr;
      }
    }
    *at++ = '\n';
    m_buffer.commit(at);
  }

  void polygon(std::span<const std::uint64_t> corners) override {
    if (corners.size() < OutputBuffer::capacity / cornerRoom - 1) {
      char* at = m_buffer.reserve(2 + corners.size() * cornerRoom);
      *at++ = 'f';
      for (const std::uint64_t corner : corners) {
        at = appendCorner(at, corner);
      }
      *at++ = '\n';
      m_buffer.commit(at);
      return;
    }
    // A face longer than the buffer goes a corner at a time.
    m_buffer.append("f");
    for (const std::uint64_t corner : corners) {
      m_buffer.commit(appendCorner(m_buffer.reserve(cornerRoom), corner));
    }
    m_buffer.append("\n");
  }

  void finish(const MeshSummary&) override {
    appendTexturePoints();
    m_buffer.flush();
  }

 private:
  // "vt u v" for every texture point, once, between the vertices and the faces.
  void appendTexturePoints() {
    for (; m_texturesWritten < m_texturePoints; ++m_texturesWritten) {
      const std::array<float, 2> point = m_lookup->texture(m_texturesWritten);
      char* at = m_buffer.reserve(4 + 2 * (maxFloatText + 1));
      at = appendText(at, "vt");
      at = appendFloats(at, point.data(), 2);
      *at++ = '\n';
      m_buffer.commit(at);
    }
  }

  static constexpr std::size_t cornerRoom = 2 * 21 + 3;

  char* appendCorner(char* at, std::uint64_t corner) const {
    *at++ = ' ';
    at = std::to_chars(at, at + 21, corner + 1).ptr;
    if (m_options.normals) {
      *at++ = '/';
      *at++ = '/';
      at = std::to_chars(at, at + 21, corner + 1).ptr;
    }
    return at;
  }

  OutputBuffer m_buffer;
  WriterOptions m_options;
  const VertexLookup* m_lookup = nullptr;
  OrientedTexts m_texts;
  std::uint64_t m_texturePoints = 0;
  std::uint64_t m_texturesWritten = 0;
};

}  // namespace

std::unique_ptr<MeshWriter> makeObjWriter(ByteSink& out, const WriterOptions& options) {
  return std::make_unique<ObjWriter>(out, options);
}

}  // namespace orbiform::formats
