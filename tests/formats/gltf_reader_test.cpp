// Binary glTF read back: what the writer makes, what other tools commonly make, and hostile
// files refused where the fault is.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "formats/mesh_reader.h"
#include "support/error_message.h"
#include "support/memory_source.h"
#include "support/recording_sinks.h"
#include "support/same_bytes.h"
#include "support/world_file_bytes.h"

namespace orbiform::formats {
namespace {

using testing::MemorySource;
using testing::RecordingSink;
using testing::SinkRecord;

// Converts a world file to a binary glTF in memory with default options, so the round-trip test
// gets its input from the writer itself. The recorded bytes are the whole output.
std::string glbOf(const std::string& world) {
  MemorySource source(world);
  SinkRecord record;
  RecordingSink sink(record);
  convert(source, Format::world, Format::glb, sink, {});
  return record.bytes;
}

// Read in pieces of 7 bytes, so that every refill is reached.
std::string backToWorld(const std::string& glb) {
  MemorySource source(glb, 7);
  SinkRecord record;
  RecordingSink sink(record);
  convert(source, Format::glb, Format::world, sink, {});
  return record.bytes;
}

// Reads the file all the way through backToWorld, so a fault met while the data are read, such as
// a bad coordinate, is reported as well as one in the header or JSON. "F" stands in the message
// where a file's name would.
std::optional<std::string> refusalOf(const std::string& glb) {
  return testing::messageOf<MeshSyntaxError>(
      [&] { backToWorld(glb); },
      [](const MeshSyntaxError& error) { return describeMeshError("F", error); });
}

// Appends the value's own bytes in the host's order, and glTF numbers are little-endian, so these
// files come out right on a little-endian host. The type of the argument sets the width: a bare
// std::size_t would put 8 bytes where a header field has 4, hence the casts in the callers.
template <typename T>
void put(std::string& bytes, T value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A binary glTF of this JSON and binary chunk, each padded to four bytes; `length` overrides
// the header's total.
std::string glb(std::string json, std::string bin, std::optional<std::uint32_t> length = {}) {
  // The outer % 4 makes a size already whole add nothing instead of 4: 251 bytes get 1, 252 get 0.
  // JSON is filled with blanks, which its grammar allows after the value. Both chunks are padded
  // before their sizes are written, so the chunk lengths count the padding.
  json.append((4 - json.size() % 4) % 4, ' ');
  bin.append((4 - bin.size() % 4) % 4, '\0');
  std::string out;
  put(out, std::uint32_t{0x46546C67});
  put(out, std::uint32_t{2});
  // 12 bytes of file header and 8 of header before each chunk: glb("{}", "") comes to 12 + 8 + 4 +
  // 8 + 0 = 32. The JSON thus starts at byte 20 of the file, and the binary data 8 bytes after the
  // padded JSON ends.
  put(out, length.value_or(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size())));
  put(out, static_cast<std::uint32_t>(json.size()));
  put(out, std::uint32_t{0x4E4F534A});
  out += json;
  // An empty `bin` still gets its chunk header, with a length of 0, so the total above holds in
  // that case too.
  put(out, static_cast<std::uint32_t>(bin.size()));
  put(out, std::uint32_t{0x004E4942});
  out += bin;
  return out;
}

// Four bytes a number, so a position is 12 bytes and three corners are 36; the offsets and lengths
// in the JSON below count on this.
std::string floats(std::initializer_list<float> values) {
  std::string bytes;
  for (const float value : values) {
    put(bytes, value);
  }
  return bytes;
}

// Three corners of a triangle, Y up: (0,0,0), (1,0,0), (0,0,-1), which is (0,1,0) Z up.
const std::string corners = floats({0, 0, 0, 1, 0, 0, 0, 0, -1});
// A glTF point (x, y, z) becomes (x, -z, y), and a triangle's corners are listed last to first: 0,
// 1, 2 is written 2 , 1 , 0.
const std::string triangleWorld =
    " 3 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n";

// One buffer of `bytes`, one view of it, and these accessors and primitives.
std::string gltfJson(std::size_t bytes, const std::string& views, const std::string& accessors,
                     const std::string& primitives) {
  // `bytes` is only what the JSON claims and is not checked against the binary chunk, so a test
  // can make the two disagree. The refusal tests expect exact byte offsets counted through this
  // text: changing its wording or the order of its members moves them.
  return R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":)" + std::to_string(bytes) +
         R"(}],"bufferViews":[)" + views + R"(],"accessors":[)" + accessors +
         R"(],"meshes":[{"primitives":[)" + primitives + "]}]}";
}
// `extra` goes in just before the closing brace, so it must bring its own leading comma, as in
// ,"byteStride":24.
std::string view(std::size_t offset, std::size_t length, const std::string& extra = "") {
  return R"({"buffer":0,"byteOffset":)" + std::to_string(offset) + R"(,"byteLength":)" +
         std::to_string(length) + extra + "}";
}
// `type` is glTF's component type: 5126 float, 5125, 5123 and 5121 unsigned integers of 32, 16 and
// 8 bits. `extra` follows the other members and brings its own comma, so it can also repeat one of
// them, as the case with a second 'count' does.
std::string accessor(int viewIndex, int type, std::size_t count, const char* shape,
                     const std::string& extra = "") {
  return R"({"bufferView":)" + std::to_string(viewIndex) + R"(,"componentType":)" +
         std::to_string(type) + R"(,"count":)" + std::to_string(count) + R"(,"type":")" + shape +
         "\"" + extra + "}";
}

// The writer's glTF of a whole-number sphere reads back as the world file of its triangles:
// the same digits, and each band split along the diagonal orbiform --triangles takes.
TEST(GlbReader, TheWritersSphereReadsBackAsItsTriangles) {
  for (const auto& [n, lines] : {std::pair{30, 15}, std::pair{3, 2}, std::pair{7, 1}}) {
    SCOPED_TRACE(::testing::Message() << n << " x " << lines);
    SphereSettings settings = testing::sphereSettings(127, n, lines, 1);
    // The input must be made before `triangles` is set: the same settings then give the expected
    // file, the sphere already split into triangles.
    const std::string world = testing::worldFileBytes(settings);
    settings.triangles = true;
    EXPECT_EQ(backToWorld(glbOf(world)), testing::worldFileBytes(settings));
  }
}

TEST(GlbReader, ReadsWhatOtherToolsCommonlyWrite) {
  struct Case {
    const char* name;
    std::string glb;
    std::string world;
  };
  // Two triangles over four corners, (0,1,2) and (0,2,3), Y up.
  const std::string square = floats({0, 0, 0, 1, 0, 0, 1, 0, -1, 0, 0, -1});
  // The corners (0,1,2) and (0,2,3), each reversed: 2 , 1 , 0 and 3 , 2 , 0.
  const std::string squareWorld =
      " 4 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 1 , 1 , 0 ,\r\n 0 , 1 , 0 ,\r\n 2 ,\r\n"
      "3, 2 , 1 , 0 ,0,\r\n3, 3 , 2 , 0 ,0,\r\n";
  // 48 bytes of positions, then six indices of 2 bytes: the 60 bytes its JSON names.
  std::string bytes16 = square;
  for (const int i : {0, 1, 2, 0, 2, 3}) {
    put(bytes16, static_cast<std::uint16_t>(i));
  }
  // The length is given because the literal begins with a zero byte, at which a plain C string
  // would end. Each triangle's three indices are a separate accessor, the second starting 3 bytes
  // into the view.
  std::string bytes8 = square + std::string("\0\1\2\0\2\3", 6);
  // Position and a normal interleaved, 24 bytes an element.
  std::string interleaved;
  // Each 12-byte position is followed by a 12-byte normal. The world file holds no normals, so the
  // result is the same as for the bare triangle, provided the reader steps by the stride of 24 and
  // not by 12.
  for (int i = 0; i < 3; ++i) {
    interleaved += corners.substr(static_cast<std::size_t>(i) * 12, 12) + floats({0, 1, 0});
  }
  // Expected indices are places in the output's vertices, not in an accessor. Where two primitives
  // share the indices 0, 1, 2, the second's positions start at vertex 3, giving 5 , 4 , 3. Where
  // an accessor starts 12 bytes into another, its element 0 is the other's vertex 1, so its
  // corners are 1, 2, 3 and no vertex is added; its triangle, whose data start at byte 12, comes
  // before the one whose indices start at byte 48.
  const Case cases[] = {
      {"no indices",
       glb(gltfJson(36, view(0, 36), accessor(0, 5126, 3, "VEC3"),
                    R"({"attributes":{"POSITION":0}})"),
           corners),
       triangleWorld},
      {"16-bit indices",
       glb(gltfJson(60, view(0, 48) + "," + view(48, 12),
                    accessor(0, 5126, 4, "VEC3") + "," + accessor(1, 5123, 6, "SCALAR"),
                    R"({"attributes":{"POSITION":0},"indices":1,"mode":4})"),
           bytes16),
       squareWorld},
      {"8-bit indices in two primitives sharing the positions",
       glb(gltfJson(54, view(0, 48) + "," + view(48, 6),
                    accessor(0, 5126, 4, "VEC3") + "," + accessor(1, 5121, 3, "SCALAR") + "," +
                        accessor(1, 5121, 3, "SCALAR", R"(,"byteOffset":3)"),
                    R"({"attributes":{"POSITION":0},"indices":1},)"
                    R"({"attributes":{"POSITION":0},"indices":2})"),
           bytes8),
       squareWorld},
      {"interleaved, with other attributes and members",
       glb(R"({"asset":{"version":"2.0","generator":"\u00e9lsewhere"},"scene":0,"nodes":[{"mesh":0}],)"
           R"("buffers":[{"byteLength":72}],"bufferViews":[{"buffer":0,"byteLength":72,"byteStride":24}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,-1],"max":[1,0,0]},)"
           R"({"bufferView":0,"byteOffset":12,"componentType":5126,"count":3,"type":"VEC3"}],)"
           R"("meshes":[{"name":"m","primitives":[{"attributes":{"NORMAL":1,"POSITION":0},"material":0}]}],)"
           R"("materials":[{}],"extensionsUsed":["KHR_materials_unlit"]})",
           interleaved),
       triangleWorld},
      {"numbers in members never used held to the grammar alone",
       glb(gltfJson(36, view(0, 36),
                    accessor(0, 5126, 3, "VEC3", R"(,"extras":{"tiny":1e-999,"huge":-1e999})"),
                    R"({"attributes":{"POSITION":0},"extensions":{"x":{"w":[1e-400]}}})"),
           corners),
       triangleWorld},
      {"two primitives sharing their indices",
       glb(gltfJson(75, view(0, 72) + "," + view(72, 3),
                    accessor(0, 5126, 3, "VEC3") + "," +
                        accessor(0, 5126, 3, "VEC3", R"(,"byteOffset":36)") + "," +
                        accessor(1, 5121, 3, "SCALAR"),
                    R"({"attributes":{"POSITION":0},"indices":2},)"
                    R"({"attributes":{"POSITION":1},"indices":2})"),
           corners + floats({2, 0, 0, 3, 0, 0, 2, 0, -1}) + std::string("\0\1\2", 3)),
       " 6 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n 2 , 0 , 0 ,\r\n 3 , 0 , 0 ,\r\n"
       " 2 , 1 , 0 ,\r\n 2 ,\r\n3, 2 , 1 , 0 ,0,\r\n3, 5 , 4 , 3 ,0,\r\n"},
      {"positions that are a part of another accessor's share its vertices",
       glb(gltfJson(51, view(0, 48) + "," + view(48, 3),
                    accessor(0, 5126, 4, "VEC3") + "," +
                        accessor(0, 5126, 3, "VEC3", R"(,"byteOffset":12)") + "," +
                        accessor(1, 5121, 3, "SCALAR"),
                    R"({"attributes":{"POSITION":0},"indices":2},)"
                    R"({"attributes":{"POSITION":1}})"),
           square + std::string("\0\1\2", 3)),
       " 4 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 1 , 1 , 0 ,\r\n 0 , 1 , 0 ,\r\n 2 ,\r\n"
       "3, 3 , 2 , 1 ,0,\r\n3, 2 , 1 , 0 ,0,\r\n"},
      {"points alone",
       glb(gltfJson(36, view(0, 36), accessor(0, 5126, 3, "VEC3"),
                    R"({"attributes":{"POSITION":0},"mode":0})"),
           corners),
       " 3 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n 0 ,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(backToWorld(c.glb), c.world);
  }
}

TEST(GlbReader, HostileFilesAreRefusedWhereTheFaultIs) {
  const std::string one = R"({"attributes":{"POSITION":0}})";
  const std::string positions = accessor(0, 5126, 3, "VEC3");
  // The binary chunk is the same 36 bytes in each of these cases, so the fault lies in the JSON or
  // in what is changed afterwards. `bufferBytes` changes the buffer's claimed length alone: 40
  // claims more than the chunk has.
  const auto simple = [&](const std::string& views, const std::string& accessors,
                          const std::string& primitives, std::size_t bufferBytes = 36) {
    return glb(gltfJson(bufferBytes, views, accessors, primitives), corners);
  };
  std::string badMagic = simple(view(0, 36), positions, one);
  // Overwrites the first byte of the magic, which glb() writes as 'g'.
  badMagic[0] = 'G';
  std::string version1 = simple(view(0, 36), positions, one);
  // The version is the four bytes from 4 on, lowest first, so this one byte turns 2 into 1.
  version1[4] = 1;
  std::string nan = simple(view(0, 36), positions, one);
  const float notANumber = std::nanf("");
  // 36 bytes of positions need no padding, so the file ends with the third corner's x, y and z; 8
  // bytes from the end is its y. The JSON's 251 bytes are padded to 252, the data start at byte
  // 280, and the y is at 280 + 28 = 308.
  std::memcpy(&nan[nan.size() - 8], &notANumber, 4);
  // The JSON starts at byte 20 and 64 levels are allowed, so the 65th bracket, at 20 + 64 = 84, is
  // the one refused.
  std::string nested(100, '[');
  nested += std::string(100, ']');
  // The positions have vertices 0 to 2, so the third index, 3, is the first value out of range.
  const std::string bytes8 = corners + std::string("\0\1\3", 3);
  struct Case {
    const char* name;
    std::string glb;
    const char* message;
  };
  // Offsets count from the start of the file, with the JSON at byte 20. In gltfJson's text the
  // buffer is then at 58 and the first view at 92; after view(0, 36) the first accessor is at 150,
  // and after one plain accessor the first primitive is at 238. A fault in a member's value points
  // at the value: `extra` begins at 210, so a second 'count' has its value at 219 and a byteOffset
  // at 224. Each case must pass the earlier checks: two corners come with a view of 24 bytes,
  // which they just fill.
  const Case cases[] = {
      {"too short", "glTF", "F: byte 4: the file ends within the glTF header"},
      {"not glTF", badMagic, "F: byte 0: not a binary glTF file: it does not begin with 'glTF'"},
      {"version 1", version1, "F: byte 4: glTF version 1: only version 2 is read"},
      {"length beyond the file", glb("{}", "", 1000),
       "F: byte 8: the header claims 1000 bytes, but the file has 32"},
      {"JSON chunk beyond the length", glb("{}", "", 20),
       "F: byte 12: a JSON chunk of 4 bytes does not fit in the file's 20 (or this reader's "
       "67108864)"},
      {"JSON cut short", glb(R"({"a":[1,)", ""),
       "F: byte 28: expected a JSON value, found the end"},
      {"JSON nested too deep", glb(nested, ""), "F: byte 84: JSON nested more than 64 deep"},
      {"a number used beyond a double",
       simple(view(0, 36), accessor(0, 5126, 3, "VEC3", R"(,"byteOffset":1e999)"), one),
       "F: byte 224: a number that a double cannot hold"},
      {"a number used too near 0 for a double",
       simple(view(0, 36), accessor(0, 5126, 3, "VEC3", R"(,"byteOffset":1e-999)"), one),
       "F: byte 224: a number that a double cannot hold"},
      {"an extension required", glb(R"({"extensionsRequired":["KHR_draco_mesh_compression"]})", ""),
       "F: byte 43: the file needs the extension 'KHR_draco_mesh_compression', which this reader "
       "does not know"},
      {"a sparse accessor",
       simple(view(0, 36), accessor(0, 5126, 3, "VEC3", R"(,"sparse":{})"), one),
       "F: byte 150: a sparse accessor, which this reader does not take"},
      {"accessor past its view", simple(view(0, 24), positions, one),
       "F: byte 150: the accessor's 3 elements reach past the end of its buffer view"},
      {"view past its buffer", simple(view(12, 36), positions, one),
       "F: byte 92: the buffer view reaches past the end of its buffer"},
      {"buffer beyond the chunk", simple(view(0, 36), positions, one, 40),
       "F: byte 58: the buffer's 40 bytes are more than the binary chunk's 36"},
      {"a stride shorter than a position",
       simple(view(0, 36, R"(,"byteStride":8)"), positions, one),
       "F: byte 92: a byte stride of 8 for elements of 12 bytes"},
      {"a count not whole",
       simple(view(0, 36), accessor(0, 5126, 3, "VEC3", R"(,"count":1.5)"), one),
       "F: byte 219: 'count' is not a whole number from 0 to 2^53"},
      {"no such accessor", simple(view(0, 36), positions, R"({"attributes":{"POSITION":4}})"),
       "F: byte 252: accessor 4 does not exist"},
      {"positions as bytes", simple(view(0, 36), accessor(0, 5121, 3, "VEC3"), one),
       "F: byte 150: positions that are not float VEC3, which this reader takes alone"},
      {"lines", simple(view(0, 36), positions, R"({"attributes":{"POSITION":0},"mode":1})"),
       "F: byte 238: a primitive of mode 1: only triangles (4) and points (0) are read"},
      {"corners not in threes", simple(view(0, 24), accessor(0, 5126, 2, "VEC3"), one),
       "F: byte 238: a triangle primitive of 2 corners, not a multiple of 3"},
      {"a buffer in another file",
       glb(R"({"buffers":[{"byteLength":36,"uri":"a.bin"}],"bufferViews":[{"buffer":0,"byteLength":36}],)"
           R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
           R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}]})",
           corners),
       "F: byte 32: a buffer in another file than this one"},
      {"a corner that names no vertex",
       glb(gltfJson(39, view(0, 36) + "," + view(36, 3),
                    positions + "," + accessor(1, 5121, 3, "SCALAR"),
                    R"({"attributes":{"POSITION":0},"indices":1})"),
           bytes8),
       "F: byte 438: index 3 names no vertex (the primitive has 3)"},
      {"the same corners over and over",
       glb(gltfJson(36, view(0, 36), positions, one + "," + one), corners),
       "F: byte 268: the primitives' corners take 72 bytes, more than the binary chunk's 36: they "
       "use the same data more than once"},
      {"positions that share bytes with others but not their elements",
       glb(gltfJson(72, view(0, 72, R"(,"byteStride":24)"),
                    positions + "," + accessor(0, 5126, 3, "VEC3", R"(,"byteOffset":12)"),
                    one + R"(,{"attributes":{"POSITION":1}})"),
           corners + corners),
       "F: byte 228: positions that share bytes of the file with another accessor's but not its "
       "elements, which this reader does not take"},
      {"a coordinate not a number", nan, "F: byte 308: expected a finite coordinate, found nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty optional is unequal to any message, so a case without a refusal message fails here
    // too.
    EXPECT_EQ(refusalOf(c.glb), c.message);
  }
}

