// glTF as JSON with its data inside: the same accessors and bytes as the binary glTF, read
// back alike, and hostile files refused at their byte in the .gltf.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "formats/convert.h"
#include "formats/mesh_reader.h"
#include "support/error_message.h"
#include "support/memory_source.h"
#include "support/mesh_fixtures.h"
#include "support/recording_sinks.h"
#include "support/world_file_bytes.h"

namespace orbiform::formats {
namespace {

using testing::MemorySource;
using testing::RecordingSink;
using testing::SinkRecord;

std::string written(const std::string& world, Format format, bool normals = false) {
  MemorySource source(world);
  SinkRecord record;
  RecordingSink sink(record);
  ConvertOptions options;
  options.normals = normals;
  convert(source, Format::world, format, sink, options);
  return record.bytes;
}

// Read in pieces of 7 bytes, so that every refill is reached.
std::string backToWorld(const std::string& mesh, Format format) {
  MemorySource source(mesh, 7);
  SinkRecord record;
  RecordingSink sink(record);
  convert(source, format, Format::world, sink, {});
  return record.bytes;
}

std::optional<std::string> refusalOf(const std::string& gltf) {
  return testing::messageOf<MeshSyntaxError>(
      [&] { backToWorld(gltf, Format::gltf); },
      [](const MeshSyntaxError& error) { return describeMeshError("F", error); });
}

std::string base64(const std::string& bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      group = group << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= (bytes.size() - i) ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

std::uint32_t word(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

// The glb's JSON and binary chunk, and the .gltf's JSON without its URI and the bytes its
// digits stand for, are the same: the same accessors over the same data. Read back, both give
// the same world file.
TEST(GltfText, HoldsTheGlbsAccessorsAndBytes) {
  const struct {
    const char* name;
    std::string world;
  } meshes[] = {{"tetrahedron", testing::tetrahedron},
                {"cube", testing::cube()},
                {"sphere", testing::worldFileBytes(testing::sphereSettings(127.3f, 9, 4, 3))},
                {"poles alone", testing::worldFileBytes(testing::sphereSettings(1, 3, 1, 1))},
                {"empty", " 0 ,\r\n 0 ,\r\n"}};
  for (const auto& mesh : meshes) {
    for (const bool normals : {false, true}) {
      SCOPED_TRACE(std::string(mesh.name) + (normals ? ", normals" : ""));
      const std::string glb = written(mesh.world, Format::glb, normals);
      const std::string gltf = written(mesh.world, Format::gltf, normals);
      const std::uint32_t jsonBytes = word(glb, 12);
      std::string glbJson = glb.substr(20, jsonBytes);
      glbJson.erase(glbJson.find_last_not_of(' ') + 1);
      const std::string start = R"(,"uri":"data:application/octet-stream;base64,)";
      const std::size_t uri = gltf.find(start);
      if (glb.size() == 20 + jsonBytes) {
        EXPECT_EQ(uri, std::string::npos);
        EXPECT_EQ(gltf.substr(0, gltf.find_last_not_of(" \n") + 1), glbJson);
        EXPECT_EQ(gltf.back(), '\n');
        continue;
      }
      ASSERT_NE(uri, std::string::npos);
      // The blanks that fill the head's room stand before the buffers.
      std::string packed = gltf.substr(0, uri) + "}]}";
      const std::size_t buffers = packed.rfind(R"("buffers")");
      const std::size_t blanks = packed.find_last_not_of(' ', buffers - 1) + 1;
      packed.erase(blanks, buffers - blanks);
      EXPECT_EQ(packed, glbJson);
      const std::size_t digitsAt = uri + start.size();
      const std::size_t end = gltf.find('"', digitsAt);
      EXPECT_EQ(gltf.substr(end), "\"}]}\n");
      EXPECT_EQ(gltf.substr(digitsAt, end - digitsAt), base64(glb.substr(20 + jsonBytes + 8)));
      EXPECT_EQ(backToWorld(gltf, Format::gltf), backToWorld(glb, Format::glb));
    }
  }
}

// A small .gltf of one triangle whose data is `data`, under this buffer's URI text.
std::string triangle(const std::string& uri, std::size_t byteLength = 48,
                     const std::string& generator = "t") {
  return R"({"asset":{"version":"2.0","generator":")" + generator +
         R"("},"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
         R"({"bufferView":1,"componentType":5125,"count":3,"type":"SCALAR"}],)"
         R"("bufferViews":[{"buffer":0,"byteLength":36},)"
         R"({"buffer":0,"byteOffset":36,"byteLength":12}],)"
         R"("buffers":[{"byteLength":)" +
         std::to_string(byteLength) + R"(,"uri":")" + uri + R"("}]})";
}

std::string triangleData() {
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 0, -1};
  const std::uint32_t indices[3] = {0, 1, 2};
  std::string bytes(reinterpret_cast<const char*>(corners), sizeof corners);
  bytes.append(reinterpret_cast<const char*>(indices), sizeof indices);
  return bytes;
}

