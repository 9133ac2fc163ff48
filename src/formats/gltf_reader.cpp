// Binary glTF 2.0 read back: every triangle primitive of every mesh, its positions (float VEC3,
// any stride) and its indices (8, 16 or 32 bits, or none: each three positions a triangle);
// point primitives give their vertices alone. Primitives that share a position accessor, or
// positions at the same bytes, share its vertices. Nodes and their transforms are not applied.
// glTF is Y up: (x, y, z) becomes (x, -z, y), the turn the writer's undone, so the faces keep
// their turn. Nothing is held but the JSON while it is read and where the data lie; the data are
// read in file order, wherever the JSON names them, so that each read of the file goes forwards
// only, every range checked against the chunk that holds it first. A conversion that carries them
// takes TEXCOORD_0 and NORMAL in the same sweep as the positions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "formats/gltf_placement.h"
#include "formats/json_text.h"
#include "formats/mesh_reader.h"
#include "system/interrupts.h"

namespace orbiform::formats {
namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;   // "glTF"
constexpr std::uint32_t jsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t binChunk = 0x004E4942;   // "BIN\0"
// The file header is three 32-bit numbers (magic, version, total length); a chunk header is two
// (length, type).
constexpr std::uint64_t headerBytes = 12;
constexpr std::uint64_t chunkHeaderBytes = 8;
// Far beyond the JSON of any mesh's few accessors; a larger chunk is refused, not held.
constexpr std::uint64_t largestJson = std::uint64_t{64} << 20;

// Copies the bytes rather than casting the pointer, since a number in a byte buffer need not be
// aligned for its type. The value is taken in the machine's own byte order, while glTF stores
// little-endian numbers.
template <typename T>
T load(const char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Reads the source at any offset: forwards by reading on, backwards by starting again.
class SourceCursor {
 public:
  // The source must stand at its start, because the cursor counts from offset 0; users of this
  // class rewind it first.
  explicit SourceCursor(RereadableSource& source) : m_source(source) {}

  std::uint64_t offset() const { return m_offset; }

  // Going back even one byte rewinds the source and reads up to the offset again, so callers do
  // best to ask for rising offsets. What the buffer holds is dropped then, as it belongs to the
  // old position. `what` ends the error message.
  void seek(std::uint64_t offset, const char* what) {
    if (offset < m_offset) {
      m_source.rewind();
      m_offset = 0;
      m_held = 0;
      m_at = 0;
    }
    while (m_offset < offset) {
      if (m_at == m_held && !refill()) {
        throw MeshSyntaxError::atByte(m_offset, std::string("the file ends before ") + what);
      }
      // Skips whatever is buffered, up to the target. The minimum is taken in 64 bits so that a
      // long distance is not cut before it is compared; with full reads, a seek from 0 to 100000
      // takes steps of 65536 and 34464.
      const std::uint64_t step = std::min<std::uint64_t>(m_held - m_at, offset - m_offset);
      m_at += static_cast<std::size_t>(step);
      m_offset += step;
    }
  }

  // The bytes held from the offset on, at least one: the file ends nowhere before `what`.
  std::span<const char> window(const char* what) {
    if (m_at == m_held && !refill()) {
      throw MeshSyntaxError::atByte(m_offset, std::string("the file ends within ") + what);
    }
    return {m_buffer.data() + m_at, m_held - m_at};
  }

  // Exactly `size` bytes, or a MeshSyntaxError naming what they were to be.
  void read(char* out, std::size_t size, const char* what) {
    // Copies across as many refills as needed. A size of 0 reads nothing and succeeds even at the
    // file's end; on a failure `out` may be partly filled.
    while (size > 0) {
      if (m_at == m_held && !refill()) {
        throw MeshSyntaxError::atByte(m_offset, std::string("the file ends within ") + what);
      }
      const std::size_t part = std::min(size, m_held - m_at);
      std::memcpy(out, m_buffer.data() + m_at, part);
      out += part;
      size -= part;
      m_at += part;
      m_offset += part;
    }
  }

 private:
  // Overwrites the buffer, so it may be called only once everything held is used up (m_at ==
  // m_held). A read of 0 bytes counts as the end of the file. Asking for interrupts here lets a
  // long read or seek be stopped between blocks.
  bool refill() {
    throwIfInterrupted();
    m_held = m_source.read(m_buffer);
    m_at = 0;
    return m_held > 0;
  }

  RereadableSource& m_source;
  std::array<char, 1 << 16> m_buffer{};
  // m_at never passes m_held, and m_offset is the file offset of the byte at m_at; the source
  // itself is already m_held - m_at bytes further on.
  std::size_t m_held = 0;
  std::size_t m_at = 0;
  std::uint64_t m_offset = 0;
};

// One primitive's indices, taken from the windows of a forward sweep as they pass: each index
// checked against the primitive's vertices, each three a triangle. Small, as many primitives
// may read the same bytes at once.
class IndexRead {
 public:
  IndexRead(const PlacedAccessor& indices, std::uint32_t primitive)
      : m_next(indices.at), m_primitive(primitive) {}

  bool done(const GltfPlacement& data) const { return m_next == end(data); }

  // This primitive's bytes of the window, which holds the file's bytes from `from` on.
  void take(const GltfPlacement& data, std::span<const char> window, std::uint64_t from,
            const PolygonTaker& take) {
    const PlacedPrimitive& primitive = data.triangles[m_primitive];
    const PlacedAccessor& positions = data.accessors[primitive.positions];
    const auto size = static_cast<std::uint8_t>(data.accessors[primitive.indices].size);
    const std::uint64_t to = std::min<std::uint64_t>(from + window.size(), end(data));
    for (; m_next < to; ++m_next) {
      m_element[m_held++] = window[static_cast<std::size_t>(m_next - from)];
      if (m_held < size) {
        continue;
      }
      m_held = 0;
      const std::uint32_t index = size == 1   ? load<std::uint8_t>(m_element)
                                  : size == 2 ? load<std::uint16_t>(m_element)
                                              : load<std::uint32_t>(m_element);
      if (index >= positions.count) {
        throw MeshSyntaxError::atByte(m_next + 1 - size,
                                      "index " + std::to_string(index) +
                                          " names no vertex (the primitive has " +
                                          std::to_string(positions.count) + ")");
      }
      if (m_corner < 2) {
        m_corners[m_corner++] = index;
        continue;
      }
      m_corner = 0;
      const std::uint64_t corners[3] = {positions.base + m_corners[0],
                                        positions.base + m_corners[1], positions.base + index};
      take(corners);
    }
  }

 private:
  std::uint64_t end(const GltfPlacement& data) const {
    const PlacedAccessor& indices = data.accessors[data.triangles[m_primitive].indices];
    return indices.at + indices.count * indices.size;
  }

  std::uint64_t m_next;
  std::uint32_t m_primitive;
  std::uint32_t m_corners[2] = {};
  std::uint8_t m_held = 0;
  std::uint8_t m_corner = 0;
  char m_element[4] = {};
};

// One run of elements (positions, texture points or normals) taken from the windows of a
// forward sweep as they pass, each element whole before it is given.
class ElementRead {
 public:
  enum class Kind { position, texture, normal };
  ElementRead(const PlacedAccessor& elements, Kind kind) : m_elements(elements), m_kind(kind) {}

  std::uint64_t start() const { return m_elements.at; }
  bool done() const { return m_element == m_elements.count; }

  // Its bytes of the window, which holds the file's bytes from `from` on: each element whole
  // to give(kind, vertex, bytes, their size, where they start in the file).
  template <typename Give>
  void take(std::span<const char> window, std::uint64_t from, Give&& give) {
    const std::uint64_t to = from + window.size();
    while (!done()) {
      const std::uint64_t elementAt = m_elements.at + m_element * m_elements.stride;
      const std::uint64_t next = elementAt + m_held;
      if (next >= to) {
        return;
      }
      const auto part =
          static_cast<std::size_t>(std::min<std::uint64_t>(m_elements.size - m_held, to - next));
      std::memcpy(m_bytes + m_held, window.data() + (next - from), part);
      m_held += part;
      if (m_held == m_elements.size) {
        give(m_kind, m_elements.base + m_element, m_bytes, m_elements.size, elementAt);
        m_held = 0;
        ++m_element;
      }
    }
  }

 private:
  PlacedAccessor m_elements;
  Kind m_kind;
  std::uint64_t m_element = 0;
  std::size_t m_held = 0;
  char m_bytes[12] = {};
};

// Three floats of a file, each finite; `what` names them in the refusal.
std::array<float, 3> finiteFloats(const char* bytes, std::size_t count, std::uint64_t at,
                                  const char* what) {
  std::array<float, 3> values{};
  std::memcpy(values.data(), bytes, 4 * count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) {
      throw MeshSyntaxError::atByte(at + 4 * i, std::string("expected a finite ") + what +
                                                    ", found " + std::to_string(values[i]));
    }
  }
  return values;
}

// A texture point of 8 bytes (floats, each finite), 4 (unsigned 16-bit numbers) or 2 (8-bit),
// the whole numbers normalized: n / 65535 or n / 255, as glTF defines them.
std::array<float, 2> texturePoint(const char* bytes, std::size_t size, std::uint64_t at) {
  if (size == 8) {
    const std::array<float, 3> uv = finiteFloats(bytes, 2, at, "texture coordinate");
    return {uv[0], uv[1]};
  }
  if (size == 4) {
    return {static_cast<float>(load<std::uint16_t>(bytes)) / 65535.0f,
            static_cast<float>(load<std::uint16_t>(bytes + 2)) / 65535.0f};
  }
  return {static_cast<float>(static_cast<unsigned char>(bytes[0])) / 255.0f,
          static_cast<float>(static_cast<unsigned char>(bytes[1])) / 255.0f};
}

class GlbInput final : public MeshInput {
 public:
  // The header and JSON are read and checked here, so a faulty layout throws before the object
  // exists and the other methods can rely on the primitives and blocks. The source is held by
  // reference and must outlive this object.
  explicit GlbInput(RereadableSource& source) : m_source(source) { readLayout(); }