// `count` triangles, each its own positions and indices, the data of slot k at the k-th place of
// each region of the binary chunk. Backwards, the JSON names slot count - 1 first, so that each
// primitive's data lie before the one named before it.
std::string seesaw(int count, bool backwards) {
  std::string bin;
  // Slot k takes 36 bytes of positions, and its x starts at k, so each triangle is different and
  // one read from the wrong slot or put in the wrong order shows in the output.
  for (int k = 0; k < count; ++k) {
    const auto x = static_cast<float>(k);
    bin += floats({x, 0, 0, x + 1, 0, 0, x, 0, -1});
  }
  for (int k = 0; k < count; ++k) {
    // Indices count within their own primitive's positions, so each slot holds 0, 1, 2 again. They
    // are 32 bits wide, to match component type 5125.
    for (const std::uint32_t corner : {0u, 1u, 2u}) {
      put(bin, corner);
    }
  }
  // The indices follow all the positions: for 2000 triangles they start at 72000 and the chunk is
  // 96000 bytes. A primitive's two pieces of data therefore lie far apart.
  const std::size_t indicesAt = static_cast<std::size_t>(count) * 36;
  std::string accessors;
  std::string primitives;
  for (int i = 0; i < count; ++i) {
    // Backwards, with a count of 2000, i = 0 names slot 1999 and i = 1999 names slot 0. The binary
    // chunk is the same either way; only the JSON differs.
    const int slot = backwards ? count - 1 - i : i;
    // Each turn adds two accessors, positions and then indices, so primitive i finds them at 2 * i
    // and 2 * i + 1.
    accessors += (i == 0 ? "" : ",") +
                 accessor(0, 5126, 3, "VEC3", ",\"byteOffset\":" + std::to_string(slot * 36)) +
                 "," +
                 accessor(1, 5125, 3, "SCALAR", ",\"byteOffset\":" + std::to_string(slot * 12));
    primitives += (i == 0 ? "" : ",") + std::string(R"({"attributes":{"POSITION":)") +
                  std::to_string(2 * i) + R"(},"indices":)" + std::to_string(2 * i + 1) + "}";
  }
  return glb(
      gltfJson(bin.size(), view(0, indicesAt) + "," + view(indicesAt, bin.size() - indicesAt),
               accessors, primitives),
      bin);
}

