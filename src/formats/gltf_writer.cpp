// glTF 2.0: one mesh of float32 positions (with their bounds), normals when asked for, and
// uint32 triangle indices, Y up: (x, y, z) becomes (x, z, -y), a rotation, so the faces keep
// their turn. Binary (.glb): the JSON chunk, then the data in the binary chunk. JSON (.gltf):
// the same JSON, its one buffer a data: URI whose base64 digits stream after it, so the file
// is one and the memory constant. The JSON takes a room fixed by the vertex count, written
// over at the end where the output allows it.
#include <array>
#include <cassert>
#include <cstring>
#include <string>
#include <string_view>

#include "formats/convert_error.h"
#include "formats/format_writers.h"
#include "formats/gltf_json.h"
#include "formats/mesh_rules.h"
#include "formats/output_buffer.h"
#include "formats/shortest_text.h"
#include "mesh/polygon_geometry.h"

namespace orbiform::formats {
namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;   // "glTF"
constexpr std::uint32_t jsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t binChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t mostIndices = 0xffffffffu;

// Every twelve bits as their two base64 digits: a group of three bytes is two of them.
constexpr std::array<std::array<char, 2>, 4096> digitPairs = [] {
  constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::array<std::array<char, 2>, 4096> pairs{};
  for (std::size_t bits = 0; bits < pairs.size(); ++bits) {
    pairs[bits] = {digits[bits >> 6], digits[bits & 63]};
  }
  return pairs;
}();

// Three bytes of the data as their four base64 digits.
void encodeGroup(const unsigned char* in, char* out) {
  const std::uint32_t group = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
  std::memcpy(out, digitPairs[group >> 12].data(), 2);
  std::memcpy(out + 2, digitPairs[group & 4095].data(), 2);
}

// The base64 digits of the data, in the order they come, onto the text: three bytes make four
// digits; the last one or two bytes are padded with '=' at the end.
class Base64Data {
 public:
  explicit Base64Data(OutputBuffer& out) : m_out(out) {}

  // Small pieces (a record, a triangle) are gathered and encoded a room at a time.
  void append(const void* data, std::size_t size) {
    const auto* at = static_cast<const unsigned char*>(data);
    while (size > 0) {
      const std::size_t part = std::min(size, m_room.size() - m_held);
      std::memcpy(m_room.data() + m_held, at, part);
      m_held += part;
      at += part;
      size -= part;
      if (m_held == m_room.size()) {
        encodeGroups();
      }
    }
  }
  // The last digits with their padding.
  void finish() {
    encodeGroups();
    if (m_held == 0) {
      return;
    }
    const std::array<unsigned char, 3> last{
        m_room[0], m_held > 1 ? m_room[1] : static_cast<unsigned char>(0), 0};
    char* out = m_out.reserve(4);
    encodeGroup(last.data(), out);
    out[3] = '=';
    if (m_held == 1) {
      out[2] = '=';
    }
    m_out.commit(out + 4);
    m_held = 0;
  }

 private:
  // Every whole group held; the one or two bytes left over stay, at the room's start.
  void encodeGroups() {
    const std::size_t groups = m_held / 3;
    char* out = m_out.reserve(4 * groups);
    for (std::size_t group = 0; group < groups; ++group, out += 4) {
      encodeGroup(m_room.data() + 3 * group, out);
    }
    m_out.commit(out);
    std::memmove(m_room.data(), m_room.data() + 3 * groups, m_held - 3 * groups);
    m_held -= 3 * groups;
  }

