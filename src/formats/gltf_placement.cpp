#include "formats/gltf_placement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

#include "formats/mesh_reader.h"

namespace orbiform::formats {
namespace {

using Kind = JsonText::Kind;
using At = std::optional<std::uint64_t>;

// A primitive as the JSON names it: where it stands, its accessors and its mode.
struct PrimitiveRef {
  std::uint32_t at = 0;
  std::uint32_t positions = 0;
  std::uint32_t indices = noIndices;
  bool triangles = true;
};

// An accessor a primitive uses: its number, where it stands, its view and its use.
struct AccessorRef {
  std::uint32_t index = 0;
  std::uint32_t at = 0;
  std::uint32_t view = 0;
  bool positions = false;
};

// A buffer view an accessor uses; its stride, noStride when it has none.
constexpr std::uint64_t noStride = ~std::uint64_t{0};
struct ViewRef {
  std::uint32_t index = 0;
  std::uint32_t at = 0;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint64_t stride = noStride;
};

// The place in a list sorted by number of the entry of that number, which is there.
template <typename Entry>
std::size_t placeOf(const std::vector<Entry>& entries, std::uint32_t index) {
  return static_cast<std::size_t>(std::lower_bound(entries.begin(), entries.end(), index,
                                                   [](const Entry& entry, std::uint32_t wanted) {
                                                     return entry.index < wanted;
                                                   }) -
                                  entries.begin());
}

// The JSON walked in as few passes as its order allows: the root's members, the meshes'
// primitives, then only the accessors, views and buffer they use, each in one walk of its list
// (by number, so that a list of any length costs no index of its own).
class Placer {
 public:
  Placer(const JsonText& json, std::uint64_t jsonAt, std::uint64_t binAt, std::uint64_t binBytes)
      : m_json(json), m_jsonAt(jsonAt), m_binAt(binAt), m_binBytes(binBytes) {}

  GltfPlacement place() {
    const std::uint64_t root = m_json.root();
    requireKind(root, Kind::object, "the JSON");
    const auto [required, buffers, views, accessors, meshes] =
        pick<5>(root, {"extensionsRequired", "buffers", "bufferViews", "accessors", "meshes"});
    if (required) {
      requireKind(*required, Kind::array, "extensionsRequired");
      m_json.forEachItem(*required, [&](std::uint64_t index, std::uint64_t first) {
        if (index == 0) {
          throw fault(first,
                      "the file needs the extension " +
                          (m_json.kind(first) == Kind::string ? "'" + m_json.string(first) + "'"
                                                              : std::string("named")) +
                          ", which this reader does not know");
        }
      });
    }
    m_buffers = listOf(buffers, "buffers", m_bufferCount);
    m_views = listOf(views, "bufferViews", m_viewCount);
    m_accessors = listOf(accessors, "accessors", m_accessorCount);
    m_meshes = meshes;
    if (listOf(meshes, "meshes", m_meshCount)) {
      // Counted first, so that the list is made once at its size.
      std::uint64_t primitives = 0;
      m_json.forEachItem(*meshes, [&](std::uint64_t, std::uint64_t mesh) {
        if (const At list = m_json.member(mesh, "primitives")) {
          m_json.forEachItem(*list, [&](std::uint64_t, std::uint64_t) { ++primitives; });
        }
      });
      m_primitives.reserve(static_cast<std::size_t>(primitives));
      m_json.forEachItem(*meshes, [&](std::uint64_t, std::uint64_t mesh) { takeMesh(mesh); });
    }
    readAccessors();
    readViews();
    placeAccessors();
    GltfPlacement placement;
    placement.blocks = positionBlocks();
    placement.textures = placeExtras(Extra::texture, placement.blocks);
    placement.vertexNormals = placeExtras(Extra::normal, placement.blocks);
    placement.triangles = trianglePrimitives();
    placement.accessors = std::move(m_placed);
    placement.texture = m_texture;
    placement.normals = m_normals;
    const auto fileAt = [&](const PlacedPrimitive& primitive) {
      return primitive.indices == noIndices ? 0 : placement.accessors[primitive.indices].at;
    };
    std::stable_sort(
        placement.triangles.begin(), placement.triangles.end(),
        [&](const PlacedPrimitive& a, const PlacedPrimitive& b) { return fileAt(a) < fileAt(b); });
    return placement;
  }