// The data are read in file order, whatever order the JSON names them in: each read of the
// file reads it once, forwards, and the mesh is the one of its twin named in file order.
TEST(GlbReader, ReadsTheFileForwardsWhateverTheJsonsOrder) {
  constexpr int count = 2000;
  const std::string backwards = seesaw(count, true);
  MemorySource source(backwards);
  SinkRecord record;
  RecordingSink sink(record);
  convert(source, Format::glb, Format::world, sink, {});
  const std::uint64_t passes =
      static_cast<std::uint64_t>(passesOf(Format::glb, Format::world, {}, false));
  // The bound is one reading of the file for each pass, one more, and 64 KiB of slack. Going back
  // for each of the 2000 primitives and reading the stretch between again would go far beyond it.
  EXPECT_LE(source.bytesRead(), (passes + 1) * backwards.size() + (std::uint64_t{1} << 16));
  // The twin is read in pieces of 7 bytes and names its primitives in the opposite order, yet the
  // output must match byte for byte: the order of vertices and triangles comes from the data's
  // places in the file.
  EXPECT_TRUE(testing::sameBytes(record.bytes, backToWorld(seesaw(count, false))));
  // 2000 triangles of 3 vertices each, none merged; this also keeps two equally empty outputs from
  // passing.
  EXPECT_EQ(record.bytes.substr(0, 8), " 6000 ,\r");
}

}  // namespace
}  // namespace orbiform::formats