// What other tools write is read: the other media type glTF names, and the last digits padded.
TEST(GltfText, ReadsWhatOtherToolsWrite) {
  const std::string data = triangleData();
  const std::string expected =
      " 3 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n";
  EXPECT_EQ(
      backToWorld(triangle("data:application/octet-stream;base64," + base64(data)), Format::gltf),
      expected);
  EXPECT_EQ(
      backToWorld(triangle("data:application/gltf-buffer;base64," + base64(data)), Format::gltf),
      expected);
  // The buffers named twice: the last, as JSON's readers take a repeated member.
  std::string twice = triangle("data:application/octet-stream;base64," + base64(data));
  twice.insert(
      twice.rfind(R"("buffers")"),
      R"("buffers":[{"byteLength":3,"uri":"data:application/octet-stream;base64,AAAA"}],)");
  EXPECT_EQ(backToWorld(twice, Format::gltf), expected);
  // One byte and two bytes more than the views use: the digits end in "==" and "=".
  for (const std::string& more : {std::string(1, '\7'), std::string(2, '\7')}) {
    SCOPED_TRACE(more.size());
    EXPECT_EQ(backToWorld(triangle("data:application/octet-stream;base64," + base64(data + more),
                                   48 + more.size()),
                          Format::gltf),
              expected);
  }
}

// Every refusal names the byte of the .gltf where it stands, past any long string left out of
// the text the reader holds.
TEST(GltfText, HostileFilesAreRefusedWhereTheFaultIs) {
  const std::string start = "data:application/octet-stream;base64,";
  const std::string digits = base64(triangleData());
  const std::string longName(3000, 'g');
  const struct {
    const char* name;
    std::string gltf;
    std::string at;  // the text the fault's byte begins
    std::string message;
  } cases[] = {
      {"a file beside it", triangle("ball.bin"), "ball.bin",
       "the buffer's URI 'ball.bin' is not a base64 data: URI: only a buffer inside the file is "
       "read"},
      {"another data: URI", triangle("data:text/plain;base64," + digits), "data:text",
       "the buffer's URI 'data:text/plain;base64,...' is not a base64 data: URI: only a buffer "
       "inside the file is read"},
      {"a byte not a digit", triangle(start + digits.substr(0, 8) + "*" + digits.substr(9)), "*",
       "a byte that is not a base64 digit in the buffer's data: URI"},
      {"a digit after the padding", triangle(start + "AA=A" + digits), "A" + digits.substr(0, 3),
       "a byte that is not a base64 digit in the buffer's data: URI"},
      {"an escape", triangle(start + "AA\\/A" + digits), "\\/",
       "an escape in the buffer's data: URI, which this reader does not take"},
      {"digits cut short", triangle(start + digits + "AB"), "\"}]}",
       "the buffer's data: URI ends within a group of four base64 digits"},
      {"data shorter than the buffer", triangle(start + digits, 60, longName),
       R"({"byteLength":60)", "the buffer's 60 bytes are more than the binary chunk's 48"},
  };
  // Nested far deeper than the JSON's bound: refused by the JSON's reader, the scan of the text
  // holding no level below a buffer's.
  const std::string deep = R"({"asset":{"version":"2.0"},"x":)" + std::string(1 << 20, '[') +
                           std::string(1 << 20, ']') + "}";
  const std::optional<std::string> tooDeep = refusalOf(deep);
  ASSERT_TRUE(tooDeep.has_value());
  EXPECT_NE(tooDeep->find("deep"), std::string::npos) << *tooDeep;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> refusal = refusalOf(c.gltf);
    ASSERT_TRUE(refusal.has_value());
    const std::size_t byte = c.gltf.find(c.at);
    EXPECT_EQ(*refusal, "F: byte " + std::to_string(byte) + ": " + c.message);
  }
}

}  // namespace
}  // namespace orbiform::formats