 private:
  MeshSyntaxError fault(std::uint64_t at, const std::string& message) const {
    return MeshSyntaxError::atByte(m_jsonAt + at, message);
  }

  void requireKind(std::uint64_t at, Kind kind, const std::string& what) const {
    if (m_json.kind(at) != kind) {
      throw fault(at, what + " is not " + (kind == Kind::object ? "an object" : "an array"));
    }
  }

  // Where the members of these names start, each the last where it repeats.
  template <std::size_t N>
  std::array<At, N> pick(std::uint64_t object, const std::array<std::string_view, N>& names) const {
    std::array<At, N> found{};
    m_json.forEachMember(object, [&](std::string_view name, std::uint64_t value) {
      for (std::size_t i = 0; i < N; ++i) {
        if (name == names[i]) {
          found[i] = value;
        }
      }
    });
    return found;
  }

  // An array the root names, and how many items it holds.
  At listOf(At list, const char* name, std::uint64_t& count) const {
    count = 0;
    if (list) {
      requireKind(*list, Kind::array, name);
      m_json.forEachItem(*list, [&](std::uint64_t, std::uint64_t) { ++count; });
    }
    return list;
  }

  // A whole number from 0 up to 2^53, the member's value or `fallback` where it is absent.
  std::uint64_t whole(std::uint64_t object, At value, const char* name,
                      std::optional<std::uint64_t> fallback) const {
    if (!value) {
      if (!fallback) {
        throw fault(object, std::string("'") + name + "' is missing");
      }
      return *fallback;
    }
    const double number = m_json.kind(*value) == Kind::number ? m_json.number(*value) : -1;
    if (number < 0 || number > 0x1p53 || std::floor(number) != number) {
      throw fault(*value, std::string("'") + name + "' is not a whole number from 0 to 2^53");
    }
    return static_cast<std::uint64_t>(number);
  }

  // The number of an entry of a list of `count`; a list holds fewer than 2^32 entries, the
  // JSON being far shorter.
  std::uint32_t entry(std::uint64_t object, At value, const char* name, std::uint64_t count,
                      const char* what) const {
    const std::uint64_t index = whole(object, value, name, std::nullopt);
    if (index >= count) {
      throw fault(object, std::string(what) + " " + std::to_string(index) + " does not exist");
    }
    return static_cast<std::uint32_t>(index);
  }

  void takeMesh(std::uint64_t mesh) {
    requireKind(mesh, Kind::object, "a mesh");
    const At primitives = m_json.member(mesh, "primitives");
    if (!primitives) {
      throw fault(mesh, "a mesh without primitives");
    }
    requireKind(*primitives, Kind::array, "a mesh's primitives");
    m_json.forEachItem(*primitives,
                       [&](std::uint64_t, std::uint64_t primitive) { takePrimitive(primitive); });
  }

  void takePrimitive(std::uint64_t at) {
    requireKind(at, Kind::object, "a primitive");
    const auto [modeAt, attributes, indices] = pick<3>(at, {"mode", "attributes", "indices"});
    const std::uint64_t mode = whole(at, modeAt, "mode", 4);
    if (mode != 4 && mode != 0) {
      throw fault(at, "a primitive of mode " + std::to_string(mode) +
                          ": only triangles (4) and points (0) are read");
    }
    const At positions = attributes ? m_json.member(*attributes, "POSITION") : std::nullopt;
    if (!positions) {
      throw fault(at, "a primitive without positions");
    }
    m_json.forEachMember(*attributes, [&](std::string_view name, std::uint64_t) {
      m_texture = m_texture || name.starts_with("TEXCOORD_");
      m_normals = m_normals || name == "NORMAL";
    });
    PrimitiveRef primitive;
    primitive.at = static_cast<std::uint32_t>(at);
    primitive.triangles = mode == 4;
    primitive.positions = entry(*attributes, positions, "POSITION", m_accessorCount, "accessor");
    if (indices) {
      primitive.indices = entry(at, indices, "indices", m_accessorCount, "accessor");
    }
    m_primitives.push_back(primitive);
  }

  std::string typeOf(std::uint64_t accessor, At type) const {
    if (!type || m_json.kind(*type) != Kind::string) {
      throw fault(accessor, "an accessor without its type");
    }
    return m_json.string(*type);
  }