namespace orbiform::formats {
namespace {

// The glb carried into an OBJ, read in pieces of 7 bytes; what the warning said, where asked.
std::string carriedToObj(const std::string& glb, std::string* warning = nullptr) {
  MemorySource source(glb, 7);
  SinkRecord record;
  RecordingSink sink(record);
  ConvertOptions options;
  // The callback refers to locals of this function, which outlive the convert call below. A later
  // warning would replace an earlier one, and a null `warning` drops the text.
  options.warn = [&](const std::string& said) {
    if (warning != nullptr) {
      *warning = said;
    }
  };
  convert(source, Format::glb, Format::obj, sink, options);
  return record.bytes;
}

// One triangle whose vertices hold a position, a normal and a texture point each, interleaved
// in one view (32 bytes a vertex) as many tools write them; `normalY` the second vertex's
// normal's y, `textures` the texture accessor's count and component type.
std::string interleaved(float normalY = 0, std::size_t textures = 3, int textureType = 5126) {
  // Each vertex is 8 floats: position at byte 0, normal at 12, texture point at 24, which are the
  // byteOffsets below. The bytes stay floats whatever `textures` and `textureType` say; those
  // change the accessor's JSON alone, and by one digit for one, so both texture refusals point at
  // the same byte, 306.
  std::string bin;
  const float vertices[3][8] = {{0, 0, 0, 0, 1, 0, 0.25f, 0.75f},
                                {1, 0, 0, 0, normalY, -1, 1, 0.125f},
                                {0, 0, -1, 1, 0, 0, 0, 1}};
  for (const auto& vertex : vertices) {
    for (const float value : vertex) {
      put(bin, value);
    }
  }
  return glb(gltfJson(96, view(0, 96, R"(,"byteStride":32)"),
                      accessor(0, 5126, 3, "VEC3") + "," +
                          accessor(0, 5126, 3, "VEC3", R"(,"byteOffset":12)") + "," +
                          accessor(0, textureType, textures, "VEC2", R"(,"byteOffset":24)"),
                      R"({"attributes":{"POSITION":0,"NORMAL":1,"TEXCOORD_0":2}})"),
             bin);
}

// A glTF's TEXCOORD_0 and NORMAL go a vertex at a time into the output, wherever they lie: the
// normals turned Z up as the positions are, v counted from the image's bottom. Faults in them
// are refused where they are when they are carried, and read past when they are not.
TEST(GlbReader, TexturePointsAndNormalsAreGivenAVertexAtATime) {
  // The second vertex's normal (0, 0, -1) becomes (0, 1, 0), and its v of 0.125 becomes 1 - 0.125
  // = 0.875. OBJ counts from 1, so vertex 0 is corner 1/1/1.
  EXPECT_EQ(carriedToObj(interleaved()),
            "v 0 0 0\nvn 0 0 1\nv 1 0 0\nvn 0 1 0\nv 0 1 0\nvn 1 0 0\n"
            "vt 0.25 0.25\nvt 1 0.875\nvt 0 0\nf 1/1/1 2/2/2 3/3/3\n");
  // The normal's byte: the binary data start at 480, the second vertex 32 bytes on at 512, its
  // normal at 524 and that normal's y at 528.
  const struct {
    const char* name;
    std::string glb;
    std::string message;
  } refused[] = {
      {"a normal not finite", interleaved(std::numeric_limits<float>::infinity()),
       "F: byte 528: expected a finite normal, found inf"},
      {"fewer texture points than positions", interleaved(0, 2),
       "F: byte 306: texture coordinates of 2 elements for 3 positions"},
      {"texture points of 16 bits, not normalized", interleaved(0, 3, 5123),
       "F: byte 306: texture coordinates that are not float, or normalized unsigned 8- or "
       "16-bit, VEC2"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::messageOf<MeshSyntaxError>(
                  [&] { carriedToObj(c.glb); },
                  [](const MeshSyntaxError& error) { return describeMeshError("F", error); }),
              c.message);
    EXPECT_EQ(backToWorld(c.glb), triangleWorld);
  }
  // Normalized unsigned bytes: n / 255.
  std::string bytes = corners;
  // Pairs of u and v for three vertices; the last two bytes only fill the view to 8. The third
  // pair gives u = 51 / 255 = 0.2 and v = 1 - 102 / 255 = 0.6.
  for (const int value : {0, 255, 255, 0, 51, 102, 0, 0}) {
    bytes += static_cast<char>(static_cast<unsigned char>(value));
  }
  EXPECT_EQ(carriedToObj(glb(gltfJson(44, view(0, 36) + "," + view(36, 8),
                                      accessor(0, 5126, 3, "VEC3") + "," +
                                          accessor(1, 5121, 3, "VEC2", R"(,"normalized":true)"),
                                      R"({"attributes":{"POSITION":0,"TEXCOORD_0":1}})"),
                             bytes)),
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvt 0.2 0.6\nf 1/1 2/2 3/3\n");
  // Where a vertex would have none, or two, none are carried, and the warning says why.
  const std::string bin = corners + floats({0, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1});
  const std::string views = view(0, 36) + "," + view(36, 48);
  // Two sets of three texture points share the second view, the second set 24 bytes in. With the
  // 36 bytes of positions that makes a chunk of 84, enough for the 72 bytes the two primitives'
  // corners take together, so the file is not refused for using its data twice.
  const std::string twoTextures = accessor(0, 5126, 3, "VEC3") + "," +
                                  accessor(1, 5126, 3, "VEC2") + "," +
                                  accessor(1, 5126, 3, "VEC2", R"(,"byteOffset":24)");
  // Both primitives use position accessor 0 and so the same three vertices, which is what leaves a
  // vertex with one texture point from one primitive and none, or a different one, from the other.
  const struct {
    const char* name;
    std::string primitives;
  } loose[] = {
      {"a primitive without them",
       R"({"attributes":{"POSITION":0,"TEXCOORD_0":1}},{"attributes":{"POSITION":0}})"},
      {"two of one vertex", R"({"attributes":{"POSITION":0,"TEXCOORD_0":1}},)"
                            R"({"attributes":{"POSITION":0,"TEXCOORD_0":2}})"},
  };
  for (const auto& c : loose) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so a warning left from the one before cannot satisfy the check.
    std::string warning;
    // The loss is limited to the texture points: the vertices appear once and both triangles are
    // kept, though they are equal.
    EXPECT_EQ(carriedToObj(glb(gltfJson(84, views, twoTextures, c.primitives), bin), &warning),
              "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 3\n");
    EXPECT_EQ(warning,
              "its texture coordinates are not carried: the file does not give each vertex its "
              "own (materials and images are never carried)");
  }
}

}  // namespace
}  // namespace orbiform::formats