  OutputBuffer& m_out;
  std::array<unsigned char, 3 * 1024> m_room{};
  std::size_t m_held = 0;
};

enum class Container { binary, json };

[[noreturn]] void tooManyTriangles(std::uint64_t triangles) {
  throw ConvertError(std::to_string(triangles) +
                     " triangles are more than a glTF accessor can count");
}

void requireFourGigabytes(std::uint64_t total) {
  if (total > 0xffffffffu) {
    throw ConvertError("the mesh needs " + std::to_string(total) +
                       " bytes, more than a binary glTF file can hold (4 GiB)");
  }
}

// A .gltf's buffer is held to the binary chunk's bound, so that every glTF reader of ours
// reads it with the same bounds.
void requireFourGigabyteBuffer(std::uint64_t data) {
  if (data > 0xffffffffu) {
    throw ConvertError("the mesh needs " + std::to_string(data) +
                       " bytes of data, more than a glTF buffer holds here (4 GiB)");
  }
}

// Each vertex's bytes in the binary chunk: its position, normal and texture point.
std::uint64_t vertexBytesOf(const WriterOptions& options) {
  return 12u + (options.normals ? 12u : 0u) + (options.uv ? 8u : 0u);
}

// The image's bytes after the indices, with texture points and a vertex to map it onto; in
// the binary chunk they are padded to four bytes.
std::uint64_t imageBytesOf(const WriterOptions& options, std::uint64_t vertices) {
  return options.uv && options.image && vertices > 0 ? options.image->bytes.size() : 0;
}
std::uint64_t paddedImageBytesOf(const WriterOptions& options, std::uint64_t vertices) {
  return (imageBytesOf(options, vertices) + 3) / 4 * 4;
}

std::size_t jsonRoom(const MeshSummary& summary, const WriterOptions& options) {
  return glbJsonRoom(summary.vertices, options.normals, longestBoundText, options.uv,
                     imageBytesOf(options, summary.vertices),
                     options.image ? options.image->mimeType : std::string());
}

std::size_t gltfHeadRoom(const MeshSummary& summary, const WriterOptions& options) {
  return jsonRoom(summary, options) + gltfUriRoom;
}

template <typename T>
void putRaw(std::string& bytes, std::size_t at, T value) {
  std::memcpy(&bytes[at], &value, sizeof value);
}

// The bounds' exact texts, Y up: the validator compares them with the data as doubles.
void setBounds(GlbLayout& layout, const MeshSummary& summary) {
  const float low[3] = {summary.low[0], summary.low[2], 0.0f - summary.high[1]};
  const float high[3] = {summary.high[0], summary.high[2], 0.0f - summary.low[1]};
  for (std::size_t axis = 0; axis < 3; ++axis) {
    layout.low[axis] = shortestText(static_cast<double>(low[axis]));
    layout.high[axis] = shortestText(static_cast<double>(high[axis]));
  }
}

// The bytes before the data: the file header, the JSON chunk and the binary chunk's header; or
// the .gltf's JSON up to its buffer's digits. The JSON's room is fixed by the vertex count.
class GltfHead {
 public:
  GltfHead(const WriterOptions& options, Container container)
      : m_options(options), m_container(container) {}

  // Judges the counts and settles the room; before any other call.
  void begin(const MeshSummary& summary) {
    if (m_container == Container::binary) {
      requireGlbFits(summary, m_options);
      m_room = jsonRoom(summary, m_options);
    } else {
      requireGltfFits(summary, m_options);
      m_room = gltfHeadRoom(summary, m_options);
    }
  }

  std::size_t size(const MeshSummary& summary) const {
    if (m_container == Container::json) {
      return m_room;
    }
    return 12 + 8 + m_room + (summary.vertices > 0 ? 8 : 0);
  }

  // Of a whole summary.
  std::string bytes(const MeshSummary& summary) const {
    if (summary.triangles * 3 > mostIndices) {
      tooManyTriangles(summary.triangles);
    }
    GlbLayout layout{summary.vertices,
                     summary.triangles * 3,
                     m_options.normals,
                     {},
                     {},
                     m_options.uv,
                     imageBytesOf(m_options, summary.vertices),
                     m_options.image ? m_options.image->mimeType : std::string()};
    if (summary.vertices > 0) {
      setBounds(layout, summary);
    }
    const std::uint64_t vertexBytes = vertexBytesOf(m_options);
    if (m_container == Container::json) {
      requireFourGigabyteBuffer(summary.vertices * vertexBytes + layout.indices * 4 +
                                layout.imageBytes);
      return gltfHead(layout, m_room);
    }
    const std::string json = fitToRoom(glbJson(layout), m_room);
    const std::uint64_t binBytes = summary.vertices * vertexBytes + layout.indices * 4 +
                                   paddedImageBytesOf(m_options, summary.vertices);
    const std::uint64_t total = size(summary) + (summary.vertices > 0 ? binBytes : 0);
    requireFourGigabytes(total);
    std::string bytes(size(summary), '\0');
    putRaw(bytes, 0, glbMagic);
    putRaw(bytes, 4, std::uint32_t{2});
    putRaw(bytes, 8, static_cast<std::uint32_t>(total));
    putRaw(bytes, 12, static_cast<std::uint32_t>(m_room));
    putRaw(bytes, 16, jsonChunk);
    bytes.replace(20, m_room, json);
    if (summary.vertices > 0) {
      putRaw(bytes, 20 + m_room, static_cast<std::uint32_t>(binBytes));
      putRaw(bytes, 24 + m_room, binChunk);
    }
    return bytes;
  }