  // The accessors the primitives use, in one walk of the list: each checked for its use.
  void readAccessors() {
    if (m_primitives.empty()) {
      return;
    }
    std::vector<bool> asPositions(m_accessorCount), asIndices(m_accessorCount);
    for (const PrimitiveRef& primitive : m_primitives) {
      asPositions[primitive.positions] = true;
      if (primitive.indices != noIndices) {
        asIndices[primitive.indices] = true;
      }
    }
    std::size_t used = 0;
    for (std::size_t i = 0; i < asPositions.size(); ++i) {
      if (asPositions[i] || asIndices[i]) {
        ++used;
      }
    }
    m_accessorRefs.reserve(used);
    m_placed.reserve(used);
    m_json.forEachItem(*m_accessors, [&](std::uint64_t index, std::uint64_t at) {
      if (asPositions[index] || asIndices[index]) {
        takeAccessor(static_cast<std::uint32_t>(index), at, asPositions[index], asIndices[index]);
      }
    });
  }

  void takeAccessor(std::uint32_t index, std::uint64_t at, bool positions, bool indices) {
    requireKind(at, Kind::object, "accessor");
    const auto [type, component, countAt, sparse, view, offset] =
        pick<6>(at, {"type", "componentType", "count", "sparse", "bufferView", "byteOffset"});
    PlacedAccessor placed;
    if (positions) {
      if (whole(at, component, "componentType", std::nullopt) != 5126 ||
          typeOf(at, type) != "VEC3") {
        throw fault(at, "positions that are not float VEC3, which this reader takes alone");
      }
      placed.size = 12;
    }
    if (indices) {
      const std::uint64_t kind = whole(at, component, "componentType", std::nullopt);
      placed.size = kind == 5121 ? 1 : kind == 5123 ? 2 : kind == 5125 ? 4 : 0;
      if (placed.size == 0 || typeOf(at, type) != "SCALAR") {
        throw fault(at, "indices that are not unsigned 8-, 16- or 32-bit scalars");
      }
    }
    placed.count = whole(at, countAt, "count", std::nullopt);
    if (sparse) {
      throw fault(at, "a sparse accessor, which this reader does not take");
    }
    if (!view) {
      throw fault(at, "an accessor without a buffer view");
    }
    const std::uint32_t viewIndex = entry(at, view, "bufferView", m_viewCount, "buffer view");
    // Its own offset until placed in the file.
    placed.at = whole(at, offset, "byteOffset", 0);
    m_accessorRefs.push_back({index, static_cast<std::uint32_t>(at), viewIndex, positions});
    m_placed.push_back(placed);
  }

  // The views the accessors use, in one walk of the list.
  void readViews() {
    if (m_accessorRefs.empty()) {
      return;
    }
    std::vector<bool> used(m_viewCount);
    for (const AccessorRef& accessor : m_accessorRefs) {
      used[accessor.view] = true;
    }
    m_viewRefs.reserve(static_cast<std::size_t>(std::count(used.begin(), used.end(), true)));
    m_json.forEachItem(*m_views, [&](std::uint64_t index, std::uint64_t at) {
      if (used[index]) {
        takeView(static_cast<std::uint32_t>(index), at);
      }
    });
  }

  void takeView(std::uint32_t index, std::uint64_t at) { m_viewRefs.push_back(viewAt(index, at)); }

  ViewRef viewAt(std::uint32_t index, std::uint64_t at) {
    requireKind(at, Kind::object, "buffer view");
    const auto [buffer, offset, length, stride] =
        pick<4>(at, {"buffer", "byteOffset", "byteLength", "byteStride"});
    const std::uint64_t bufferBytes =
        bufferLength(entry(at, buffer, "buffer", m_bufferCount, "buffer"));
    ViewRef view;
    view.index = index;
    view.at = static_cast<std::uint32_t>(at);
    view.offset = whole(at, offset, "byteOffset", 0);
    view.length = whole(at, length, "byteLength", std::nullopt);
    if (view.offset > bufferBytes || view.length > bufferBytes - view.offset) {
      throw fault(at, "the buffer view reaches past the end of its buffer");
    }
    if (stride) {
      view.stride = whole(at, stride, "byteStride", std::nullopt);
    }
    return view;
  }

