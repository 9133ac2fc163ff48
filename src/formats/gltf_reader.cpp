// Binary glTF 2.0 read back: every triangle primitive of every mesh, in order, its positions
// (float VEC3, any stride) and its indices (8, 16 or 32 bits, or none: each three positions a
// triangle); point primitives give their vertices alone. Primitives that share a position
// accessor share its vertices. Nodes and their transforms are not applied. glTF is Y up: (x, y, z)
// becomes (x, -z, y), the turn the writer's undone, so the faces keep their turn. Nothing is held
// but the JSON; the data are read where the JSON says, every range checked against the chunk that
// holds it first.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "formats/json_value.h"
#include "formats/mesh_reader.h"
#include "system/interrupts.h"

namespace orbiform::formats {
namespace {

constexpr std::uint32_t glbMagic = 0x46546C67;   // "glTF"
constexpr std::uint32_t jsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t binChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t headerBytes = 12;
constexpr std::uint64_t chunkHeaderBytes = 8;
// Far beyond the JSON of any mesh's few accessors; a larger chunk is refused, not held.
constexpr std::uint64_t largestJson = std::uint64_t{64} << 20;

template <typename T>
T load(const char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// Reads the source at any offset: forwards by reading on, backwards by starting again.
class SourceCursor {
 public:
  explicit SourceCursor(RereadableSource& source) : m_source(source) {}

  std::uint64_t offset() const { return m_offset; }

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
      const std::uint64_t step = std::min<std::uint64_t>(m_held - m_at, offset - m_offset);
      m_at += static_cast<std::size_t>(step);
      m_offset += step;
    }
  }

  // Exactly `size` bytes, or a MeshSyntaxError naming what they were to be.
  void read(char* out, std::size_t size, const char* what) {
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
  bool refill() {
    throwIfInterrupted();
    m_held = m_source.read(m_buffer);
    m_at = 0;
    return m_held > 0;
  }

  RereadableSource& m_source;
  std::array<char, 1 << 16> m_buffer{};
  std::size_t m_held = 0;
  std::size_t m_at = 0;
  std::uint64_t m_offset = 0;
};

// One position accessor's elements in the file: the mesh's vertices from `base` on.
struct PositionBlock {
  std::uint64_t accessor = 0;
  std::uint64_t at = 0;
  std::uint64_t stride = 12;
  std::uint64_t vertices = 0;
  std::uint64_t base = 0;
};

// Where one primitive's data lie in the file: its positions (a block that primitives sharing
// the accessor share) and, unless it has none, indices.
struct Primitive {
  std::uint64_t base = 0;
  std::uint64_t vertices = 0;
  bool triangles = true;
  std::uint64_t indicesAt = 0;
  std::uint64_t indexSize = 0;  // 0: no indices
  std::uint64_t indexCount = 0;

  std::uint64_t triangleCount() const {
    if (!triangles) {
      return 0;
    }
    return (indexSize > 0 ? indexCount : vertices) / 3;
  }
};

// The JSON's mesh data, every value checked where it is met.
class GltfLayout {
 public:
  GltfLayout(const JsonValue& root, std::uint64_t jsonAt, std::uint64_t binAt,
             std::uint64_t binBytes)
      : m_jsonAt(jsonAt), m_binAt(binAt), m_binBytes(binBytes) {
    requireKind(root, JsonValue::Kind::object, "the JSON");
    if (const JsonValue* required = root.member("extensionsRequired")) {
      requireKind(*required, JsonValue::Kind::array, "extensionsRequired");
      if (!required->items.empty()) {
        const JsonValue& first = required->items.front();
        throw fault(first, "the file needs the extension " +
                               (first.kind == JsonValue::Kind::string ? "'" + first.text + "'"
                                                                      : std::string("named")) +
                               ", which this reader does not know");
      }
    }
    m_buffers = arrayOf(root, "buffers");
    m_views = arrayOf(root, "bufferViews");
    m_accessors = arrayOf(root, "accessors");
    if (const JsonValue* meshes = arrayOf(root, "meshes")) {
      for (const JsonValue& mesh : meshes->items) {
        requireKind(mesh, JsonValue::Kind::object, "a mesh");
        const JsonValue* primitives = mesh.member("primitives");
        if (primitives == nullptr) {
          throw fault(mesh, "a mesh without primitives");
        }
        requireKind(*primitives, JsonValue::Kind::array, "a mesh's primitives");
        for (const JsonValue& primitive : primitives->items) {
          addPrimitive(primitive);
        }
      }
    }
  }