  MeshCounts count() override {
    MeshCounts counts;
    if (!m_data.blocks.empty()) {
      counts.vertices = m_data.blocks.back().base + m_data.blocks.back().vertices;
    }
    for (const PlacedPrimitive& primitive : m_data.triangles) {
      counts.polygons += cornersOf(primitive).count / 3;
    }
    return counts;
  }

  bool carriesVertexAttributes() const override { return m_data.texture || m_data.normals; }
  VertexExtras attributesHeld() const override { return {m_data.texture, m_data.normals}; }
  VertexExtras extrasByVertex() const override {
    return {m_data.textures.byVertex, m_data.vertexNormals.byVertex};
  }
  bool texturesFromTop() const override { return true; }

  // The positions, texture points and normals in one forward sweep of the file, wherever each
  // lies: runs that share bytes (an interleaved view) take them from the same read. The
  // positions' blocks lie apart in file order, so the vertices come in order.
  void readVerticesWithExtras(const VertexTaker& take, ExtrasSink& extras) override {
    std::vector<ElementRead> runs;
    using Kind = ElementRead::Kind;
    for (const PositionBlock& block : m_data.blocks) {
      runs.emplace_back(PlacedAccessor{block.at, block.vertices, block.stride, 12, block.base},
                        Kind::position);
    }
    for (const auto& [placed, kind] : {std::pair{&m_data.textures, Kind::texture},
                                       std::pair{&m_data.vertexNormals, Kind::normal}}) {
      if (!placed->byVertex) {
        continue;
      }
      if (placed->fault) {
        throw *placed->fault;
      }
      for (const PlacedAccessor& accessor : placed->accessors) {
        if (accessor.count > 0) {
          runs.emplace_back(accessor, kind);
        }
      }
    }
    std::stable_sort(runs.begin(), runs.end(), [](const ElementRead& a, const ElementRead& b) {
      return a.start() < b.start();
    });
    const auto give = [&](Kind kind, std::uint64_t vertex, const char* bytes, std::size_t size,
                          std::uint64_t at) {
      switch (kind) {
        case Kind::position: {
          const std::array<float, 3> xyz = finiteFloats(bytes, 3, at, "coordinate");
          take({xyz[0], 0.0f - xyz[2], xyz[1]});
          break;
        }
        case Kind::texture:
          extras.setTexture(vertex, texturePoint(bytes, size, at));
          break;
        case Kind::normal: {
          const std::array<float, 3> n = finiteFloats(bytes, 3, at, "normal");
          // Turned as the positions are.
          extras.setNormal(vertex, {n[0], 0.0f - n[2], n[1]});
          break;
        }
      }
    };
    m_source.rewind();
    SourceCursor cursor(m_source);
    std::size_t next = 0;
    std::vector<ElementRead> reading;
    while (next < runs.size() || !reading.empty()) {
      if (reading.empty()) {
        cursor.seek(runs[next].start(), "its vertices");
      }
      const std::span<const char> window = cursor.window("the vertices");
      const std::uint64_t from = cursor.offset();
      const std::uint64_t to = from + window.size();
      for (ElementRead& read : reading) {
        read.take(window, from, give);
      }
      std::erase_if(reading, [](const ElementRead& read) { return read.done(); });
      for (; next < runs.size() && runs[next].start() < to; ++next) {
        runs[next].take(window, from, give);
        if (!runs[next].done()) {
          reading.push_back(runs[next]);
        }
      }
      cursor.seek(to, "its vertices");
    }
  }

