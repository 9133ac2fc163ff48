// The writers of each format and the readers of the way back, on small drawn meshes.
#include "wld/formats/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/memory_source.h"
#include "support/mesh_fixtures.h"
#include "support/recording_sinks.h"
#include "support/world_file_bytes.h"
#include "wld/check/check.h"
#include "wld/formats/mesh_reader.h"
#include "wld/formats/world_writer.h"

namespace orbiform::wld {
namespace {

using testing::MemorySource;
using testing::RecordingSink;
using testing::SinkRecord;

using Writer = void (*)(RereadableSource&, ByteSink&, const ConvertOptions&);

// The sink writes into a record that outlives it, and the bytes are taken from there once the
// writer returns. An exception from the writer passes through to the test.
std::string convert(const std::string& world, Writer writer, ConvertOptions options = {}) {
  MemorySource source(world);
  SinkRecord record;
  RecordingSink sink(record);
  writer(source, sink, options);
  return record.bytes;
}

using Opener = std::unique_ptr<MeshInput> (*)(RereadableSource&);

// The input is opened on the source, so the source is declared first and destroyed last. The
// writer takes ownership of its sink, which is why the record stands outside it and can still be
// read afterwards, to see that the output was committed and what it holds.
std::string backToWorld(const std::string& mesh, Opener open) {
  MemorySource source(mesh);
  const auto input = open(source);
  SinkRecord record;
  writeWorldFileFrom(*input, std::make_unique<RecordingSink>(record));
  EXPECT_TRUE(record.committed);
  return record.bytes;
}

// Copies the bytes because the offset need not be aligned: an index in a binary PLY face starts
// one byte after the count. The value is read in the machine's own byte order, which has to be
// little-endian to match these files. The range is not checked, so the tests assert the size of
// the output first.
template <typename T>
T at(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(ConvertObj, KeepsTheDigitsAndTurnsTheFacesCounterClockwise) {
  // OBJ counts vertices from one and turns the other way, so the world file's 0, 1, 2 becomes 3 2
  // 1.
  EXPECT_EQ(convert(testing::tetrahedron, writeObj),
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
            "f 3 2 1\nf 2 4 1\nf 4 3 1\nf 3 4 2\n");
  // The coordinates must come out as they were spelled, 1e-09 included, and a count of zero
  // polygons gives no face line.
  EXPECT_EQ(convert(" 1 ,\r\n-26 , 0.1 , 1e-09 ,\r\n 0 ,\r\n", writeObj), "v -26 0.1 1e-09\n");
}

TEST(ConvertPly, AsciiHeaderAndFacesAsTheyStand) {
  const std::string ply = convert(testing::cube(), writePly);
  EXPECT_EQ(ply.substr(0, ply.find("end_header\n") + 11),
            "ply\nformat ascii 1.0\nelement vertex 8\nproperty double x\nproperty double y\n"
            "property double z\nelement face 6\nproperty list uchar uint vertex_indices\n"
            "end_header\n");
  EXPECT_NE(ply.find("end_header\n0 0 0\n1 0 0\n"), std::string::npos);
  // The corners follow the same turn as in the OBJ output, but count from zero: what is 3 4 2 1
  // there is 2 3 1 0 here.
  EXPECT_NE(ply.find("\n4 2 3 1 0\n4 5 7 6 4\n"), std::string::npos);
}

TEST(ConvertPly, BinaryHoldsDoublesAndLittleEndianIndices) {
  ConvertOptions options;
  options.binary = true;
  const std::string ply = convert(testing::cube(), writePly, options);
  const std::size_t body = ply.find("end_header\n") + 11;
  EXPECT_NE(ply.find("format binary_little_endian 1.0\n"), std::string::npos);
  // A vertex is three doubles, 24 bytes. A face is one byte for the number of corners and four
  // 4-byte indices, 17 bytes, so its last index starts at 1 + 3 x 4 = 13.
  ASSERT_EQ(ply.size(), body + 8 * 24 + 6 * (1 + 16));
  EXPECT_EQ(at<double>(ply, body + 7 * 24 + 16), 1.0);
  const std::size_t faces = body + 8 * 24;
  EXPECT_EQ(at<std::uint8_t>(ply, faces), 4);
  EXPECT_EQ(at<std::uint32_t>(ply, faces + 1), 2u);
  EXPECT_EQ(at<std::uint32_t>(ply, faces + 13), 0u);
}

TEST(ConvertStl, QuadrilateralsSplitIntoTrianglesWithOutwardNormals) {
  const std::string stl = convert(testing::cube(), writeStl);
  // Binary STL has an 80-byte header and a 4-byte count, then 50 bytes a triangle. Six
  // quadrilaterals make 12 triangles.
  ASSERT_EQ(stl.size(), 84u + 12 * 50);
  // Text STL begins with "solid", so a binary header that did the same could be taken for text.
  EXPECT_NE(stl.substr(0, 5), "solid");
  EXPECT_EQ(at<std::uint32_t>(stl, 80), 12u);
  // The bottom face's first triangle (2, 3, 1) and its normal, straight down.
  EXPECT_EQ(at<float>(stl, 84 + 8), -1.0f);
  // The normal fills the first 12 bytes of the triangle and the first corner comes next: vertex 2
  // at (0, 1, 0), so x is 0 and y is 1.
  EXPECT_EQ(at<float>(stl, 84 + 12), 0.0f);
  EXPECT_EQ(at<float>(stl, 84 + 16), 1.0f);
}

TEST(ConvertGlb, OneMeshYUpWithItsBounds) {
  const std::string glb = convert(testing::tetrahedron, writeGlb);
  EXPECT_EQ(glb.substr(0, 4), "glTF");
  EXPECT_EQ(at<std::uint32_t>(glb, 4), 2u);
  // The length in the header covers the whole file. The JSON starts at byte 20, after the 12-byte
  // file header and the 8-byte header of its chunk, and another 8-byte header stands before the
  // binary data.
  ASSERT_EQ(at<std::uint32_t>(glb, 8), glb.size());
  const auto jsonLength = at<std::uint32_t>(glb, 12);
  const std::string json = glb.substr(20, jsonLength);
  // Turning z up into y up maps (x, y, z) to (x, z, -y). The corner at y = 1 therefore gives the
  // minimum of -1 in z, and the bounds have to be taken after the turn.
  EXPECT_NE(json.find(R"("count":4,"type":"VEC3","min":[0,0,-1],"max":[1,1,0])"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("componentType":5125,"count":12)"), std::string::npos);
  const std::size_t bin = 20 + jsonLength + 8;
  // Four positions of three floats and twelve 4-byte indices, with the indices starting at byte 48
  // of the data.
  ASSERT_EQ(glb.size(), bin + 4 * 12 + 12 * 4);
  // Vertex 2, (0, 1, 0), becomes (0, 0, -1).
  EXPECT_EQ(at<float>(glb, bin + 2 * 12 + 8), -1.0f);
  // The first face, (0, 1, 2) clockwise, as (2, 1, 0).
  EXPECT_EQ(at<std::uint32_t>(glb, bin + 48), 2u);
  EXPECT_EQ(at<std::uint32_t>(glb, bin + 56), 0u);
}

TEST(ConvertGlb, ThePolesAloneArePoints) {
  const std::string glb = convert(testing::twoPoles, writeGlb);
  const std::string json = glb.substr(20, at<std::uint32_t>(glb, 12));
  // Mode 0 is glTF's mode for points. Without polygons there is nothing to index, so the key must
  // be missing altogether.
  EXPECT_NE(json.find(R"("mode":0)"), std::string::npos);
  EXPECT_EQ(json.find("indices"), std::string::npos);
}

TEST(ConvertNormals, RadialForASphereAreaWeightedOtherwise) {
  ConvertOptions options;
  options.normals = true;
  // The cube's corners lie at one distance from its centre: radial normals.
  const std::string cube = convert(testing::cube(), writeObj, options);
  // One over the root of three is about 0.57735. The comparisons use only its first five
  // characters, "0.577", so the remaining digits are left open.
  const float third = static_cast<float>(1 / std::sqrt(3.0));
  EXPECT_NE(cube.find("v 1 1 1\nvn " + std::to_string(third).substr(0, 5)), std::string::npos)
      << cube;
  EXPECT_NE(cube.find("f 3//3 4//4 2//2 1//1\n"), std::string::npos);
  // The tetrahedron's corner at the origin lies closer: its normal averages its three faces.
  const std::string tetrahedron = convert(testing::tetrahedron, writeObj, options);
  // The three faces that meet at the origin lie in the coordinate planes, have equal areas and
  // face -x, -y and -z. Their sum, brought to length one, is -0.577 on each axis.
  const std::string expected = "v 0 0 0\nvn -" + std::to_string(third).substr(0, 5);
  EXPECT_EQ(tetrahedron.substr(0, expected.size()), expected) << tetrahedron;
}

TEST(ConvertBack, ObjAndPlyGiveOrbiformsFileByteForByte) {
  for (const float type : {1.0f, 2.0f}) {
    SCOPED_TRACE(type);
    const std::string world = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, type));
    // Writing turns each face round and reading turns it back, and the first corner has to return
    // to its place as well for the bytes to agree. Binary PLY carries no digits, so there the
    // doubles must print as the same text again.
    EXPECT_EQ(backToWorld(convert(world, writeObj), openObjInput), world);
    EXPECT_EQ(backToWorld(convert(world, writePly), openPlyInput), world);
    ConvertOptions binary;
    binary.binary = true;
    EXPECT_EQ(backToWorld(convert(world, writePly, binary), openPlyInput), world);
  }
}

TEST(ConvertBack, StlMergesBitIdenticalCornersIntoASoundMesh) {
  const std::string world = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 2));
  // STL repeats the coordinates of every corner and keeps them as floats, so the original bytes
  // cannot come back; the mesh is judged instead. Unless equal corners are merged, no two
  // triangles share an edge. A closed triangle mesh of 422 vertices has 2 x 422 - 4 = 840
  // triangles.
  const std::string back = backToWorld(convert(world, writeStl), openStlInput);
  MemorySource source(back);
  const CheckReport report = checkWorldFile(source);
  EXPECT_TRUE(report.sound());
  EXPECT_EQ(report.vertices, 422u);
  EXPECT_EQ(report.triangles, 840u);
}

TEST(ConvertBack, ReadersTakeWhatOtherToolsWrite) {
  struct Case {
    const char* name;
    Opener open;
    std::string mesh;
    std::string world;
  };
  std::string bigEndian =
      "ply\nformat binary_big_endian 1.0\ncomment extra properties\nelement vertex 3\n"
      "property float x\nproperty float y\nproperty float z\nproperty uchar red\n"
      "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  auto bigFloat = [&](float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // Shifts of 24, 16, 8 and 0 put the most significant byte first, whatever the machine's own
    // order is.
    for (int shift = 24; shift >= 0; shift -= 8) {
      bigEndian += static_cast<char>((bits >> shift) & 0xff);
    }
  };
  for (const float v : {0.0f, 0.0f, 0.0f})
    bigFloat(v);
  // The byte for the extra property "red". A reader that did not step over it would read the next
  // vertex one byte off.
  bigEndian += '\x07';
  for (const float v : {1.0f, 0.0f, 0.0f})
    bigFloat(v);
  bigEndian += '\x07';
  for (const float v : {0.0f, 1.0f, 0.0f})
    bigFloat(v);
  bigEndian += '\x07';
  // The length is given because the literal contains zero bytes, which would otherwise end it
  // early: one byte for the count and three 4-byte indices make 13.
  bigEndian += std::string("\x03\0\0\0\0\0\0\0\x01\0\0\0\x02", 13);
  const std::string triangle = " 3 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n";
  // Relative OBJ indices count back from the latest vertex, so -3 -2 -1 after three vertices are
  // 0, 1, 2, reversed to 2, 1, 0 in the world file. The pentagon is reversed to 4, 3, 2, 1, 0 and
  // split as a fan from its first corner, 4.
  const Case cases[] = {
      {"OBJ with texture and normal parts, and relative indices", &openObjInput,
       "# made elsewhere\no thing\nv 0 0 0\nv 1 0 0\nvt 0 0\nv 0 1 0\nf -3/1/1 -2/1/1 -1/1/1\n",
       triangle + " 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n"},
      {"OBJ pentagon, split", &openObjInput,
       "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5\n",
       " 5 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 2 , 1 , 0 ,\r\n 1 , 2 , 0 ,\r\n 0 , 1 , 0 ,\r\n"
       " 3 ,\r\n3, 4 , 3 , 2 ,0,\r\n3, 4 , 2 , 1 ,0,\r\n3, 4 , 1 , 0 ,0,\r\n"},
      {"PLY big-endian with other properties", &openPlyInput, bigEndian,
       triangle + " 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n"},
      {"text STL", &openStlInput,
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
       "endloop\nendfacet\nendsolid t\n",
       triangle + " 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(backToWorld(c.mesh, c.open), c.world);
  }
}

TEST(ConvertBack, MalformedMeshesAreRefusedWithTheirLine) {
  struct Case {
    const char* name;
    Opener open;
    std::string mesh;
    std::string message;
  };
  const Case cases[] = {
      {"OBJ index out of range", &openObjInput, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",
       "4: face corner 4 names no vertex (the file has 3)"},
      {"OBJ vertex short of a number", &openObjInput, "v 0 0\n",
       "1: expected three numbers after 'v'"},
      {"OBJ face of two corners", &openObjInput, "v 0 0 0\nv 1 0 0\nf 1 2\n",
       "3: expected a face of three corners or more"},
      {"PLY index out of range", &openPlyInput,
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n3 0 0 1\n",
       "0: face 0 names vertex 1, but the file has 1"},
      {"binary STL cut short", &openStlInput, std::string(80, ' ') + std::string("\2\0\0\0", 4),
       "0: the file ends after 0 of 2 triangles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      backToWorld(c.mesh, c.open);
      // Reached only when nothing was thrown; without it, a mesh that is wrongly accepted would
      // pass the test.
      ADD_FAILURE() << "no error";
    } catch (const MeshSyntaxError& error) {
      EXPECT_EQ(std::to_string(error.line()) + ": " + error.what(), c.message);
    }
  }
}

TEST(Convert, ACornerThatNamesNoVertexIsRefused) {
  for (const Writer writer : {&writeObj, &writePly, &writeStl, &writeGlb}) {
    try {
      convert(testing::cubeWith({"4, 0 , 1 , 9 , 2 ,0,"}), writer);
      ADD_FAILURE() << "no error";
    } catch (const WorldFileSyntaxError& error) {
      EXPECT_EQ(describeSyntaxError("F", error),
                "F:11:12: corner 9 names no vertex (the file has 8)");
    }
  }
}

TEST(Convert, FormatsByTheNamesExtension) {
  EXPECT_EQ(formatOfName("a.obj"), Format::obj);
  EXPECT_EQ(formatOfName("dir.x/A.PLY"), Format::ply);
  EXPECT_EQ(formatOfName("a.Stl"), Format::stl);
  EXPECT_EQ(formatOfName("a.glb"), Format::glb);
  // Case does not matter, and only a dot in the last part of the path counts: "dir.x/A.PLY" is
  // PLY, while "dir.obj/a" has no extension and so no format.
  EXPECT_EQ(formatOfName("DAZAZOVO.WLD"), Format::world);
  EXPECT_EQ(formatOfName("a.gltf"), std::nullopt);
  EXPECT_EQ(formatOfName("dir.obj/a"), std::nullopt);
}

}  // namespace
}  // namespace orbiform::wld