  const std::vector<Primitive>& primitives() const { return m_primitives; }
  const std::vector<PositionBlock>& blocks() const { return m_blocks; }
  // Whether a primitive has normals or texture coordinates.
  bool vertexAttributes() const { return m_vertexAttributes; }

 private:
  MeshSyntaxError fault(const JsonValue& value, const std::string& message) const {
    return MeshSyntaxError::atByte(m_jsonAt + value.offset, message);
  }

  void requireKind(const JsonValue& value, JsonValue::Kind kind, const std::string& what) const {
    if (value.kind != kind) {
      throw fault(value,
                  what + " is not " + (kind == JsonValue::Kind::object ? "an object" : "an array"));
    }
  }

  const JsonValue* arrayOf(const JsonValue& root, const char* name) const {
    const JsonValue* value = root.member(name);
    if (value != nullptr) {
      requireKind(*value, JsonValue::Kind::array, name);
    }
    return value;
  }

  // A whole number from 0 up to 2^53, the member's value or `fallback` where it is absent.
  std::uint64_t whole(const JsonValue& object, const char* name,
                      std::optional<std::uint64_t> fallback) const {
    const JsonValue* value = object.member(name);
    if (value == nullptr) {
      if (!fallback) {
        throw fault(object, std::string("'") + name + "' is missing");
      }
      return *fallback;
    }
    if (value->kind != JsonValue::Kind::number || value->number < 0 || value->number > 0x1p53 ||
        std::floor(value->number) != value->number) {
      throw fault(*value, std::string("'") + name + "' is not a whole number from 0 to 2^53");
    }
    return static_cast<std::uint64_t>(value->number);
  }

  const JsonValue& entry(const JsonValue* array, std::uint64_t index, const char* what,
                         const JsonValue& from) const {
    if (array == nullptr || index >= array->items.size()) {
      throw fault(from, std::string(what) + " " + std::to_string(index) + " does not exist");
    }
    const JsonValue& value = array->items[static_cast<std::size_t>(index)];
    requireKind(value, JsonValue::Kind::object, what);
    return value;
  }

  // Where an accessor's data start in the file and the stride of its elements, once its
  // `count` elements of `elementSize` bytes are known to lie inside its view, the view inside
  // its buffer and the buffer inside the binary chunk.
  struct Placed {
    std::uint64_t at;
    std::uint64_t stride;
  };
  Placed place(const JsonValue& accessor, std::uint64_t count, std::uint64_t elementSize) const {
    if (accessor.member("sparse") != nullptr) {
      throw fault(accessor, "a sparse accessor, which this reader does not take");
    }
    if (accessor.member("bufferView") == nullptr) {
      throw fault(accessor, "an accessor without a buffer view");
    }
    const JsonValue& view =
        entry(m_views, whole(accessor, "bufferView", std::nullopt), "buffer view", accessor);
    const JsonValue& buffer = entry(m_buffers, whole(view, "buffer", std::nullopt), "buffer", view);
    if (buffer.member("uri") != nullptr || &buffer != &m_buffers->items.front()) {
      throw fault(buffer, "a buffer in another file than this one");
    }
    const std::uint64_t bufferBytes = whole(buffer, "byteLength", std::nullopt);
    if (bufferBytes > m_binBytes) {
      throw fault(buffer, "the buffer's " + std::to_string(bufferBytes) +
                              " bytes are more than the binary chunk's " +
                              std::to_string(m_binBytes));
    }
    const std::uint64_t viewAt = whole(view, "byteOffset", 0);
    const std::uint64_t viewBytes = whole(view, "byteLength", std::nullopt);
    if (viewAt > bufferBytes || viewBytes > bufferBytes - viewAt) {
      throw fault(view, "the buffer view reaches past the end of its buffer");
    }
    const std::uint64_t stride = whole(view, "byteStride", elementSize);
    if (stride < elementSize || stride > 252) {
      throw fault(view, "a byte stride of " + std::to_string(stride) + " for elements of " +
                            std::to_string(elementSize) + " bytes");
    }
    const std::uint64_t accessorAt = whole(accessor, "byteOffset", 0);
    // stride <= 252 and count <= 2^53: no product overflows.
    if (count > 0 &&
        (accessorAt > viewBytes || (count - 1) * stride + elementSize > viewBytes - accessorAt)) {
      throw fault(accessor, "the accessor's " + std::to_string(count) +
                                " elements reach past the end of its buffer view");
    }
    return {m_binAt + viewAt + accessorAt, stride};
  }