  void readVertices(const VertexTaker& take) override {
    m_source.rewind();
    SourceCursor cursor(m_source);
    for (const PositionBlock& block : m_data.blocks) {
      cursor.seek(block.at, "its positions");
      char element[252];
      for (std::uint64_t i = 0; i < block.vertices; ++i) {
        const std::uint64_t at = cursor.offset();
        // The last element need not hold its whole stride.
        const std::size_t size =
            static_cast<std::size_t>(i + 1 < block.vertices ? block.stride : 12);
        cursor.read(element, size, "the positions");
        float xyz[3];
        std::memcpy(xyz, element, 12);
        for (std::size_t axis = 0; axis < 3; ++axis) {
          if (!std::isfinite(xyz[axis])) {
            throw MeshSyntaxError::atByte(
                at + 4 * axis, "expected a finite coordinate, found " + std::to_string(xyz[axis]));
          }
        }
        take({xyz[0], 0.0f - xyz[2], xyz[1]});
      }
    }
  }

  // The primitives without indices first, as nothing is read for them; then every index in
  // one forward sweep of the file: primitives whose indices share bytes take them from the
  // same read, each its own corners.
  void readPolygons(const PolygonTaker& take) override {
    m_source.rewind();
    SourceCursor cursor(m_source);
    std::size_t next = 0;
    for (; next < m_data.triangles.size() && m_data.triangles[next].indices == noIndices; ++next) {
      const PlacedAccessor& positions = m_data.accessors[m_data.triangles[next].positions];
      std::uint64_t corners[3];
      for (std::uint64_t first = 0; first < positions.count; first += 3) {
        corners[0] = positions.base + first;
        corners[1] = positions.base + first + 1;
        corners[2] = positions.base + first + 2;
        take(corners);
      }
    }
    // Those whose indices go on past a window are read on in the next, before the ones that
    // start there.
    std::vector<IndexRead> reading;
    while (next < m_data.triangles.size() || !reading.empty()) {
      if (reading.empty()) {
        cursor.seek(cornersOf(m_data.triangles[next]).at, "its indices");
      }
      const std::span<const char> window = cursor.window("the indices");
      const std::uint64_t from = cursor.offset();
      const std::uint64_t to = from + window.size();
      for (IndexRead& read : reading) {
        read.take(m_data, window, from, take);
      }
      std::erase_if(reading, [&](const IndexRead& read) { return read.done(m_data); });
      for (; next < m_data.triangles.size() && cornersOf(m_data.triangles[next]).at < to; ++next) {
        IndexRead read(cornersOf(m_data.triangles[next]), static_cast<std::uint32_t>(next));
        read.take(m_data, window, from, take);
        if (!read.done(m_data)) {
          reading.push_back(read);
        }
      }
      cursor.seek(to, "its indices");
    }
  }