  // The bytes of the buffer of that number: the first alone, held in the binary chunk.
  std::uint64_t bufferLength(std::uint32_t index) {
    if (index == 0 && m_firstBuffer) {
      return *m_firstBuffer;
    }
    At at;
    m_json.forEachItem(*m_buffers, [&](std::uint64_t each, std::uint64_t value) {
      if (each == index) {
        at = value;
      }
    });
    requireKind(*at, Kind::object, "buffer");
    const auto [uri, length] = pick<2>(*at, {"uri", "byteLength"});
    if (uri || index != 0) {
      throw fault(*at, "a buffer in another file than this one");
    }
    const std::uint64_t bytes = whole(*at, length, "byteLength", std::nullopt);
    if (bytes > m_binBytes) {
      throw fault(*at, "the buffer's " + std::to_string(bytes) +
                           " bytes are more than the binary chunk's " + std::to_string(m_binBytes));
    }
    m_firstBuffer = bytes;
    return bytes;
  }

  // Where each accessor's data start in the file and the stride of its elements, once its
  // elements are known to lie inside its view.
  void placeAccessors() {
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
      const AccessorRef& accessor = m_accessorRefs[i];
      PlacedAccessor& placed = m_placed[i];
      const ViewRef& view = m_viewRefs[placeOf(m_viewRefs, accessor.view)];
      placeIn(view, accessor.at, placed);
      if (!accessor.positions && placed.stride != placed.size) {
        throw fault(accessor.at, "indices with a byte stride of their own");
      }
    }
  }

  // The accessor at `at`, its own offset in `placed.at`, placed in the file within its view.
  void placeIn(const ViewRef& view, std::uint64_t at, PlacedAccessor& placed) const {
    const std::uint64_t stride = view.stride == noStride ? placed.size : view.stride;
    if (stride < placed.size || stride > 252) {
      throw fault(view.at, "a byte stride of " + std::to_string(stride) + " for elements of " +
                               std::to_string(placed.size) + " bytes");
    }
    const std::uint64_t offset = placed.at;
    // stride <= 252 and count <= 2^53: no product overflows.
    if (placed.count > 0 && (offset > view.length ||
                             (placed.count - 1) * stride + placed.size > view.length - offset)) {
      throw fault(at, "the accessor's " + std::to_string(placed.count) +
                          " elements reach past the end of its buffer view");
    }
    placed.at = m_binAt + view.offset + offset;
    placed.stride = stride;
  }

  enum class Extra { texture, normal };

  // The texture points or normals a vertex at a time, as far as the JSON gives them so; a fault
  // found in them is kept for the read that carries them.
  PlacedExtras placeExtras(Extra extra, const std::vector<PositionBlock>& blocks) {
    PlacedExtras extras;
    const char* const name = extra == Extra::texture ? "TEXCOORD_0" : "NORMAL";
    // Each primitive's attributes again, in the order of m_primitives, rather than kept for
    // each of what may be millions of primitives.
    const auto forEachNamed = [&](const auto& take) {
      std::size_t k = 0;
      m_json.forEachItem(*m_meshes, [&](std::uint64_t, std::uint64_t mesh) {
        m_json.forEachItem(*m_json.member(mesh, "primitives"),
                           [&](std::uint64_t, std::uint64_t at) {
                             const std::uint64_t attributes = *m_json.member(at, "attributes");
                             take(m_primitives[k++], attributes, m_json.member(attributes, name));
                           });
      });
    };
    bool all = !m_primitives.empty();
    forEachNamed([&](const PrimitiveRef&, std::uint64_t, At value) { all = all && value; });
    if (!all) {
      return extras;
    }
    try {
      // (the positions' place in m_placed, the accessor of their values), one a block.
      std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
      forEachNamed([&](const PrimitiveRef& primitive, std::uint64_t attributes, At value) {
        const std::uint32_t number = entry(attributes, value, name, m_accessorCount, "accessor");
        const auto positions =
            static_cast<std::uint32_t>(placeOf(m_accessorRefs, primitive.positions));
        if (m_placed[positions].count > 0) {
          pairs.emplace_back(positions, number);
        }
      });
      std::sort(pairs.begin(), pairs.end());
      pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
      if (!oneToOne(pairs, blocks)) {
        return extras;
      }
      extras.byVertex = true;
      extras.accessors = placeValues(extra, pairs);
    } catch (const MeshSyntaxError& error) {
      extras.fault = error;
      extras.accessors.clear();
    }
    return extras;
  }