  std::string typeOf(const JsonValue& accessor) const {
    const JsonValue* type = accessor.member("type");
    if (type == nullptr || type->kind != JsonValue::Kind::string) {
      throw fault(accessor, "an accessor without its type");
    }
    return type->text;
  }

  void addPrimitive(const JsonValue& json) {
    requireKind(json, JsonValue::Kind::object, "a primitive");
    Primitive primitive;
    const std::uint64_t mode = whole(json, "mode", 4);
    if (mode != 4 && mode != 0) {
      throw fault(json, "a primitive of mode " + std::to_string(mode) +
                            ": only triangles (4) and points (0) are read");
    }
    primitive.triangles = mode == 4;
    const JsonValue* attributes = json.member("attributes");
    if (attributes == nullptr || attributes->member("POSITION") == nullptr) {
      throw fault(json, "a primitive without positions");
    }
    for (const JsonMember& member : attributes->members) {
      m_vertexAttributes =
          m_vertexAttributes || member.name == "NORMAL" || member.name.starts_with("TEXCOORD_");
    }
    const std::uint64_t accessor = whole(*attributes, "POSITION", std::nullopt);
    const JsonValue& positions = entry(m_accessors, accessor, "accessor", *attributes);
    if (whole(positions, "componentType", std::nullopt) != 5126 || typeOf(positions) != "VEC3") {
      throw fault(positions, "positions that are not float VEC3, which this reader takes alone");
    }
    primitive.vertices = whole(positions, "count", std::nullopt);
    const Placed placedPositions = place(positions, primitive.vertices, 12);
    primitive.base = blockOf(accessor, placedPositions, primitive.vertices, positions);
    if (json.member("indices") != nullptr) {
      const JsonValue& indices =
          entry(m_accessors, whole(json, "indices", std::nullopt), "accessor", json);
      const std::uint64_t type = whole(indices, "componentType", std::nullopt);
      primitive.indexSize = type == 5121 ? 1 : type == 5123 ? 2 : type == 5125 ? 4 : 0;
      if (primitive.indexSize == 0 || typeOf(indices) != "SCALAR") {
        throw fault(indices, "indices that are not unsigned 8-, 16- or 32-bit scalars");
      }
      primitive.indexCount = whole(indices, "count", std::nullopt);
      const Placed placed = place(indices, primitive.indexCount, primitive.indexSize);
      if (placed.stride != primitive.indexSize) {
        throw fault(indices, "indices with a byte stride of their own");
      }
      primitive.indicesAt = placed.at;
    }
    const std::uint64_t corners =
        primitive.indexSize > 0 ? primitive.indexCount : primitive.vertices;
    if (primitive.triangles && corners % 3 != 0) {
      throw fault(json, "a triangle primitive of " + std::to_string(corners) +
                            " corners, not a multiple of 3");
    }
    // Each primitive's own corners lie in the binary chunk once: read back, no file gives
    // more than its bytes hold.
    m_cornerBytes += primitive.indexSize > 0 ? primitive.indexCount * primitive.indexSize
                                             : primitive.vertices * 12;
    if (primitive.triangles && m_cornerBytes > m_binBytes) {
      throw fault(json, "the primitives' corners take " + std::to_string(m_cornerBytes) +
                            " bytes, more than the binary chunk's " + std::to_string(m_binBytes) +
                            ": they use the same data more than once");
    }
    m_primitives.push_back(primitive);
  }