 private:
  const PlacedAccessor& cornersOf(const PlacedPrimitive& primitive) const {
    return m_data
        .accessors[primitive.indices == noIndices ? primitive.positions : primitive.indices];
  }

  // The header, the JSON chunk and where the binary chunk lies, each length checked against
  // the one that holds it.
  void readLayout() {
    m_source.rewind();
    SourceCursor cursor(m_source);
    char header[headerBytes + chunkHeaderBytes];
    cursor.read(header, sizeof header, "the glTF header");
    if (load<std::uint32_t>(header) != glbMagic) {
      throw MeshSyntaxError::atByte(0, "not a binary glTF file: it does not begin with 'glTF'");
    }
    if (load<std::uint32_t>(header + 4) != 2) {
      throw MeshSyntaxError::atByte(4, "glTF version " +
                                           std::to_string(load<std::uint32_t>(header + 4)) +
                                           ": only version 2 is read");
    }
    const std::uint64_t length = load<std::uint32_t>(header + 8);
    const std::uint64_t jsonAt = headerBytes + chunkHeaderBytes;
    if (length < jsonAt) {
      throw MeshSyntaxError::atByte(8, "the header claims " + std::to_string(length) +
                                           " bytes, fewer than a header and a chunk's");
    }
    if (const std::optional<std::uint64_t> size = m_source.knownSize(); size && *size < length) {
      throw MeshSyntaxError::atByte(8, "the header claims " + std::to_string(length) +
                                           " bytes, but the file has " + std::to_string(*size));
    }
    const std::uint64_t jsonBytes = load<std::uint32_t>(header + 12);
    if (load<std::uint32_t>(header + 16) != jsonChunk) {
      throw MeshSyntaxError::atByte(16, "the first chunk is not the JSON chunk");
    }
    if (jsonBytes > length - jsonAt || jsonBytes > largestJson) {
      throw MeshSyntaxError::atByte(12, "a JSON chunk of " + std::to_string(jsonBytes) +
                                            " bytes does not fit in the file's " +
                                            std::to_string(length) + " (or this reader's " +
                                            std::to_string(largestJson) + ")");
    }
    std::string json(static_cast<std::size_t>(jsonBytes), '\0');
    cursor.read(json.data(), json.size(), "the JSON chunk");
    std::uint64_t binAt = 0;
    std::uint64_t binBytes = 0;
    const std::uint64_t binHeaderAt = jsonAt + jsonBytes;
    if (length - binHeaderAt >= chunkHeaderBytes) {
      char chunk[chunkHeaderBytes];
      cursor.read(chunk, sizeof chunk, "the binary chunk's header");
      if (load<std::uint32_t>(chunk + 4) == binChunk) {
        binBytes = load<std::uint32_t>(chunk);
        binAt = binHeaderAt + chunkHeaderBytes;
        if (binBytes > length - binAt) {
          throw MeshSyntaxError::atByte(
              binHeaderAt, "a binary chunk of " + std::to_string(binBytes) +
                               " bytes does not fit in the file's " + std::to_string(length));
        }
      }
    }
    try {
      m_data = placeGltfData(JsonText(json), jsonAt, binAt, binBytes);
    } catch (const JsonSyntaxError& error) {
      throw MeshSyntaxError::atByte(jsonAt + error.offset(), error.what());
    }
  }

  RereadableSource& m_source;
  GltfPlacement m_data;
};

}  // namespace

// Throws on a faulty header or JSON instead of returning an input. The source must outlive what is
// returned.
std::unique_ptr<MeshInput> openGlbInput(RereadableSource& source) {
  return std::make_unique<GlbInput>(source);
}

}  // namespace orbiform::formats