  // Whether each block's positions are one accessor that names one accessor of values, which
  // no other names.
  bool oneToOne(std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs,
                const std::vector<PositionBlock>& blocks) const {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      if (i > 0 && pairs[i - 1].first == pairs[i].first) {
        return false;
      }
      const PlacedAccessor& positions = m_placed[pairs[i].first];
      const auto block = std::find_if(blocks.begin(), blocks.end(), [&](const PositionBlock& b) {
        return b.base == positions.base;
      });
      if (block == blocks.end() || block->at != positions.at ||
          block->vertices != positions.count) {
        return false;
      }
    }
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    return std::adjacent_find(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
             return a.second == b.second;
           }) == pairs.end();
  }

  // The accessors of values placed in the file, each checked as positions are, in file order:
  // `base` the vertex of the first element.
  std::vector<PlacedAccessor> placeValues(
      Extra extra, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
    if (pairs.empty()) {
      return {};
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byNumber = pairs;
    std::sort(byNumber.begin(), byNumber.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<PlacedAccessor> placed(byNumber.size());
    std::vector<std::pair<std::uint64_t, std::uint32_t>> views(byNumber.size());  // (at, view)
    std::size_t next = 0;
    m_json.forEachItem(*m_accessors, [&](std::uint64_t index, std::uint64_t at) {
      if (next == byNumber.size() || index != byNumber[next].second) {
        return;
      }
      const PlacedAccessor& positions = m_placed[byNumber[next].first];
      requireKind(at, Kind::object, "accessor");
      const auto [type, component, countAt, sparse, view, offset, normalizedAt] = pick<7>(
          at,
          {"type", "componentType", "count", "sparse", "bufferView", "byteOffset", "normalized"});
      const bool texture = extra == Extra::texture;
      const std::uint64_t kind = whole(at, component, "componentType", std::nullopt);
      const bool normalized = normalizedAt && m_json.kind(*normalizedAt) == Kind::boolean &&
                              m_json.isTrue(*normalizedAt);
      // Texture points may be unsigned 8- or 16-bit numbers normalized to [0, 1].
      const std::uint64_t bytes = kind == 5126              ? 4
                                  : !texture || !normalized ? 0
                                  : kind == 5121            ? 1
                                  : kind == 5123            ? 2
                                                            : 0;
      if (bytes == 0 || typeOf(at, type) != (texture ? "VEC2" : "VEC3")) {
        throw fault(at, texture ? "texture coordinates that are not float, or normalized "
                                  "unsigned 8- or 16-bit, VEC2"
                                : "normals that are not float VEC3");
      }
      PlacedAccessor& values = placed[next];
      values.size = (texture ? 2 : 3) * bytes;
      values.count = whole(at, countAt, "count", std::nullopt);
      if (values.count != positions.count) {
        throw fault(at, std::string(texture ? "texture coordinates" : "normals") + " of " +
                            std::to_string(values.count) + " elements for " +
                            std::to_string(positions.count) + " positions");
      }
      if (sparse) {
        throw fault(at, "a sparse accessor, which this reader does not take");
      }
      if (!view) {
        throw fault(at, "an accessor without a buffer view");
      }
      views[next] = {at, entry(at, view, "bufferView", m_viewCount, "buffer view")};
      values.at = whole(at, offset, "byteOffset", 0);
      values.base = positions.base;
      ++next;
    });
    // Their views, in one walk of the list.
    std::vector<std::size_t> order(placed.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return views[a].second < views[b].second; });
    std::size_t done = 0;
    m_json.forEachItem(*m_views, [&](std::uint64_t index, std::uint64_t at) {
      if (done < order.size() && views[order[done]].second == index) {
        const ViewRef view = viewAt(static_cast<std::uint32_t>(index), at);
        for (; done < order.size() && views[order[done]].second == index; ++done) {
          placeIn(view, views[order[done]].first, placed[order[done]]);
        }
      }
    });
    std::sort(placed.begin(), placed.end(),
              [](const PlacedAccessor& a, const PlacedAccessor& b) { return a.at < b.at; });
    return placed;
  }

  // The position accessors' elements in file order, in blocks: one that starts on an element
  // of the block before, at its stride, shares the block's vertices; one that starts between
  // them is refused, as its vertices would need the file read backwards.
  std::vector<PositionBlock> positionBlocks() {
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < m_placed.size(); ++i) {
      if (m_accessorRefs[i].positions && m_placed[i].count > 0) {
        order.push_back(static_cast<std::uint32_t>(i));
      }
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return m_placed[a].at < m_placed[b].at;
    });
    std::vector<PositionBlock> blocks;
    std::vector<std::uint32_t> blockOf(m_placed.size());
    for (const std::uint32_t i : order) {
      PlacedAccessor& placed = m_placed[i];
      if (!blocks.empty()) {
        PositionBlock& last = blocks.back();
        if (placed.at < last.at + (last.vertices - 1) * last.stride + 12) {
          if (placed.stride != last.stride || (placed.at - last.at) % last.stride != 0) {
            throw fault(m_accessorRefs[i].at,
                        "positions that share bytes of the file with another accessor's but not "
                        "its elements, which this reader does not take");
          }
          placed.base = (placed.at - last.at) / last.stride;
          last.vertices = std::max(last.vertices, placed.base + placed.count);
          blockOf[i] = static_cast<std::uint32_t>(blocks.size() - 1);
          continue;
        }
      }
      placed.base = 0;
      blockOf[i] = static_cast<std::uint32_t>(blocks.size());
      blocks.push_back({placed.at, placed.stride, placed.count, 0});
    }
    // Disjoint spans of the binary chunk, of 12 bytes at least a vertex: no sum overflows.
    std::uint64_t base = 0;
    for (PositionBlock& block : blocks) {
      block.base = base;
      base += block.vertices;
    }
    for (const std::uint32_t i : order) {
      m_placed[i].base += blocks[blockOf[i]].base;
    }
    return blocks;
  }

  // The primitives of triangles that have corners; each primitive's own corners lie in the
  // binary chunk once: read back, no file gives more than its bytes hold.
  std::vector<PlacedPrimitive> trianglePrimitives() {
    std::vector<PlacedPrimitive> triangles;
    triangles.reserve(static_cast<std::size_t>(
        std::count_if(m_primitives.begin(), m_primitives.end(),
                      [](const PrimitiveRef& primitive) { return primitive.triangles; })));
    std::uint64_t cornerBytes = 0;
    for (const PrimitiveRef& primitive : m_primitives) {
      PlacedPrimitive placed;
      placed.positions = static_cast<std::uint32_t>(placeOf(m_accessorRefs, primitive.positions));
      const PlacedAccessor* corners = &m_placed[placed.positions];
      if (primitive.indices != noIndices) {
        placed.indices = static_cast<std::uint32_t>(placeOf(m_accessorRefs, primitive.indices));
        corners = &m_placed[placed.indices];
      }
      if (primitive.triangles && corners->count % 3 != 0) {
        throw fault(primitive.at, "a triangle primitive of " + std::to_string(corners->count) +
                                      " corners, not a multiple of 3");
      }
      cornerBytes += corners->count * corners->size;
      if (primitive.triangles && cornerBytes > m_binBytes) {
        throw fault(primitive.at, "the primitives' corners take " + std::to_string(cornerBytes) +
                                      " bytes, more than the binary chunk's " +
                                      std::to_string(m_binBytes) +
                                      ": they use the same data more than once");
      }
      if (primitive.triangles && corners->count > 0) {
        triangles.push_back(placed);
      }
    }
    return triangles;
  }

  const JsonText& m_json;
  std::uint64_t m_jsonAt;
  std::uint64_t m_binAt;
  std::uint64_t m_binBytes;
  At m_buffers, m_views, m_accessors, m_meshes;
  std::uint64_t m_bufferCount = 0, m_viewCount = 0, m_accessorCount = 0, m_meshCount = 0;
  std::optional<std::uint64_t> m_firstBuffer;
  bool m_texture = false;
  bool m_normals = false;
  std::vector<PrimitiveRef> m_primitives;
  // In the accessors' order, by number.
  std::vector<AccessorRef> m_accessorRefs;
  std::vector<PlacedAccessor> m_placed;
  std::vector<ViewRef> m_viewRefs;
};

}  // namespace

GltfPlacement placeGltfData(const JsonText& json, std::uint64_t jsonAt, std::uint64_t binAt,
                            std::uint64_t binBytes) {
  return Placer(json, jsonAt, binAt, binBytes).place();
}

}  // namespace orbiform::formats