  // The first vertex of the accessor's block, a new block when the accessor is new.
  std::uint64_t blockOf(std::uint64_t accessor, const Placed& placed, std::uint64_t vertices,
                        const JsonValue& json) {
    for (const PositionBlock& block : m_blocks) {
      if (block.accessor == accessor) {
        return block.base;
      }
    }
    const std::uint64_t base =
        m_blocks.empty() ? 0 : m_blocks.back().base + m_blocks.back().vertices;
    if ((base + vertices) * 12 > m_binBytes) {
      throw fault(json, "the position accessors' " + std::to_string(base + vertices) +
                            " vertices are more than the binary chunk's " +
                            std::to_string(m_binBytes) + " bytes hold");
    }
    m_blocks.push_back({accessor, placed.at, placed.stride, vertices, base});
    return base;
  }

  std::uint64_t m_jsonAt;
  std::uint64_t m_binAt;
  std::uint64_t m_binBytes;
  const JsonValue* m_buffers = nullptr;
  const JsonValue* m_views = nullptr;
  const JsonValue* m_accessors = nullptr;
  std::vector<Primitive> m_primitives;
  std::vector<PositionBlock> m_blocks;
  std::uint64_t m_cornerBytes = 0;
  bool m_vertexAttributes = false;
};

class GlbInput final : public MeshInput {
 public:
  explicit GlbInput(RereadableSource& source) : m_source(source) { readLayout(); }

  MeshCounts count() override {
    MeshCounts counts;
    if (!m_blocks.empty()) {
      counts.vertices = m_blocks.back().base + m_blocks.back().vertices;
    }
    for (const Primitive& primitive : m_primitives) {
      counts.polygons += primitive.triangleCount();
    }
    return counts;
  }

  bool carriesVertexAttributes() const override { return m_vertexAttributes; }

  void readVertices(const VertexTaker& take) override {
    m_source.rewind();
    SourceCursor cursor(m_source);
    for (const PositionBlock& block : m_blocks) {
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

  void readPolygons(const PolygonTaker& take) override {
    m_source.rewind();
    SourceCursor cursor(m_source);
    for (const Primitive& primitive : m_primitives) {
      if (primitive.triangles) {
        readTriangles(cursor, primitive, primitive.base, take);
      }
    }
  }

 private:
  static void readTriangles(SourceCursor& cursor, const Primitive& primitive, std::uint64_t base,
                            const PolygonTaker& take) {
    std::uint64_t corners[3];
    if (primitive.indexSize == 0) {
      for (std::uint64_t first = 0; first < primitive.vertices; first += 3) {
        corners[0] = base + first;
        corners[1] = base + first + 1;
        corners[2] = base + first + 2;
        take(corners);
      }
      return;
    }
    cursor.seek(primitive.indicesAt, "its indices");
    for (std::uint64_t i = 0; i < primitive.indexCount; ++i) {
      const std::uint64_t at = cursor.offset();
      char bytes[4];
      cursor.read(bytes, static_cast<std::size_t>(primitive.indexSize), "the indices");
      const std::uint64_t index = primitive.indexSize == 1   ? load<std::uint8_t>(bytes)
                                  : primitive.indexSize == 2 ? load<std::uint16_t>(bytes)
                                                             : load<std::uint32_t>(bytes);
      if (index >= primitive.vertices) {
        throw MeshSyntaxError::atByte(at, "index " + std::to_string(index) +
                                              " names no vertex (the primitive has " +
                                              std::to_string(primitive.vertices) + ")");
      }
      corners[i % 3] = base + index;
      if (i % 3 == 2) {
        take(corners);
      }
    }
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
      const JsonValue root = parseJson(json);
      const GltfLayout layout(root, jsonAt, binAt, binBytes);
      m_primitives = layout.primitives();
      m_blocks = layout.blocks();
      m_vertexAttributes = layout.vertexAttributes();
    } catch (const JsonSyntaxError& error) {
      throw MeshSyntaxError::atByte(jsonAt + error.offset(), error.what());
    }
  }

  RereadableSource& m_source;
  std::vector<Primitive> m_primitives;
  std::vector<PositionBlock> m_blocks;
  bool m_vertexAttributes = false;
};

}  // namespace

std::unique_ptr<MeshInput> openGlbInput(RereadableSource& source) {
  return std::make_unique<GlbInput>(source);
}

}  // namespace orbiform::formats