 private:
  WriterOptions m_options;
  Container m_container;
  std::size_t m_room = 0;
};

// The normal and texture point of a vertex as the data hold them: Y up; the image's rows from
// its top, v = 0 at the north.
std::array<float, 3> normalRecord(const VertexLookup& lookup, std::uint64_t vertex) {
  std::array<float, 3> normal = lookup.normal(vertex);
  orient(normal.data(), UpAxis::y);
  return normal;
}
std::array<float, 2> textureRecord(const VertexLookup& lookup, std::uint64_t vertex) {
  return lookup.textureFromTop(vertex);
}

// The polygon's fan of triangles around its first corner, as three indices each.
char* appendTriangles(char* out, std::span<const std::uint64_t> corners) {
  forEachFanTriangle(corners.size(), [&](std::size_t a, std::size_t b, std::size_t c) {
    const std::uint32_t triangle[3] = {static_cast<std::uint32_t>(corners[a]),
                                       static_cast<std::uint32_t>(corners[b]),
                                       static_cast<std::uint32_t>(corners[c])};
    std::memcpy(out, triangle, sizeof triangle);
    out += sizeof triangle;
  });
  return out;
}

// The image's bytes after the indices, then, in the binary chunk, its padding to four bytes;
// in a .gltf, the digits of the data's last bytes and the text's close.
void appendImageAndEnd(OutputBuffer& buffer, Base64Data& data, const WriterOptions& options,
                       Container container, std::uint64_t vertices) {
  if (const std::uint64_t image = imageBytesOf(options, vertices); image > 0) {
    const std::string& bytes = options.image->bytes;
    if (container == Container::binary) {
      buffer.append(bytes);
      buffer.append(std::string_view("\0\0\0", (4 - image % 4) % 4));
    } else {
      data.append(bytes.data(), bytes.size());
    }
  }
  if (container == Container::json) {
    data.finish();
    buffer.append(vertices > 0 ? gltfTail : "\n");
  }
}

class GlbWriter final : public MeshWriter {
 public:
  GlbWriter(ByteSink& out, const WriterOptions& options, Container container)
      : m_buffer(out),
        m_data(m_buffer),
        m_options(options),
        m_container(container),
        m_head(options, container) {}

  WriterNeeds needs() const override { return glbNeeds(m_options); }

  void begin(const MeshSummary& summary, const VertexLookup& lookup) override {
    m_lookup = &lookup;
    m_head.begin(summary);
    // The glb's bytes, or the .gltf's data, before the first index.
    m_bytesBeforeIndices =
        (m_container == Container::binary
             ? m_head.size(summary) + paddedImageBytesOf(m_options, summary.vertices)
             : imageBytesOf(m_options, summary.vertices)) +
        (summary.vertices > 0 ? summary.vertices * vertexBytes() : 0);
    m_headerLater = !summary.whole;
    m_buffer.append(summary.whole ? m_head.bytes(summary) : std::string(m_head.size(summary), ' '));
  }

  void vertex(const MeshVertex& vertex) override {
    std::array<float, 3> point = vertex.point;
    orient(point.data(), UpAxis::y);
    appendData(point);
    m_vertices = vertex.index + 1;
  }

  void polygon(std::span<const std::uint64_t> corners) override {
    if (corners.size() < 3) {
      return;
    }
    appendNormals();
    forEachFanTriangle(corners.size(), [&](std::size_t a, std::size_t b, std::size_t c) {
      const std::uint32_t triangle[3] = {static_cast<std::uint32_t>(corners[a]),
                                         static_cast<std::uint32_t>(corners[b]),
                                         static_cast<std::uint32_t>(corners[c])};
      appendData(triangle);
    });
    m_triangles += corners.size() - 2;
    // Where the counts did not come first, the limits hold at the polygon that passes one.
    if (m_triangles * 3 > mostIndices) {
      tooManyTriangles(m_triangles);
    }
    if (m_container == Container::binary) {
      requireFourGigabytes(m_bytesBeforeIndices + m_triangles * 12);
    } else {
      requireFourGigabyteBuffer(m_bytesBeforeIndices + m_triangles * 12);
    }
  }

  void finish(const MeshSummary& summary) override {
    appendNormals();
    appendImageAndEnd(m_buffer, m_data, m_options, m_container, summary.vertices);
    if (m_headerLater) {
      m_buffer.rewrite(0, m_head.bytes(summary));
    }
    m_buffer.flush();
  }

 private:
  std::uint64_t vertexBytes() const { return vertexBytesOf(m_options); }

  template <typename T>
  void appendData(const T& value) {
    if (m_container == Container::binary) {
      m_buffer.appendRaw(value);
    } else {
      m_data.append(&value, sizeof value);
    }
  }

  // The normals and then the texture points follow every position, before the first index.
  void appendNormals() {
    if (m_normalsWritten) {
      return;
    }
    m_normalsWritten = true;
    for (std::uint64_t i = 0; m_options.normals && i < m_vertices; ++i) {
      appendData(normalRecord(*m_lookup, i));
    }
    for (std::uint64_t i = 0; m_options.uv && i < m_vertices; ++i) {
      appendData(textureRecord(*m_lookup, i));
    }
  }

  OutputBuffer m_buffer;
  Base64Data m_data;
  WriterOptions m_options;
  Container m_container;
  GltfHead m_head;
  const VertexLookup* m_lookup = nullptr;
  bool m_headerLater = false;
  bool m_normalsWritten = false;
  std::uint64_t m_vertices = 0;
  std::uint64_t m_triangles = 0;
  std::uint64_t m_bytesBeforeIndices = 0;
};

// The writer's data for a driver that makes it ahead: the header alone for the vertex pass;
// then every vertex's position, every one's normal and every one's texture point, a record
// each, as the polygon pass's lead lines; then each polygon's triangles. The driver encodes a
// .gltf's lines as base64 digits.
class GltfLineMaker final : public MeshLines {
 public:
  // A polygon line's corners: four at most, so two triangles.
  static constexpr std::size_t mostCorners = 4;

  GltfLineMaker(const WriterOptions& options, const VertexLookup& lookup, Container container)
      : m_options(options), m_lookup(lookup), m_container(container) {}

  Shape shape() const override {
    constexpr std::size_t raw = 12 * (mostCorners - 2);
    static_assert(raw <= longestDataLine);
    // In digits: a line with a group begun before it, and the group it completes after it.
    const bool base64 = m_container == Container::json;
    return {.vertexExtra = 0,
            .longestPolygon = base64 ? 4 * ((raw + 2 + 2) / 3) + 4 : raw,
            .cornerNumbers = 1,
            .texturesInVertexLines = false,
            .vertexLines = false,
            .base64 = base64};
  }
  std::string header(const MeshSummary& summary) const override {
    GltfHead head(m_options, m_container);
    head.begin(summary);
    return head.bytes(summary);
  }
  std::uint64_t leadLines(const MeshSummary& summary) override {
    m_vertices = summary.vertices;
    m_dataBeforeIndices = summary.vertices * vertexBytesOf(m_options);
    return summary.vertices * ((m_options.normals ? 2u : 1u) + (m_options.uv ? 1u : 0u));
  }
  char* vertexLine(char* out, const MeshVertex&) override { return out; }
  char* texturePointLine(char* out, std::uint64_t record) const override {
    if (record < m_vertices) {
      std::array<float, 3> point = m_lookup.positionOnce(record);
      orient(point.data(), UpAxis::y);
      return appendRecord(out, point);
    }
    record -= m_vertices;
    if (m_options.normals && record < m_vertices) {
      return appendRecord(out, normalRecord(m_lookup, record));
    }
    return appendRecord(out,
                        textureRecord(m_lookup, m_options.normals ? record - m_vertices : record));
  }
  char* polygonLine(char* out, std::span<const std::uint64_t> corners,
                    std::span<const std::uint64_t>) const override {
    assert(corners.size() <= mostCorners);
    return appendTriangles(out, corners);
  }
  unsigned groupPhase(std::uint64_t line) const override {
    // Every record but a texture point's, and every triangle, is twelve bytes.
    const std::uint64_t textureStart = m_vertices * (m_options.normals ? 2 : 1);
    if (!m_options.uv || line <= textureStart) {
      return 0;
    }
    const std::uint64_t textureEnd = textureStart + m_vertices;
    return static_cast<unsigned>(line < textureEnd ? (line - textureStart) * 8 % 3
                                                   : m_dataBeforeIndices % 3);
  }
  void writeTrailer(ByteSink& out, std::span<const unsigned char> carry) const override {
    OutputBuffer buffer(out);
    Base64Data data(buffer);
    data.append(carry.data(), carry.size());
    appendImageAndEnd(buffer, data, m_options, m_container, m_vertices);
    buffer.flush();
  }

 private:
  template <std::size_t size>
  static char* appendRecord(char* out, const std::array<float, size>& record) {
    std::memcpy(out, record.data(), sizeof record);
    return out + sizeof record;
  }

  WriterOptions m_options;
  const VertexLookup& m_lookup;
  Container m_container;
  std::uint64_t m_vertices = 0;
  std::uint64_t m_dataBeforeIndices = 0;
};

}  // namespace

std::unique_ptr<MeshWriter> makeGlbWriter(ByteSink& out, const WriterOptions& options) {
  return std::make_unique<GlbWriter>(out, options, Container::binary);
}

std::unique_ptr<MeshWriter> makeGltfWriter(ByteSink& out, const WriterOptions& options) {
  return std::make_unique<GlbWriter>(out, options, Container::json);
}

char* appendBase64Groups(const unsigned char* bytes, std::size_t groups, char* out) {
  for (std::size_t group = 0; group < groups; ++group, bytes += 3, out += 4) {
    encodeGroup(bytes, out);
  }
  return out;
}

bool glbLinesFor(const WriterOptions&) {
  return true;
}

std::unique_ptr<MeshLines> makeGlbLines(const WriterOptions& options, const VertexLookup& lookup) {
  return std::make_unique<GltfLineMaker>(options, lookup, Container::binary);
}

std::unique_ptr<MeshLines> makeGltfLines(const WriterOptions& options, const VertexLookup& lookup) {
  return std::make_unique<GltfLineMaker>(options, lookup, Container::json);
}

WriterNeeds glbNeeds(const WriterOptions& options) {
  WriterNeeds needs;
  needs.wholeSummary = WriterNeeds::WholeSummary::atFinish;
  if (options.normals && !options.normalsCarried) {
    needs.held = WriterNeeds::Held::positionsAndNormals;
  }
  needs.bounds = true;
  needs.floatsHeldBy = "what glTF holds";
  needs.leavesOutShortPolygons = "glTF";
  return needs;
}

// The vertex count, and the file's size with what the counts tell; the triangles' indices
// once the whole summary is known.
void requireGlbFits(const MeshSummary& summary, const WriterOptions& options) {
  requireThirtyTwoBitIndices(summary.vertices, "glTF");
  const std::uint64_t data =
      summary.vertices * vertexBytesOf(options) + paddedImageBytesOf(options, summary.vertices);
  requireFourGigabytes(12 + 8 + jsonRoom(summary, options) + 8 + data);
  if (!summary.whole) {
    return;
  }
  if (summary.triangles * 3 > mostIndices) {
    tooManyTriangles(summary.triangles);
  }
  const std::uint64_t total = 12 + 8 + jsonRoom(summary, options) +
                              (summary.vertices > 0 ? 8 + data + summary.triangles * 12 : 0);
  requireFourGigabytes(total);
}

std::uint64_t leastGlbSize(const MeshSummary& summary, const WriterOptions& options) {
  const std::uint64_t normals = options.normals ? 2 : 1;
  return 28 + 12 * normals * summary.vertices + 12 * summary.triangles;
}

void requireGltfFits(const MeshSummary& summary, const WriterOptions& options) {
  requireThirtyTwoBitIndices(summary.vertices, "glTF");
  const std::uint64_t data =
      summary.vertices * vertexBytesOf(options) + imageBytesOf(options, summary.vertices);
  requireFourGigabyteBuffer(data);
  if (!summary.whole) {
    return;
  }
  if (summary.triangles * 3 > mostIndices) {
    tooManyTriangles(summary.triangles);
  }
  requireFourGigabyteBuffer(data + summary.triangles * 12);
}

// The base64 digits alone: four for every three bytes of data.
std::uint64_t leastGltfSize(const MeshSummary& summary, const WriterOptions& options) {
  return leastGlbSize(summary, options) / 3 * 4;
}

}  // namespace orbiform::formats
