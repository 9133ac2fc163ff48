// The writers of each format and the readers of the way back, on small drawn meshes.
#include "formats/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/convert_error.h"
#include "formats/format_table.h"
#include "formats/gltf_json.h"
#include "formats/input_changed.h"
#include "formats/mesh_reader.h"
#include "formats/mesh_summary.h"
#include "formats/record_loop.h"
#include "formats/shortest_text.h"
#include "support/error_message.h"
#include "support/memory_source.h"
#include "support/mesh_fixtures.h"
#include "support/recording_sinks.h"
#include "support/world_file_bytes.h"
#include "wld/check/check.h"
#include "worldfile/world_file_reader.h"

namespace orbiform::formats {
using wld::CheckReport;
using wld::checkWorldFile;
using wld::Facing;

namespace {

using testing::MemorySource;
using testing::RecordingSink;
using testing::SinkRecord;

using Writer = Format;

// Into a pipe by default: the writers that can write placeholders over do so into a file
// being made (`rewritable`).
std::string convert(const std::string& world, Writer writer, ConvertOptions options = {},
                    bool rewritable = false, int* reads = nullptr) {
  // `rewritable` goes both into the sink's record and to writeWorldMesh, so that the sink and the
  // conversion agree on whether earlier bytes may be written over.
  MemorySource source(world);
  SinkRecord record;
  record.rewritable = rewritable;
  RecordingSink sink(record);
  writeWorldMesh(source, *rowOf(writer).makeWriter(sink, options), rewritable, options);
  // The first read needs no rewind, so the reads are one more than the rewinds: one rewind means
  // two reads.
  if (reads != nullptr) {
    *reads = source.rewinds() + 1;
  }
  return record.bytes;
}

using Opener = Format;

std::string backToWorldWith(const std::string& mesh, Opener open, const ConvertOptions& options) {
  MemorySource source(mesh);
  SinkRecord record;
  RecordingSink sink(record);
  convert(source, open, Format::world, sink, options);
  EXPECT_TRUE(record.committed);
  return record.bytes;
}

std::string backToWorld(const std::string& mesh, Opener open) {
  return backToWorldWith(mesh, open, {});
}

// Where the world file read by `action` is refused, as wld says it of the file F.
template <typename Action>
std::optional<std::string> syntaxErrorOf(Action&& action) {
  // The result has the form "F:LINE:COLUMN: message", so a test pins the place of the fault
  // together with its wording.
  return testing::messageOf<WorldFileSyntaxError>(
      action, [](const WorldFileSyntaxError& error) { return describeSyntaxError("F", error); });
}

// Reads a T from the bytes at `offset`. The copy by memcpy allows offsets that are not aligned for
// T, as after a text header of any length. The value comes out in the byte order of the machine,
// and the caller has to keep offset + sizeof(T) within the string.
template <typename T>
T at(const std::string& bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// World files count corners from 0 and list them clockwise, OBJ counts from 1 and lists them
// counter-clockwise. So the corners 0, 1, 2 are reversed to 2, 1, 0 and raised by one: "f 3 2 1".
TEST(ConvertObj, KeepsTheDigitsAndTurnsTheFacesCounterClockwise) {
  EXPECT_EQ(convert(testing::tetrahedron, Format::obj),
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
            "f 3 2 1\nf 2 4 1\nf 4 3 1\nf 3 4 2\n");
  // Texts such as "1e-09" have to come through as written, not reformatted from a parsed value. A
  // polygon count of 0 gives no face lines.
  EXPECT_EQ(convert(" 1 ,\r\n-26 , 0.1 , 1e-09 ,\r\n 0 ,\r\n", Format::obj), "v -26 0.1 1e-09\n");
}

TEST(ConvertPly, AsciiHeaderAndFacesAsTheyStand) {
  // The comment line of 19 blanks belongs to the expected header here too, although the output
  // goes to a pipe: a pipe and a file being made have to get the same bytes.
  const std::string ply = convert(testing::cube(), Format::ply);
  EXPECT_EQ(ply.substr(0, ply.find("end_header\n") + 11),
            "ply\nformat ascii 1.0\nelement vertex 8\nproperty double x\nproperty double y\n"
            "property double z\nelement face 6\nproperty list uchar uint vertex_indices\n"
            "comment" +
                std::string(19, ' ') + "\nend_header\n");
  EXPECT_NE(ply.find("end_header\n0 0 0\n1 0 0\n"), std::string::npos);
  // PLY counts from 0 like the world file, so only the turn changes: the face 0, 1, 3, 2 becomes 2
  // 3 1 0 after its corner count of 4.
  EXPECT_NE(ply.find("\n4 2 3 1 0\n4 5 7 6 4\n"), std::string::npos);
}

TEST(ConvertPly, BinaryHoldsDoublesAndLittleEndianIndices) {
  ConvertOptions options;
  options.binary = true;
  const std::string ply = convert(testing::cube(), Format::ply, options);
  const std::size_t body = ply.find("end_header\n") + 11;
  EXPECT_NE(ply.find("format binary_little_endian 1.0\n"), std::string::npos);
  // Each of the 8 vertices takes three doubles, 24 bytes, and each of the 6 faces one count byte
  // and four 4-byte indices, 17 bytes. That makes 192 + 102 bytes after the header.
  ASSERT_EQ(ply.size(), body + 8 * 24 + 6 * (1 + 16));
  // This is z of the last vertex: seven vertices of 24 bytes lie before it, then x and y with 16
  // bytes.
  EXPECT_EQ(at<double>(ply, body + 7 * 24 + 16), 1.0);
  const std::size_t faces = body + 8 * 24;
  EXPECT_EQ(at<std::uint8_t>(ply, faces), 4);
  EXPECT_EQ(at<std::uint32_t>(ply, faces + 1), 2u);
  // The fourth index lies after the count byte and three indices, at 1 + 3 * 4 = 13. With the
  // first index it shows that the whole face was reversed.
  EXPECT_EQ(at<std::uint32_t>(ply, faces + 13), 0u);
}

TEST(ConvertStl, QuadrilateralsSplitIntoTrianglesWithOutwardNormals) {
  const std::string stl = convert(testing::cube(), Format::stl);
  // Six quadrilaterals give 12 triangles of 50 bytes each, after a header of 80 bytes and a 4-byte
  // count: 684 bytes.
  ASSERT_EQ(stl.size(), 84u + 12 * 50);
  // Text STL files begin with "solid", so a binary header that began with it could be mistaken for
  // text.
  EXPECT_NE(stl.substr(0, 5), "solid");
  EXPECT_EQ(at<std::uint32_t>(stl, 80), 12u);
  // The bottom face's first triangle (2, 3, 1) and its normal, straight down.
  EXPECT_EQ(at<float>(stl, 84 + 8), -1.0f);
  // The corners follow the 12 bytes of the normal. The first is vertex 2, (0, 1, 0): x at offset
  // 12 and y at offset 16 of the triangle.
  EXPECT_EQ(at<float>(stl, 84 + 12), 0.0f);
  EXPECT_EQ(at<float>(stl, 84 + 16), 1.0f);
}

TEST(ConvertGlb, OneMeshYUpWithItsBounds) {
  // The file starts with 12 bytes: the magic, the version and the total length. The JSON chunk's
  // length is at 12, its type at 16 and its text at 20.
  const std::string glb = convert(testing::tetrahedron, Format::glb);
  EXPECT_EQ(glb.substr(0, 4), "glTF");
  EXPECT_EQ(at<std::uint32_t>(glb, 4), 2u);
  ASSERT_EQ(at<std::uint32_t>(glb, 8), glb.size());
  const auto jsonLength = at<std::uint32_t>(glb, 12);
  const std::string json = glb.substr(20, jsonLength);
  // Turning z up into y up maps (x, y, z) to (x, z, -y). The y range 0 to 1 therefore becomes the
  // z range -1 to 0, and the bounds have to describe the turned vertices.
  EXPECT_NE(json.find(R"("count":4,"type":"VEC3","min":[0,0,-1],"max":[1,1,0])"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("componentType":5125,"count":12)"), std::string::npos);
  // The 8 bytes skipped after the JSON text are the length and type of the binary chunk. Its data
  // is 4 positions of three floats and then 12 indices of 4 bytes, 48 bytes each.
  const std::size_t bin = 20 + jsonLength + 8;
  ASSERT_EQ(glb.size(), bin + 4 * 12 + 12 * 4);
  // Vertex 2, (0, 1, 0), becomes (0, 0, -1).
  EXPECT_EQ(at<float>(glb, bin + 2 * 12 + 8), -1.0f);
  // The first face, (0, 1, 2) clockwise, as (2, 1, 0).
  EXPECT_EQ(at<std::uint32_t>(glb, bin + 48), 2u);
  // The indices start at 48, after the positions. The third one is at 48 + 2 * 4 = 56.
  EXPECT_EQ(at<std::uint32_t>(glb, bin + 56), 0u);
}

// Without polygons there is nothing to index, so the mesh has to be drawn as points and its JSON
// may not mention indices at all.
TEST(ConvertGlb, ThePolesAloneArePoints) {
  const std::string glb = convert(testing::twoPoles, Format::glb);
  const std::string json = glb.substr(20, at<std::uint32_t>(glb, 12));
  EXPECT_NE(json.find(R"("mode":0)"), std::string::npos);
  EXPECT_EQ(json.find("indices"), std::string::npos);
}

TEST(ConvertNormals, RadialForASphereAreaWeightedOtherwise) {
  ConvertOptions options;
  options.normals = true;
  // The cube's corners lie at one distance from its centre: radial normals.
  const std::string cube = convert(testing::cube(), Format::obj, options);
  // A cube's corner normal has three equal components of 1/sqrt(3), about 0.57735. Only the first
  // five characters, "0.577", are compared, so the test does not depend on how many digits the
  // writer gives.
  const float third = static_cast<float>(1 / std::sqrt(3.0));
  EXPECT_NE(cube.find("v 1 1 1\nvn " + std::to_string(third).substr(0, 5)), std::string::npos)
      << cube;
  // In "3//3" the vertex and its normal share one number, as there is one normal for each vertex,
  // in the same order. The empty middle part is the texture coordinate that the mesh lacks.
  EXPECT_NE(cube.find("f 3//3 4//4 2//2 1//1\n"), std::string::npos);
  // The tetrahedron's corner at the origin lies closer: its normal averages its three faces.
  const std::string tetrahedron = convert(testing::tetrahedron, Format::obj, options);
  // The mean of the four vertices is (0.25, 0.25, 0.25). The origin lies about 0.433 from it and
  // the other three about 0.829, so this is no sphere. The three faces at the origin have equal
  // areas and face along -x, -y and -z, so their average is -0.577 on each axis.
  const std::string expected = "v 0 0 0\nvn -" + std::to_string(third).substr(0, 5);
  EXPECT_EQ(tetrahedron.substr(0, expected.size()), expected) << tetrahedron;
}

TEST(ConvertNormals, RadialFromTheMeanOfTheVertices) {
  // Seven meridians: the box around the sphere is not centred on it, the mean is.
  ConvertOptions options;
  options.normals = true;
  // The large radius makes an offset of the centre show up plainly in the normals if it were taken
  // from the box.
  const std::string obj = convert(
      testing::worldFileBytes(testing::sphereSettings(1234567.75f, 7, 9, 2)), Format::obj, options);
  std::size_t checked = 0;
  // The first vertex starts the text and has no line end before it, so the first search is for "v
  // " and the later ones for "\nv ". The text "vn " matches neither, as its v is followed by n.
  for (std::size_t at = obj.find("v "); at != std::string::npos; at = obj.find("\nv ", at + 1)) {
    double v[3];
    float n[3];
    // The comparison with '\n' adds 1 to the start when `at` stands on a line end, and 0 for the
    // first vertex. All six numbers have to be read, which also shows that a normal follows its
    // vertex directly.
    ASSERT_EQ(std::sscanf(obj.c_str() + at + (obj[at] == '\n'), "v %lf %lf %lf\nvn %f %f %f", &v[0],
                          &v[1], &v[2], &n[0], &n[1], &n[2]),
              6);
    // The sphere is centred on the origin, so the vertex divided by its own length is the expected
    // normal.
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(n[axis], v[axis] / length, 1e-6) << obj.substr(at, 80);
    }
    ++checked;
  }
  // Eight rings of 7 vertices and two poles make 58. Without this count the loop could find no
  // vertex at all and the test would still pass.
  EXPECT_EQ(checked, 7u * 8 + 2);
}

// Equality of whole files covers more than the numbers: the blanks, the CR LF ends, the counts and
// the order of polygons have to come back too. Corners are reversed on the way out and again on
// the way back, which restores the order they had.
TEST(ConvertBack, ObjAndPlyGiveOrbiformsFileByteForByte) {
  for (const float type : {1.0f, 2.0f}) {
    SCOPED_TRACE(type);
    const std::string world = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, type));
    EXPECT_EQ(backToWorld(convert(world, Format::obj), Format::obj), world);
    EXPECT_EQ(backToWorld(convert(world, Format::ply), Format::ply), world);
    ConvertOptions binary;
    binary.binary = true;
    EXPECT_EQ(backToWorld(convert(world, Format::ply, binary), Format::ply), world);
  }
}

TEST(ConvertBack, TheWayBackReadsTheMeshAsFewTimesAsItsFormatAllows) {
  // Counts first (STL's corner table made then), then the vertices, then the polygons; STL
  // reads its 84-byte header first to tell binary from text, and its vertices from the table.
  const std::string world = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 2));
  const std::pair<std::string, int> cases[] = {{convert(world, Format::obj), 3},
                                               {convert(world, Format::ply), 3},
                                               {convert(world, Format::stl), 3}};
  const Opener openers[] = {Format::obj, Format::ply, Format::stl};
  // The same index picks the mesh and the format that reads it, so both arrays have to keep one
  // order.
  for (std::size_t i = 0; i < 3; ++i) {
    MemorySource source(cases[i].first);
    SinkRecord record;
    RecordingSink sink(record);
    convert(source, openers[i], Format::world, sink, {});
    // The second value of each pair is a number of rewinds of the source. It is compared directly,
    // without the one that convert() adds to get reads.
    EXPECT_EQ(source.rewinds(), cases[i].second) << i;
  }
}

// A mesh of another format into a world file tells how far each of its reads has got, by
// its bytes, as a world file's conversion does by its lines.
TEST(ConvertBack, EveryReadOfTheMeshTellsItsProgress) {
  const std::string world = testing::worldFileBytes(testing::sphereSettings(127, 300, 150, 2));
  for (const Format format : {Format::obj, Format::ply, Format::stl, Format::glb}) {
    SCOPED_TRACE(std::string(rowOf(format).name));
    const std::string mesh = convert(world, format);
    MemorySource source(mesh);
    SinkRecord record;
    RecordingSink sink(record);
    std::vector<ConvertProgress> told;
    ConvertOptions options;
    options.progress = [&](const ConvertProgress& at) { told.push_back(at); };
    convert(source, format, Format::world, sink, options);
    ASSERT_FALSE(told.empty());
    std::uint64_t pass = 0;
    for (const ConvertProgress& at : told) {
      EXPECT_FALSE(at.lines);
      EXPECT_EQ(at.total, mesh.size());
      EXPECT_LE(at.done, at.total);
      EXPECT_GE(at.pass, pass);
      EXPECT_LE(at.pass, at.passes);
      EXPECT_EQ(at.passes, 3u);
      pass = at.pass;
    }
    EXPECT_EQ(told.front().pass, 1u);
    EXPECT_EQ(pass, told.back().passes);
    // Bytes were told within a read, not only its start.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(),
                            [](const ConvertProgress& at) { return at.done > 0; }));
  }
}

TEST(ConvertBack, StlMergesBitIdenticalCornersIntoASoundMesh) {
  const std::string world = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 2));
  // STL repeats the coordinates of every corner in each triangle and has no shared vertices. The
  // 840 triangles hold 2520 corners, which have to merge into the vertices again before
  // neighbouring triangles share edges.
  const std::string back = backToWorld(convert(world, Format::stl), Format::stl);
  MemorySource source(back);
  const CheckReport report = checkWorldFile(source);
  EXPECT_TRUE(report.sound());
  // With 30 meridians, 14 rings of 30 vertices and two poles make 422 vertices. The two caps have
  // 30 triangles each and the 13 bands 60 each: 60 + 780 = 840.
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
  // The property `red` stands after the coordinates, so each vertex record is 13 bytes long. A
  // reader that ignored it without skipping its byte would read the next vertex shifted by one.
  std::string bigEndian =
      "ply\nformat binary_big_endian 1.0\ncomment extra properties\nelement vertex 3\n"
      "property float x\nproperty float y\nproperty float z\nproperty uchar red\n"
      "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  // Appends the float's bits from the highest byte to the lowest. Shifting the value instead of
  // copying its bytes gives big-endian order whatever the order of the machine.
  auto bigFloat = [&](float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int shift = 24; shift >= 0; shift -= 8) {
      bigEndian += static_cast<char>((bits >> shift) & 0xff);
    }
  };
  for (const float v : {0.0f, 0.0f, 0.0f})
    bigFloat(v);
  // This byte is the vertex's `red`. It is not zero, so that reading it as part of a coordinate
  // would change the result.
  bigEndian += '\x07';
  for (const float v : {1.0f, 0.0f, 0.0f})
    bigFloat(v);
  bigEndian += '\x07';
  for (const float v : {0.0f, 1.0f, 0.0f})
    bigFloat(v);
  bigEndian += '\x07';
  // One count byte of 3 and the 4-byte indices 0, 1 and 2. The length 13 is given because the text
  // holds NUL bytes, at the first of which the string would otherwise end.
  bigEndian += std::string("\x03\0\0\0\0\0\0\0\x01\0\0\0\x02", 13);
  const std::string& triangle = testing::triangleVertices;
  // With three vertices read, -3, -2 and -1 name the first, second and third, and the texture and
  // normal parts are dropped. The pentagon is reversed to 4, 3, 2, 1, 0 and then split as a fan
  // around its first corner: (4, 3, 2), (4, 2, 1) and (4, 1, 0). The expected files show the
  // reversal to clockwise in each format.
  const Case cases[] = {
      {"OBJ with texture and normal parts, and relative indices", Format::obj,
       "# made elsewhere\no thing\nv 0 0 0\nv 1 0 0\nvt 0 0\nv 0 1 0\nf -3/1/1 -2/1/1 -1/1/1\n",
       triangle + " 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n"},
      {"OBJ pentagon, split", Format::obj,
       "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\nf 1 2 3 4 5\n",
       " 5 ,\r\n 0 , 0 , 0 ,\r\n 1 , 0 , 0 ,\r\n 2 , 1 , 0 ,\r\n 1 , 2 , 0 ,\r\n 0 , 1 , 0 ,\r\n"
       " 3 ,\r\n3, 4 , 3 , 2 ,0,\r\n3, 4 , 2 , 1 ,0,\r\n3, 4 , 1 , 0 ,0,\r\n"},
      {"PLY big-endian with other properties", Format::ply, bigEndian,
       triangle + " 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n"},
      {"text STL", Format::stl,
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
       "endloop\nendfacet\nendsolid t\n",
       triangle + " 1 ,\r\n3, 2 , 1 , 0 ,0,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(backToWorld(c.mesh, c.open), c.world);
  }
}

// A binary STL of the given triangles, its header's first bytes as given.
std::string binaryStl(const std::string& headerStart,
                      const std::vector<std::array<float, 9>>& triangles, std::uint32_t count) {
  // `count` is written as given and need not match `triangles`, so that a test can make a header
  // that claims too many.
  std::string stl = headerStart;
  stl.resize(80, ' ');
  stl.append(reinterpret_cast<const char*>(&count), 4);
  for (const auto& corners : triangles) {
    // Each triangle is 12 zero bytes for the normal, 36 bytes for nine floats and 2 zero bytes at
    // the end, which makes the 50 bytes of the format. The normals are zero because these tests
    // expect their results from the corners alone.
    stl.append(12, '\0');
    stl.append(reinterpret_cast<const char*>(corners.data()), 36);
    stl.append(2, '\0');
  }
  return stl;
}

const std::string plyHeader =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
const std::string plyVertices = "0 0 0\n1 0 0\n0 1 0\n";

TEST(ConvertBack, HostileMeshesAreRefusedWhereTheFaultIs) {
  struct Case {
    const char* name;
    Opener open;
    std::string mesh;
    std::string message;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"OBJ index out of range", Format::obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",
       "F:4:7: face corner 4 names no vertex (the file has 3)"},
      {"OBJ index counted back too far", Format::obj, "v 0 0 0\nf -1 -2 -1\nv 1 1 1\n",
       "F:2:6: face corner -2 names no vertex (1 come before it)"},
      {"OBJ index not whole", Format::obj, "v 0 0 0\nf 1 1.5 1\n",
       "F:2:5: expected a vertex number, a whole number from 1, found '1.5'"},
      {"OBJ index 0", Format::obj, "v 0 0 0\nf 1 0/1 1\n",
       "F:2:5: expected a vertex number, a whole number from 1, found '0/1'"},
      {"OBJ index beyond 2^64", Format::obj, "v 0 0 0\nf 1 1 99999999999999999999\n",
       "F:2:7: face corner 99999999999999999999 names no vertex (the file has 1)"},
      {"OBJ vertex short of a number", Format::obj, "v 0 0\n",
       "F:1:6: expected three numbers after 'v'"},
      {"OBJ vertex short of a number before a comment", Format::obj, "v 0 0 # 1\n",
       "F:1:7: expected three numbers after 'v'"},
      {"OBJ NaN", Format::obj, "v 0 nan 0\n", "F:1:5: expected a number, found 'nan'"},
      {"OBJ infinity", Format::obj, "v 0 0 inf\n", "F:1:7: expected a number, found 'inf'"},
      {"OBJ beyond a double", Format::obj, "v 0 0 1e999\n",
       "F:1:7: expected a number within the range of a 64-bit float, found '1e999'"},
      {"OBJ CR alone ends the line", Format::obj, "v 0 0 0\rv 0 x 0\r",
       "F:2:5: expected a number, found 'x'"},
      {"PLY index out of range", Format::ply, plyHeader + plyVertices + "3 0 1 3\n",
       "F:13:7: face 0 names vertex 3, but the file has 3"},
      {"PLY index beyond every range", Format::ply, plyHeader + plyVertices + "3 0 1 99999999999\n",
       "F:13:7: expected a number within the range of a 32-bit integer, found '99999999999'"},
      {"PLY index not whole", Format::ply, plyHeader + plyVertices + "3 0 1 1e30\n",
       "F:13:7: expected a 32-bit integer, a whole number, found '1e30'"},
      {"PLY index with a fraction", Format::ply, plyHeader + plyVertices + "3 0 1 3.9\n",
       "F:13:7: expected a 32-bit integer, a whole number, found '3.9'"},
      {"PLY float index with a fraction", Format::ply,
       "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
       "property float z\nelement face 1\nproperty list uchar float vertex_indices\nend_header\n" +
           plyVertices + "3 0 1 1.5\n",
       "F:13:7: face 0 has a corner that is no whole number: 1.500000"},
      {"PLY coordinate beyond a float", Format::ply, plyHeader + "0 0 0\n1 1e39 0\n",
       "F:11:3: expected a number within the range of a 32-bit float, found '1e39'"},
      {"PLY NaN", Format::ply, plyHeader + "0 0 0\nnan 0 0\n",
       "F:11:1: expected a number, found 'nan'"},
      {"PLY face cut short", Format::ply, plyHeader + plyVertices + "3 0 1\n",
       "F:13:6: expected a number, found the end of the file"},
      {"PLY data after the elements", Format::ply, plyHeader + plyVertices + "3 0 1 2\n7\n",
       "F:14:1: expected the end of the file after the header's 4 records, found '7'"},
      {"PLY second vertex element", Format::ply,
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nelement vertex 1\nproperty float x\nend_header\n0 0 0\n0\n",
       "F:7:9: a second element 'vertex' (the first is on line 3)"},
      {"PLY property named twice", Format::ply,
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float x\n"
       "property float y\nproperty float z\nend_header\n0 1 0 0\n",
       "F:5:16: a second property 'x' in element 'vertex' (the first is on line 4)"},
      {"PLY element without properties", Format::ply,
       "ply\nformat binary_little_endian 1.0\nelement vertex 0\nproperty float x\n"
       "property float y\nproperty float z\nelement nothing 18446744073709551615\nend_header\n",
       "F:7:1: element 'nothing' has no properties but a count of 18446744073709551615"},
      {"binary PLY NaN", Format::ply,
       "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
       "property float y\nproperty float z\nend_header\n" +
           std::string(4, '\0') + std::string("\0\0\xc0\x7f", 4) + std::string(4, '\0'),
       "F: byte 119: expected a finite coordinate, found nan"},
      {"binary PLY data after the elements", Format::ply,
       "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
       "property float y\nproperty float z\nend_header\n" +
           std::string(13, '\0'),
       "F: byte 127: expected the end of the file after the header's 1 records"},
      {"binary PLY cut short", Format::ply,
       "ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
       "property float y\nproperty float z\nend_header\n" +
           std::string(10, '\0'),
       "F: byte 123: expected a 32-bit float, found the end of the file"},
      {"binary STL NaN", Format::stl, binaryStl("x", {{0, 0, 0, 1, 0, 0, 0, nan, 0}}, 1),
       "F: byte 124: expected a finite coordinate, found nan"},
      {"neither binary nor text STL", Format::stl, binaryStl("x", {{0, 0, 0, 1, 0, 0, 0, 1, 0}}, 2),
       "F:1:1: expected 'solid', found 'x'; nor is it a binary STL: its 134 bytes are not the "
       "84 + 50 x 2 = 184 of the triangle count it claims"},
      {"text STL cut inside a facet", Format::stl,
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n",
       "F:5:13: expected the rest of the facet that starts on line 2, found the end of the file; "
       "nor is it a binary STL: its 64 bytes are fewer than the 84 of a binary STL's header"},
      {"text STL beyond a float", Format::stl,
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1e39 0 0\nvertex 0 1 0\n"
       "endloop\nendfacet\nendsolid t\n",
       "F:5:8: expected a number within the range of a 32-bit float, found '1e39'; nor is it a "
       "binary STL: its 108 bytes are not the 84 + 50 x 1818521189 = 90926059534 of the "
       "triangle count it claims"},
      {"text STL with text after the solid", Format::stl, "solid t\nendsolid t\nfacet\n",
       "F:3:1: expected 'solid', found 'facet'; nor is it a binary STL: its 25 bytes are fewer "
       "than the 84 of a binary STL's header"},
      {"OBJ NUL and a control byte inside a number", Format::obj,
       std::string("v 0 1\0"
                   "2\x1b[31m 0\n",
                   15),
       "F:1:5: expected a number, found '1?2?[31m'"},
      {"OBJ face of no corners", Format::obj, "v 0 0 0\nf\n", "F:2:2: expected a corner after 'f'"},
      {"PLY face of no corners", Format::ply, plyHeader + plyVertices + "0\n",
       "F:13:1: expected a face of at least one corner, found one of none"},
      {"text STL vertex of four numbers", Format::stl,
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0 5\nvertex 1 0 0\nvertex 0 1 0\n"
       "endloop\nendfacet\nendsolid t\n",
       "F:4:14: expected the line end after three numbers, found '5'; nor is it a binary STL: its "
       "107 bytes are not the 84 + 50 x 1869374574 = 93468728784 of the triangle count it claims"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::messageOf<MeshSyntaxError>(
                  [&] { backToWorld(c.mesh, c.open); },
                  [](const MeshSyntaxError& error) { return describeMeshError("F", error); }),
              c.message);
  }
}

// One triangle whose vertices have the properties `extras` (each "type name", after x y z)
// and the values `values` a vertex.
std::string plyTriangle(const std::vector<std::string>& extras,
                        const std::array<std::string, 3>& values) {
  std::string ply =
      "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float "
      "y\nproperty float z\n";
  for (const std::string& extra : extras) {
    ply += "property " + extra + "\n";
  }
  ply += "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  const char* const positions[] = {"0 0 0", "1 0 0", "0 1 0"};
  for (std::size_t i = 0; i < 3; ++i) {
    ply += std::string(positions[i]) + " " + values[i] + "\n";
  }
  return ply + "3 0 1 2\n";
}

std::string carried(const std::string& ply, Format to, std::string* warning = nullptr,
                    Format from = Format::ply) {
  MemorySource source(ply);
  SinkRecord record;
  RecordingSink sink(record);
  ConvertOptions options;
  options.warn = [&](const std::string& said) {
    if (warning != nullptr) {
      *warning = said;
    }
  };
  convert(source, from, to, sink, options);
  return record.bytes;
}

// A PLY's texture points go under the first whole pair of the names readers use, its normals
// under nx ny nz, into an OBJ a point and a normal a vertex; a pair or a normal short of a
// name is no texture point or normal. A value a float cannot hold is refused where it is, when
// carried, and read past otherwise.
TEST(ConvertCarried, APlysTexturePointsAndNormalsGoWhereTheOutputTakesThem) {
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  const struct {
    const char* name;
    std::vector<std::string> extras;
    std::array<std::string, 3> values;
    std::string obj;
  } cases[] = {
      {"u v",
       {"float u", "float v"},
       {"0 0", "1 0", "0 1"},
       triangle + "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n"},
      {"s t before texture_u texture_v",
       {"float texture_u", "float texture_v", "double s", "uchar t"},
       {"0.5 0.5 0.25 1", "0.5 0.5 0.75 0", "0.5 0.5 0 0"},
       triangle + "vt 0.25 1\nvt 0.75 0\nvt 0 0\nf 1/1 2/2 3/3\n"},
      {"u without v", {"float u", "float t"}, {"0 0", "1 0", "0 1"}, triangle + "f 1 2 3\n"},
      {"normals",
       {"float nx", "float ny", "float nz"},
       {"0 0 1", "0 0 1", "0 0.6 0.8"},
       "v 0 0 0\nvn 0 0 1\nv 1 0 0\nvn 0 0 1\nv 0 1 0\nvn 0 0.6 0.8\nf 1//1 2//2 3//3\n"},
      {"normals short of nz",
       {"float nx", "float ny"},
       {"0 0", "0 0", "0 0"},
       triangle + "f 1 2 3\n"},
      {"both",
       {"float nx", "float ny", "float nz", "float s", "float t"},
       {"0 0 1 0 0", "0 0 1 1 0", "0 0 1 0 1"},
       "v 0 0 0\nvn 0 0 1\nv 1 0 0\nvn 0 0 1\nv 0 1 0\nvn 0 0 1\nvt 0 0\nvt 1 0\nvt 0 "
       "1\nf 1/1/1 2/2/2 3/3/3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carried(plyTriangle(c.extras, c.values), Format::obj), c.obj);
  }
  // Into STL, nothing is carried and every value is read past; a warning names what is left.
  std::string warning;
  carried(plyTriangle({"double u", "double v"}, {"1e300 0", "0 0", "0 0"}), Format::stl, &warning);
  EXPECT_EQ(warning,
            "its texture coordinates are not carried: STL holds none (materials and images are "
            "never carried)");
  const struct {
    const char* name;
    std::vector<std::string> extras;
    std::array<std::string, 3> values;
    std::string message;
  } refused[] = {
      {"beyond a float",
       {"double u", "double v"},
       {"0 0", "1e39 0", "0 1"},
       "F:13:7: expected a texture coordinate or normal within the range of a 32-bit float, "
       "found 1e+39"},
      {"rounding to 0",
       {"double nx", "double ny", "double nz"},
       {"0 0 1", "0 1e-60 1", "0 0 1"},
       "F:14:9: expected a texture coordinate or normal within the range of a 32-bit float, "
       "found 1e-60"},
      {"a float's own rule",
       {"float s", "float t"},
       {"0 0", "0 0", "0 1e39"},
       "F:14:9: expected a number within the range of a 32-bit float, found '1e39'"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string ply = plyTriangle(c.extras, c.values);
    EXPECT_EQ(testing::messageOf<MeshSyntaxError>(
                  [&] { carried(ply, Format::glb); },
                  [](const MeshSyntaxError& error) { return describeMeshError("F", error); }),
              c.message);
    EXPECT_NO_THROW(backToWorld(ply, Format::ply));
  }
}

// Normals carried into every output that takes them are the input's, with none worked out
// beside them: the world file is read once where the output allows it, twice only where the
// output's header needs the whole mesh first (binary PLY) or cannot be written over (a pipe).
// With --normals on an input without them they are still worked out, in two reads.
TEST(ConvertCarried, CarriedNormalsAreTheInputsAndNeedNoReadOfTheirOwn) {
  // A triangle and enough points no face uses for each read of the world file to tell its
  // progress once.
  const auto triangleAmongPoints = [](const std::string& normals) {
    const std::size_t points = progressEvery;
    std::string ply = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(3 + points) +
                      "\nproperty float x\nproperty float y\nproperty float z\n";
    if (!normals.empty()) {
      ply += "property float nx\nproperty float ny\nproperty float nz\n";
    }
    ply += "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
    const char* const own[] = {" 0 0 1", " 0 0 1", " 0 0.6 0.8"};
    const char* const positions[] = {"0 0 0", "1 0 0", "0 1 0"};
    for (std::size_t i = 0; i < 3; ++i) {
      ply += std::string(positions[i]) + (normals.empty() ? "" : own[i]) + "\n";
    }
    for (std::size_t i = 0; i < points; ++i) {
      ply += "2 2 2" + normals + "\n";
    }
    return ply + "3 0 1 2\n";
  };
  const std::string withNormals = triangleAmongPoints(" 1 0 0");
  const std::string without = triangleAmongPoints("");
  // The face's own normal for each of its vertices, which no carried normal here is.
  const std::string workedOut = "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";
  const std::string carriedNormals = "vn 0 0 1\nvn 0 0 1\nvn 0 0.6 0.8\n";
  // The output's normals as an OBJ carries them from it, and the reads of the world file set
  // aside (the progress told in lines).
  const auto write = [](const std::string& mesh, Format to, bool binary, bool normals,
                        bool rewritable, std::uint64_t* worldReads) {
    MemorySource source(mesh);
    SinkRecord record;
    record.rewritable = rewritable;
    RecordingSink sink(record);
    ConvertOptions options;
    options.binary = binary;
    options.normals = normals;
    options.progress = [&](const ConvertProgress& at) {
      if (at.lines) {
        *worldReads = std::max(*worldReads, at.passes);
      }
    };
    convert(source, Format::ply, to, sink, options);
    EXPECT_TRUE(record.committed);
    return record.bytes;
  };
  // The face's vertices' normals, the first three.
  const auto normalLines = [](const std::string& mesh, Format from) {
    std::string lines;
    std::size_t at = 0;
    const std::string obj = carried(mesh, Format::obj, nullptr, from);
    for (int i = 0; i < 3 && (at = obj.find("vn ", at)) != std::string::npos; ++i) {
      const std::size_t end = obj.find('\n', at) + 1;
      lines += obj.substr(at, end - at);
      at = end;
    }
    return lines;
  };
  const struct {
    const char* name;
    Format to;
    bool binary;
    std::uint64_t intoFile;  // the world file's reads into a file being made
    std::uint64_t intoPipe;
  } cases[] = {
      {"glb", Format::glb, false, 1, 2},       {"glTF", Format::gltf, false, 1, 2},
      {"ASCII PLY", Format::ply, false, 1, 2}, {"binary PLY", Format::ply, true, 2, 2},
      {"OBJ", Format::obj, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool asked : {false, true}) {
      SCOPED_TRACE(asked ? "with --normals" : "without --normals");
      std::uint64_t fileReads = 0;
      std::uint64_t pipeReads = 0;
      const std::string intoFile = write(withNormals, c.to, c.binary, asked, true, &fileReads);
      const std::string intoPipe = write(withNormals, c.to, c.binary, asked, false, &pipeReads);
      EXPECT_TRUE(intoFile == intoPipe);
      EXPECT_EQ(fileReads, c.intoFile);
      EXPECT_EQ(pipeReads, c.intoPipe);
      EXPECT_EQ(normalLines(intoFile, c.to), carriedNormals);
    }
    std::uint64_t fileReads = 0;
    std::uint64_t pipeReads = 0;
    const std::string intoFile = write(without, c.to, c.binary, true, true, &fileReads);
    EXPECT_TRUE(intoFile == write(without, c.to, c.binary, true, false, &pipeReads));
    EXPECT_EQ(fileReads, 2u);
    EXPECT_EQ(pipeReads, 2u);
    EXPECT_EQ(normalLines(intoFile, c.to), workedOut);
  }
}

// An OBJ carried into a format of one texture point and normal a vertex: a vertex for each
// distinct (v, vt, vn) its faces' corners name, in that order, so where each corner names the
// same three the vertices keep their order; a vertex no corner names has none, and is left out.
// Only the values the corners name are judged, and every corner must name what another does.
TEST(ConvertCarried, AnObjsDistinctCornersAreTheVertices) {
  // A PLY's vertex lines, after its header.
  const auto body = [](const std::string& ply) {
    return ply.substr(ply.find("end_header\n") + 11);
  };
  const struct {
    const char* name;
    std::string obj;
    std::string vertices;  // the PLY's vertex and face lines
  } cases[] = {
      {"each corner its vertex's own",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0.6 0.8\n"
       "f 1/1/1 2/2/2 3/3/3\n",
       "0 0 0 0 0 1 0 0 0 0\n1 0 0 0 0 1 1 0 1 0\n0 1 0 0 0.6 0.8 0 1 0 1\n3 0 1 2\n"},
      // The faces share vertices 2 and 3, each with a texture point of its own in each face:
      // each is two vertices, in the order of their texture points.
      {"a seam, and relative numbers",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 0.5 0.5\n"
       "f 1/1 2/2 3/3\nf -3/-1 -1/3 -2/1\n",
       "0 0 0 0 0 0 0\n1 0 0 1 0 1 0\n1 0 0 0.5 0.5 0.5 0.5\n0 1 0 0 0 0 0\n0 1 0 0 1 0 1\n"
       "1 1 0 0 1 0 1\n3 0 1 4\n3 2 5 3\n"},
      // Texture points and normals out of the vertices' order, each named by two corners,
      // their lines between each other's.
      {"values shared and out of order",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0.25 0.75\nvn 0 0.6 0.8\nvt 0.5 0.125\n"
       "f 1/2/2 2/1/2 3/1/1\n",
       "0 0 0 0 0.6 0.8 0.5 0.125 0.5 0.125\n1 0 0 0 0.6 0.8 0.25 0.75 0.25 0.75\n"
       "0 1 0 0 0 1 0.25 0.75 0.25 0.75\n3 0 1 2\n"},
      {"a vertex no corner names, and a value no corner names",
       "v 9 9 9\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvn 1e39 0 0\nvn 0 0 1\nf 2//2 3//2 4//2\n",
       "0 0 0 0 0 1\n1 0 0 0 0 1\n0 1 0 0 0 1\n3 0 1 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(body(carried(c.obj, Format::ply, nullptr, Format::obj)), c.vertices);
  }
  {
    // Five reads, each told: the counts, the corners, the values they name, the vertices and
    // the faces; no more than the conversion is sized for.
    MemorySource source(cases[0].obj);
    SinkRecord record;
    RecordingSink sink(record);
    ConvertOptions options;
    std::uint64_t reads = 0;
    options.progress = [&](const ConvertProgress& at) {
      // The count is told before the mesh says what carrying it takes.
      if (!at.lines && at.pass > 1) {
        EXPECT_EQ(at.passes, 5u);
        reads = std::max(reads, at.pass);
      }
    };
    convert(source, Format::obj, Format::ply, sink, options);
    EXPECT_EQ(reads, 5u);
    // Each read of a mesh starts with a rewind.
    EXPECT_LE(source.rewinds(), passesOf(Format::obj, Format::ply, {}, false));
  }
  const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\n";
  const struct {
    const char* name;
    std::string obj;
    std::string message;
  } refused[] = {
      {"a corner without its texture point", triangle + "f 1/1/1 2/2/1 3//1\n",
       "F:7:15: face corner '3//1' names no texture point, though other corners do"},
      {"a corner without its normal", triangle + "f 1/1/1 2/2/1 3/1\n",
       "F:7:15: face corner '3/1' names no normal, though other corners do"},
      {"a texture point beyond the file's", triangle + "f 1/1/1 2/3/1 3/2/1\n",
       "F:7:9: face corner '2/3/1' names no texture point (the file has 2)"},
      {"a normal before the first", triangle + "f 1/1/-2 2/2/1 3/1/1\n",
       "F:7:3: face corner '1/1/-2' names no normal (1 come before it)"},
      {"a texture point of no number", triangle + "f 1/x/1 2/2/1 3/1/1\n",
       "F:7:3: expected a texture point number, a whole number from 1, found '1/x/1'"},
      {"a texture point beyond a float", "v 0 0 0\nvt 0 1e39\nvn 0 0 1\nf 1/1/1\n",
       "F:2:6: expected a number within the range of a 32-bit float, found '1e39'"},
      {"a texture point of one number", "v 0 0 0\nvt 0\nvn 0 0 1\nf 1/1/1\n",
       "F:2:5: expected two numbers after 'vt'"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(testing::messageOf<MeshSyntaxError>(
                  [&] { carried(c.obj, Format::glb, nullptr, Format::obj); },
                  [](const MeshSyntaxError& error) { return describeMeshError("F", error); }),
              c.message);
    // Into an output that holds none, they are read past.
    EXPECT_NO_THROW(carried(c.obj, Format::stl, nullptr, Format::obj));
  }
}

// Every reader of 32-bit floats keeps one rule: a number that rounds to the largest float is
// one; beyond it, or nonzero but rounding to 0, it is refused.
TEST(ConvertBack, EveryReaderOfFloatsKeepsOneRule) {
  // The number under test goes into x of the first vertex, and the rest of the mesh is plain, so a
  // refusal can only come from that number.
  const auto ply = [](const std::string& x) {
    return "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
           "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
           "end_header\n" +
           x + " 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
  };
  const auto stl = [](const std::string& x) {
    return "solid t\nfacet normal 0 0 1\nouter loop\nvertex " + x +
           " 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid t\n";
  };
  // The largest float is about 3.40282347e38, and numbers below about 3.40282357e38 still round to
  // it: 3.40282356e38 is taken, 3.4028236e38 is not. The smallest is about 1.4e-45, and half of it
  // about 7.006e-46, so 1e-45 rounds up to it while 7e-46 would become 0. "-0" and "0e-99" are
  // zero as written and lose nothing.
  const struct {
    const char* number;
    bool taken;
  } cases[] = {
      {"3.4028235e38", true}, {"3.40282356e38", true}, {"3.4028236e38", false}, {"1e-40", true},
      {"1e-45", true},        {"7e-46", false},        {"1e-50", false},        {"-0", true},
      {"0e-99", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // Both formats get the same number, so a reader that parsed floats by a rule of its own would
    // fail for its format alone.
    for (const auto& [format, mesh] :
         {std::pair(Format::ply, ply(c.number)), std::pair(Format::stl, stl(c.number))}) {
      bool refused = false;
      try {
        backToWorld(mesh, format);
      } catch (const MeshSyntaxError&) {
        // Only MeshSyntaxError counts as a refusal. An exception of another type leaves the loop
        // and fails the test.
        refused = true;
      }
      EXPECT_EQ(refused, !c.taken) << rowOf(format).name;
    }
  }
}

TEST(ConvertBack, AWorldFileOfTheLongestLinesConvertsBothWays) {
  // A coordinate of 2 MiB of digits, within a world file's line of 4 MiB.
  const std::string digits = "1." + std::string(2 << 20, '0') + "1";
  // The long number has to pass through the world file reader and the writer of the other format
  // as one text, and through the mesh reader in one piece.
  const std::string world = " 3 ,\r\n " + digits +
                            " , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n 0 , 0 , 1 ,\r\n" +
                            " 1 ,\r\n3, 0 , 1 , 2 ,0,\r\n";
  for (const Format format : {Format::obj, Format::ply}) {
    SCOPED_TRACE(rowOf(format).name);
    const std::string back = backToWorld(convert(world, format), format);
    // The last digit lies far beyond the precision of a double, so the value read back is exactly
    // 1. The 12 characters compared are the count line, the coordinate 1 and the start of the next
    // one.
    EXPECT_EQ(back.substr(0, 12), " 3 ,\r\n 1 , 0");
  }
}

TEST(ConvertBack, UnusualButSoundMeshesAreRead) {
  const std::string& triangle = testing::triangleVertices;
  const std::string& oneFace = testing::triangleFace;
  // The facet's lines end with LF while the solid lines around it end with CR LF, so one of the
  // cases below mixes both in one file.
  const std::string facet =
      "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
      "endfacet\n";
  struct Case {
    const char* name;
    Opener open;
    std::string mesh;
    std::string world;
  };
  // A comment may follow a number directly, as in "0#up", and the last line may lack its line end.
  // The empty PLY element is put before the vertices, where it may not shift the records after it.
  // The binary STL starts with "solid facet", but its 134 bytes are exactly 84 + 50 for the one
  // triangle it claims, so the size decides over the word.
  const Case cases[] = {
      {"OBJ with a byte order mark, CR LF and inline comments", Format::obj,
       "\xEF\xBB\xBFv 0 0 0\r\nv +1 0 0 # right\r\nv 0 1 0#up\r\nf 1 2 3 # the face\r\n", oneFace},
      {"OBJ with CR alone", Format::obj, "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3", oneFace},
      {"OBJ faces of one and two corners kept", Format::obj,
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1\nf 1 2\n",
       triangle + " 2 ,\r\n1, 0 ,0,\r\n2, 1 , 0 ,0,\r\n"},
      {"PLY with CR LF and a plus sign", Format::ply,
       "ply\r\nformat ascii 1.0\r\nelement vertex 3\r\nproperty float x\r\nproperty float y\r\n"
       "property float z\r\nelement face 1\r\nproperty list uchar int vertex_indices\r\n"
       "end_header\r\n0 0 0\r\n+1 0 0\r\n0 1 0\r\n3 0 1 2\r\n",
       oneFace},
      {"PLY with an empty element of no properties", Format::ply,
       "ply\nformat ascii 1.0\nelement nothing 0\n" + plyHeader.substr(plyHeader.find("element")) +
           plyVertices + "3 0 1 2\n",
       oneFace},
      {"text STL with a long name and a plus sign", Format::stl,
       "solid " + std::string(100, 'n') + "\n" +
           "facet normal 0 0 1\nouter loop\nvertex +0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
           "endfacet\nendsolid\n",
       oneFace},
      {"text STL of two solids, CR LF", Format::stl,
       "solid a\r\n" + facet + "endsolid a\r\nsolid b\r\nendsolid b\r\n", oneFace},
      {"binary STL whose header starts with solid and names a facet", Format::stl,
       binaryStl("solid facet", {{0, 0, 0, 1, 0, 0, 0, 1, 0}}, 1), oneFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(backToWorld(c.mesh, c.open), c.world);
  }
}

TEST(ConvertBack, AFaceLongerThanAnyBufferIsOneFace) {
  // 300,000 corners on one line of some 2 MB: a fan of 299,998 triangles.
  std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
  // The corners cycle through 1, 2 and 3, so three vertices are enough for a face of any length.
  for (int i = 0; i < 300000; ++i) {
    obj += " " + std::to_string(i % 3 + 1);
  }
  obj += "\n";
  const std::string world = backToWorld(obj, Format::obj);
  // A fan of n corners has n - 2 triangles. A face cut at the end of a buffer and continued as a
  // second one would give fewer.
  EXPECT_NE(world.find(" 299998 ,\r\n"), std::string::npos);
}

TEST(Convert, ACornerThatNamesNoVertexIsRefused) {
  for (const Writer writer : {Format::obj, Format::ply, Format::stl, Format::glb}) {
    EXPECT_EQ(syntaxErrorOf([&] { convert(testing::cubeWith({"4, 0 , 1 , 9 , 2 ,0,"}), writer); }),
              "F:11:12: corner 9 names no vertex (the file has 8)");
  }
}

TEST(Convert, APolygonLongerThanTheBufferIsWrittenWhole) {
  // 65,536 corners, the most a world file holds, with 7-digit indices: some 500 KB a line.
  std::string world = " 1000000 ,\r\n";
  // Every vertex is the origin, since only the number of vertices matters: it makes the large
  // indices of the polygon valid.
  for (int i = 0; i < 1000000; ++i) {
    world += " 0 , 0 , 0 ,\r\n";
  }
  world += " 1 ,\r\n65536,";
  // The corners run down from 999999 to 934464, so the reversed face runs upwards, which makes
  // both of its ends easy to state.
  for (int i = 0; i < 65536; ++i) {
    world += " " + std::to_string(1000000 - 1 - i) + " ,";
  }
  world += "0,\r\n";
  const std::string obj = convert(world, Format::obj);
  const std::string face = obj.substr(obj.find("\nf ") + 1);
  // Reversed and counted from 1, the face starts at 934464 + 1 = 934465 and ends at 1000000.
  EXPECT_EQ(face.substr(0, 18), "f 934465 934466 93");
  EXPECT_EQ(face.substr(face.size() - 16), " 999999 1000000\n");
  // A blank stands before each corner and nowhere else, so the number of blanks is the number of
  // corners. This finds corners lost or doubled where the buffer was flushed, which the two ends
  // would not show.
  EXPECT_EQ(std::count(face.begin(), face.end(), ' '), 65536);
  const std::string ply = convert(world, Format::ply);
  const std::string plyFace = ply.substr(ply.rfind("\n65536 ") + 1);
  EXPECT_EQ(plyFace.substr(plyFace.size() - 15), " 999998 999999\n");
  // The PLY line starts with its corner count instead of "f", so here too one blank stands before
  // each corner.
  EXPECT_EQ(std::count(plyFace.begin(), plyFace.end(), ' '), 65536);
}

TEST(Convert, ACoordinateBeyondAFloatIsRefusedWhereFloatsAreHeld) {
  const std::string world = testing::cubeWith(testing::cubeFaces);
  std::string huge = world;
  huge.replace(huge.find(" 1 , 1 , 1 ,"), 12, " 1 , 1e39 , 1 ,");
  // OBJ and PLY keep the digits.
  EXPECT_NE(convert(huge, Format::obj).find("v 1 1e39 1\n"), std::string::npos);
  EXPECT_NE(convert(huge, Format::ply).find("\n1 1e39 1\n"), std::string::npos);
  ConvertOptions normals;
  // Normals are computed in floats, so an OBJ that could keep the digits by itself has to refuse
  // the number once they are asked for.
  normals.normals = true;
  const struct {
    Writer writer;
    ConvertOptions options;
    std::string message;
  } cases[] = {
      {Format::stl,
       {},
       "F:9:6: expected a coordinate within the range of a 32-bit float (what STL holds), found "
       "'1e39'"},
      {Format::glb,
       {},
       "F:9:6: expected a coordinate within the range of a 32-bit float (what glTF holds), found "
       "'1e39'"},
      {Format::obj, normals,
       "F:9:6: expected a coordinate within the range of a 32-bit float (in which --normals "
       "works), found '1e39'"},
  };
  for (const auto& c : cases) {
    // The refusal names the world file's own line and column, not a place in the output.
    EXPECT_EQ(syntaxErrorOf([&] { convert(huge, c.writer, c.options); }), c.message);
  }
}

// Between two formats other than the world file, a coordinate the output cannot hold is refused
// at its place in the input, where the world file set aside between them would have told a
// line of its own; into an output that keeps the digits, it is written.
TEST(Convert, ACoordinateBeyondTheOutputIsRefusedAtItsPlaceInTheInput) {
  std::string huge = testing::cube();
  huge.replace(huge.find(" 1 , 1 , 1 ,"), 12, " 1 , 1e39 , 1 ,");
  ConvertOptions binary;
  binary.binary = true;
  const struct {
    const char* name;
    std::string mesh;
    Format from;
    std::string place;
    std::string found;
  } inputs[] = {
      {"OBJ", convert(huge, Format::obj), Format::obj, "F:8:5", "'1e39'"},
      {"ASCII PLY", convert(huge, Format::ply), Format::ply, "F:18:3", "'1e39'"},
      {"binary PLY", convert(huge, Format::ply, binary), Format::ply, "F: byte 376", "1e+39"},
  };
  ConvertOptions normals;
  normals.normals = true;
  const struct {
    Format to;
    ConvertOptions options;
    const char* holder;  // empty: written
  } outputs[] = {
      {Format::stl, {}, "what STL holds"},
      {Format::glb, {}, "what glTF holds"},
      {Format::gltf, {}, "what glTF holds"},
      {Format::obj, normals, "in which --normals works"},
      {Format::ply, normals, "in which --normals works"},
      {Format::obj, {}, ""},
      {Format::ply, binary, ""},
  };
  for (const auto& in : inputs) {
    for (const auto& out : outputs) {
      SCOPED_TRACE(std::string(in.name) + " into " + std::string(rowOf(out.to).name));
      MemorySource source(in.mesh);
      SinkRecord record;
      {
        RecordingSink sink(record);
        const auto run = [&] { convert(source, in.from, out.to, sink, out.options); };
        if (*out.holder == '\0') {
          EXPECT_NO_THROW(run());
          continue;
        }
        EXPECT_EQ(
            testing::messageOf<MeshSyntaxError>(
                run, [](const MeshSyntaxError& error) { return describeMeshError("F", error); }),
            in.place + ": expected a coordinate within the range of a 32-bit float (" + out.holder +
                "), found " + in.found);
      }
      EXPECT_FALSE(record.committed);
    }
  }
}

// A world file into a world file is its copy, byte for byte, whatever its layout, in one read
// that judges it whole: a fault anywhere is refused and nothing committed. With --triangles its
// bands are split as an OBJ's are on the way back.
TEST(Convert, AWorldFileIntoAWorldFileIsItsCopy) {
  std::string lineFeeds = testing::cube();
  for (std::size_t at = lineFeeds.find("\r\n"); at != std::string::npos;
       at = lineFeeds.find("\r\n", at)) {
    lineFeeds.erase(at, 1);
  }
  const std::string sphere = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 1));
  for (const std::string& world : {testing::cube(), lineFeeds, sphere}) {
    MemorySource source(world);
    SinkRecord record;
    RecordingSink sink(record);
    convert(source, Format::world, Format::world, sink, {});
    EXPECT_TRUE(record.committed);
    EXPECT_TRUE(record.bytes == world);
    EXPECT_EQ(source.rewinds(), 0);
  }
  EXPECT_EQ(passesOf(Format::world, Format::world, {}, false), 1);
  std::string badCorner = testing::cube();
  badCorner.replace(badCorner.find("4, 0 , 1 , 3 , 2 ,0,"), 20, "4, 0 , 1 , 3 , 9 ,0,");
  for (const std::string& bad : {sphere + " ", badCorner, sphere.substr(0, sphere.size() - 2)}) {
    MemorySource source(bad);
    SinkRecord record;
    {
      RecordingSink sink(record);
      EXPECT_THROW(convert(source, Format::world, Format::world, sink, {}), WorldFileSyntaxError);
    }
    EXPECT_FALSE(record.committed);
  }
  ConvertOptions triangles;
  triangles.triangles = true;
  MemorySource source(sphere);
  SinkRecord record;
  RecordingSink sink(record);
  convert(source, Format::world, Format::world, sink, triangles);
  EXPECT_TRUE(record.bytes ==
              backToWorldWith(convert(sphere, Format::obj), Format::obj, triangles));
  EXPECT_EQ(passesOf(Format::world, Format::world, triangles, false), 2);
}

TEST(Convert, PolygonsOfFewerThanThreeCornersAreKeptOrNamed) {
  const std::string world = testing::cubeWith(
      {"4, 0 , 1 , 3 , 2 ,0,", "2, 4 , 5 ,0,", "1, 6 ,0,", "4, 4 , 6 , 7 , 5 ,0,"});
  EXPECT_NE(convert(world, Format::obj).find("f 3 4 2 1\nf 6 5\nf 7\nf 6 8 7 5\n"),
            std::string::npos);
  const std::string ply = convert(world, Format::ply);
  EXPECT_NE(ply.find("element face 4\n"), std::string::npos);
  EXPECT_NE(ply.find("\n4 2 3 1 0\n2 5 4\n1 6\n4 5 7 6 4\n"), std::string::npos);
  const std::pair<Writer, std::string> leaving[] = {{Format::stl, "STL"}, {Format::glb, "glTF"}};
  for (const auto& [writer, format] : leaving) {
    std::vector<std::string> warnings;
    ConvertOptions options;
    options.warn = [&](const std::string& warning) { warnings.push_back(warning); };
    convert(world, writer, options);
    EXPECT_EQ(warnings, std::vector<std::string>{"2 polygons of fewer than three corners left "
                                                 "out, as " +
                                                 format + " holds none (the first is on line 12)"});
  }
  // Read back, the short polygons stay what they were.
  EXPECT_EQ(backToWorld(convert(world, Format::obj), Format::obj),
            backToWorld(convert(world, Format::ply), Format::ply));
  // From another format, the first is named by its number in the input, which a pentagon
  // before it (three polygons of the world file between) does not change.
  const std::string obj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nf 1 2 3 4 5\nf 1 2\n";
  for (const auto& [writer, format] : leaving) {
    std::vector<std::string> warnings;
    MemorySource source(obj);
    SinkRecord record;
    RecordingSink sink(record);
    ConvertOptions options;
    options.warn = [&](const std::string& warning) { warnings.push_back(warning); };
    convert(source, Format::obj, writer, sink, options);
    EXPECT_EQ(warnings, std::vector<std::string>{"1 polygon of fewer than three corners left out, "
                                                 "as " +
                                                 format + " holds none (the first is polygon 2)"});
  }
}

TEST(Convert, YUpTurnsTheAxesAndKeepsTheDigitsAndTheTurn) {
  ConvertOptions up;
  // The turn maps (x, y, z) to (x, z, -y). It is a rotation, not a mirroring, so the order of a
  // face's corners needs no change beyond the usual reversal.
  up.up = UpAxis::y;
  const std::string world =
      " 4 ,\r\n 1.5 ,-26 , 0.1 ,\r\n 2 , 0 ,-0 ,\r\n 3 ,+7e-3 , 1e9 ,\r\n-4 ,-0.0 , 5 ,\r\n"
      " 1 ,\r\n3, 1 , 2 , 3 ,0,\r\n";
  // The sign of y is changed in the text itself: "-26" becomes "26", "+7e-3" becomes "-7e-3" and
  // "-0.0" becomes "0.0". A plain "0" stays "0" and does not become "-0", while the "-0" of the
  // second vertex's z moves to y as it is.
  EXPECT_EQ(convert(world, Format::obj, up),
            "v 1.5 0.1 26\nv 2 -0 0\nv 3 1e9 -7e-3\nv -4 5 0.0\nf 4 3 2\n");
  const std::string ply = convert(world, Format::ply, up);
  EXPECT_EQ(ply.substr(ply.find("end_header\n") + 11),
            "1.5 0.1 26\n2 -0 0\n3 1e9 -7e-3\n-4 5 0.0\n3 3 2 1\n");
  ConvertOptions binary = up;
  binary.binary = true;
  const std::string binaryPly = convert(world, Format::ply, binary);
  const std::size_t body = binaryPly.find("end_header\n") + 11;
  EXPECT_EQ(at<double>(binaryPly, body + 8), 0.1);
  EXPECT_EQ(at<double>(binaryPly, body + 16), 26.0);
  // The sign bit is tested because -0.0 == 0.0 holds, so a comparison of values would not find a
  // wrong sign. The offset is z of the second vertex.
  EXPECT_FALSE(std::signbit(at<double>(binaryPly, body + 24 + 16)));  // -(0), not -0
  // A closed mesh stays closed and faces outwards, turned: read back, it checks sound.
  for (const Writer writer : {Format::obj, Format::ply, Format::stl}) {
    const std::string written = convert(testing::cube(), writer, up);
    const Opener open = writer == Format::obj   ? Format::obj
                        : writer == Format::ply ? Format::ply
                                                : Format::stl;
    MemorySource back(backToWorld(written, open));
    const CheckReport report = checkWorldFile(back);
    EXPECT_TRUE(report.sound());
    // A mirrored mesh could be closed and sound but would face inwards, so the facing is checked
    // as well.
    EXPECT_EQ(report.facing, Facing::outwards);
  }
  // STL's corner (0, 1, 0) of the cube's bottom face is (0, 0, -1).
  const std::string stl = convert(testing::cube(), Format::stl, up);
  EXPECT_EQ(at<float>(stl, 84 + 12 + 4), 0.0f);
  // Offset 12 skips the normal, and y and z of the first corner follow x at 4 and 8. The corner's
  // y of 1 has to appear as -1 in z.
  EXPECT_EQ(at<float>(stl, 84 + 12 + 8), -1.0f);
}

// Long digit strings are misread by common readers: from 1e16 in magnitude a coordinate
// without an exponent is written in exponent form, the shortest digits of the same value;
// below it, or with an exponent already, as the world file has it. Read back, the world file's
// whole digits come again.
TEST(Convert, LongWholeCoordinatesAreWrittenInExponentForm) {
  const struct {
    const char* world;
    const char* obj;
  } cases[] = {
      {"9999999999999998", "9999999999999998"},  // 16 digits: as it stands
      {"10000000000000000", "1e+16"},            // the first of 17 digits
      {"-100000002004087734272", "-1.0000000200408773e+20"},
      {"+41562694611306201088", "4.15626946113062e+19"},  // the sign is dropped
      {"00000000000000012345", "00000000000000012345"},   // leading zeros are no magnitude
      {"12345678901234567.5", "1.2345678901234568e+16"},
      {"1234567890123456.5", "1234567890123456.5"},    // 16 whole digits, then the point
      {"-1234567.8901234567", "-1234567.8901234567"},  // a point among the first 16
      {"-12345678901234567", "-1.2345678901234568e+16"},
      {"123456789012345678e3", "123456789012345678e3"},  // an exponent already
      {"300000000549775575777803994281145270272", "3.0000000054977558e+38"},
      {"179769313486231570814527423731704356798070567525844996598917476803157260780028538760589"
       "558632766878171540458953514382464234321326889464182768467546703537516986049910576551282"
       "076245490090389328944075868508455133942304583236903222948165808559332123348274797826204"
       "144723168738177180919299881250404026184124858368",
       "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.world);
    const std::string world =
        std::string(" 1 ,\r\n ") + c.world + " , 0 , " + c.world + " ,\r\n 0 ,\r\n";
    EXPECT_EQ(convert(world, Format::obj), "v " + std::string(c.obj) + " 0 " + c.obj + "\n");
    ConvertOptions up;
    up.up = UpAxis::y;
    const std::string ply = convert(world, Format::ply, up);
    EXPECT_EQ(ply.substr(ply.find("end_header\n") + 11), std::string(c.obj) + " " + c.obj + " 0\n");
  }
  // A sphere of radius 1e20 and 3e38 there and back, byte for byte.
  for (const float radius : {1e20f, 3e38f}) {
    SCOPED_TRACE(radius);
    const std::string world = testing::worldFileBytes(testing::sphereSettings(radius, 8, 5, 1));
    for (const Format format : {Format::obj, Format::ply}) {
      EXPECT_EQ(backToWorld(convert(world, format), format), world) << rowOf(format).name;
    }
  }
}

TEST(Convert, TheBytesAreTheSameInOneReadOrTwo) {
  // Into a file being made the counts go over their room at the end, after one read; into a
  // pipe the first read finds them. The bytes may not tell which.
  const std::string world = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 2));
  ConvertOptions normals;
  normals.normals = true;
  ConvertOptions binary;
  binary.binary = true;
  // Text PLY, STL and GLB need only counts that can be filled in at the end, so a file being made
  // takes one read. Normals and binary PLY need a first read even there.
  const struct {
    Writer writer;
    ConvertOptions options;
    int readsIntoAFile;
  } cases[] = {{Format::obj, {}, 1},      {Format::ply, {}, 1},     {Format::stl, {}, 1},
               {Format::glb, {}, 1},      {Format::ply, binary, 2}, {Format::obj, normals, 2},
               {Format::glb, normals, 2}, {Format::ply, normals, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(rowOf(c.writer).name);
    int reads = 0;
    const std::string intoAFile = convert(world, c.writer, c.options, true, &reads);
    EXPECT_EQ(reads, c.readsIntoAFile);
    const std::string intoAPipe = convert(world, c.writer, c.options, false, &reads);
    // OBJ without normals has no counts to state before its data, so one read is enough for a pipe
    // too. The other writers have to find theirs first.
    EXPECT_EQ(reads, rowOf(c.writer).format == Format::obj && !c.options.normals ? 1 : 2);
    EXPECT_EQ(intoAFile, intoAPipe);
    if (c.writer == Format::glb) {
      // Byte 8 holds the total length, one of the values not known until the end when the mesh is
      // read once.
      ASSERT_EQ(at<std::uint32_t>(intoAFile, 8), intoAFile.size());
    }
  }
}

// The first read of the cube, then the second of another version of it.
struct Rewrite {
  const char* name;
  std::string from;
  std::string to;
};

// Replaces the first occurrence only. If `from` is not in the text, the check names the change,
// and replace() then throws, so a change that no longer matches the cube cannot pass as tested.
std::string rewritten(std::string text, const Rewrite& change) {
  const std::size_t at = text.find(change.from);
  EXPECT_NE(at, std::string::npos) << change.name;
  return text.replace(at, change.from.size(), change.to);
}

TEST(Convert, AFileChangedBetweenItsReadsIsRefusedAndNothingCommitted) {
  const std::string cube = testing::cube();
  // Some of these leave a valid world file, such as the digit or the corner 6, so no check of the
  // second text alone could find them. Others break its layout or its ranges. The added vertex
  // comes first, so the corners that named vertex 0 now name it. The last one removes a polygon
  // line but keeps the count.
  const Rewrite changes[] = {
      {"a coordinate's digit", " 1 , 1 , 1 ,", " 1 , 1 , 2 ,"},
      {"a corner, within range", "4, 0 , 1 , 3 , 2 ,0,", "4, 0 , 1 , 3 , 6 ,0,"},
      {"a corner beyond every vertex", "4, 0 , 1 , 3 , 2 ,0,", "4, 0 , 1 , 3 , 9 ,0,"},
      {"a polygon of more corners", "4, 0 , 1 , 3 , 2 ,0,", "5, 0 , 1 , 3 , 2 , 6 ,0,"},
      {"a vertex more, and a corner naming it", " 8 ,\r\n 0 , 0 , 0 ,",
       " 9 ,\r\n 5 , 5 , 5 ,\r\n 0 , 0 , 0 ,"},
      {"the polygons cut short", "4, 1 , 5 , 7 , 3 ,0,\r\n", ""},
  };
  ConvertOptions normals;
  normals.normals = true;
  ConvertOptions binary;
  binary.binary = true;
  // Every conversion that reads its input twice: into a pipe, or for what it needs first.
  const struct {
    Format to;
    ConvertOptions options;
    bool rewritable;
  } twice[] = {{Format::ply, {}, false},     {Format::stl, {}, false},
               {Format::glb, {}, false},     {Format::ply, binary, true},
               {Format::obj, normals, true}, {Format::glb, normals, true},
               {Format::ply, normals, false}};
  for (const Rewrite& change : changes) {
    for (const auto& c : twice) {
      SCOPED_TRACE(std::string(change.name) + " into " + std::string(rowOf(c.to).name));
      MemorySource source(cube);
      source.changeAfterTheFirstRead(rewritten(cube, change));
      SinkRecord record;
      record.rewritable = c.rewritable;
      {
        RecordingSink sink(record);
        // The exception has to be InputChanged even where the second text is itself wrong, such as
        // with corner 9 or a missing polygon: the user should hear that the file changed, not of a
        // fault that the first read did not find.
        EXPECT_THROW(convert(source, Format::world, c.to, sink, c.options), InputChanged);
      }
      EXPECT_FALSE(record.committed);
      // One rewind means that the change was found during the second read or at its end, without a
      // third one.
      EXPECT_EQ(source.rewinds(), 1);
    }
  }
}

TEST(Convert, AMeshChangedBetweenItsReadsIsRefusedAndNothingCommitted) {
  const std::string cube = testing::cube();
  const struct {
    Format from;
    Rewrite change;
  } cases[] = {
      {Format::obj, {"a coordinate's digit", "v 1 1 1\n", "v 1 1 2\n"}},
      {Format::obj, {"a vertex more", "v 1 1 1\n", "v 1 1 1\nv 2 2 2\n"}},
      {Format::obj, {"a face more", "f 3 4 2 1\n", "f 3 4 2 1\nf 1 2 3\n"}},
      {Format::ply, {"a coordinate's digit", "\n1 1 1\n", "\n1 1 2\n"}},
      {Format::ply, {"a face of other corners", "\n4 2 3 1 0\n", "\n4 2 3 1 5\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(rowOf(c.from).name) + ": " + c.change.name);
    const std::string mesh = convert(cube, c.from);
    MemorySource source(mesh);
    source.changeAfterTheFirstRead(rewritten(mesh, c.change));
    SinkRecord record;
    {
      RecordingSink sink(record);
      EXPECT_THROW(convert(source, c.from, Format::world, sink, {}), InputChanged);
    }
    EXPECT_FALSE(record.committed);
  }
  // STL: its triangles' corners, any byte of them.
  std::string stl = convert(cube, Format::stl);
  MemorySource source(stl);
  stl[84 + 12 + 3] = static_cast<char>(stl[84 + 12 + 3] ^ 0x40);
  source.changeAfterTheFirstRead(stl);
  SinkRecord record;
  {
    RecordingSink sink(record);
    EXPECT_THROW(convert(source, Format::stl, Format::world, sink, {}), InputChanged);
  }
  EXPECT_FALSE(record.committed);
  // An OBJ's texture points carried: read for their corners, then for their values.
  const std::string textured = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";
  for (const Rewrite& change : {Rewrite{"a texture point's digit", "vt 1 0\n", "vt 1 1\n"},
                                Rewrite{"a texture point more", "vt 0 1\n", "vt 0 1\nvt 1 1\n"},
                                Rewrite{"a corner's texture point", "2/2", "2/3"}}) {
    SCOPED_TRACE(change.name);
    MemorySource changing(textured);
    changing.changeAfterTheFirstRead(rewritten(textured, change));
    SinkRecord carried;
    {
      RecordingSink sink(carried);
      EXPECT_THROW(convert(changing, Format::obj, Format::glb, sink, {}), InputChanged);
    }
    EXPECT_FALSE(carried.committed);
  }
}

// A tetrahedron at the corner of the axes whose first point stands twice, the copy (vertex 4)
// in one face, as a texture's seam has it; `extras` are the vertices' properties after x y z
// (each "type name") and `values` their values a vertex. Counter-clockwise from outside.
std::string seamTetrahedron(const std::vector<std::string>& extras,
                            const std::array<std::string, 5>& values, const char* copy = "0 0 0") {
  std::string ply =
      "ply\nformat ascii 1.0\nelement vertex 5\nproperty double x\nproperty double "
      "y\nproperty double z\n";
  for (const std::string& extra : extras) {
    ply += "property " + extra + "\n";
  }
  ply += "element face 4\nproperty list uchar int vertex_indices\nend_header\n";
  const char* const positions[] = {"0 0 0", "1 0 0", "0 1 0", "0 0 1", copy};
  for (std::size_t i = 0; i < 5; ++i) {
    ply += std::string(positions[i]) + (values[i].empty() ? "" : " ") + values[i] + "\n";
  }
  return ply + "3 0 2 1\n3 4 1 3\n3 0 3 2\n3 1 2 3\n";
}

std::string converted(const std::string& mesh, Format from, Format to,
                      std::uint64_t* passes = nullptr) {
  MemorySource source(mesh);
  SinkRecord record;
  RecordingSink sink(record);
  ConvertOptions options;
  options.warn = [](const std::string&) {};
  options.progress = [&](const ConvertProgress& at) {
    if (passes != nullptr) {
      *passes = std::max(*passes, at.passes);
    }
  };
  convert(source, from, to, sink, options);
  EXPECT_TRUE(record.committed);
  return record.bytes;
}

// Copies of a point that carry texture points or normals are one vertex where the output holds
// neither: the world file is that of the mesh without the copy, the first at a position in its
// place, and an output of another format is what that world file converts to; the join is one
// more read of the mesh. Where the output keeps what tells the copies apart, or the file holds
// nothing that could (a copy then is the file's own), or the bits differ (-0 is not 0), each
// vertex stands.
TEST(ConvertJoin, CopiesOfAPointAreOneWhereTheOutputNoLongerTellsThemApart) {
  const std::string tetrahedron = seamTetrahedron({}, {"", "", "", "", ""});
  const std::string plain = backToWorld(
      "ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty double y\nproperty "
      "double z\nelement face 4\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 "
      "0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n",
      Format::ply);
  const std::string copied = backToWorld(tetrahedron, Format::ply);
  const std::string textured =
      seamTetrahedron({"float s", "float t"}, {"0 0", "0.5 0", "0.5 1", "0 1", "1 0"});
  const std::string normals = seamTetrahedron({"float nx", "float ny", "float nz"},
                                              {"0 0 1", "1 0 0", "0 1 0", "0 0 1", "-1 0 0"});
  const std::string objWithTexture = convert(copied, Format::obj) + "vt 0 0\n";
  ConvertOptions withNormals;
  withNormals.normals = true;
  const std::string glbWithNormals = convert(copied, Format::glb, withNormals);
  const struct {
    const char* name;
    std::string mesh;
    Format from;
    Format to;
    std::string expected;
    std::uint64_t passes;
  } cases[] = {
      {"texture points into a world file", textured, Format::ply, Format::world, plain, 4},
      {"normals into a world file", normals, Format::ply, Format::world, plain, 4},
      {"texture points into STL", textured, Format::ply, Format::stl, convert(plain, Format::stl),
       4},
      {"an OBJ's texture points into PLY", objWithTexture, Format::obj, Format::ply,
       convert(plain, Format::ply), 4},
      {"a glb's normals into a world file", glbWithNormals, Format::glb, Format::world,
       backToWorld(convert(plain, Format::glb), Format::glb), 4},
      {"texture points kept in an OBJ", textured, Format::ply, Format::obj,
       carried(textured, Format::obj), 3},
      {"no attributes", tetrahedron, Format::ply, Format::world, copied, 3},
      {"-0 is not 0",
       seamTetrahedron({"float s", "float t"}, {"0 0", "0.5 0", "0.5 1", "0 1", "1 0"}, "0 -0 0"),
       Format::ply, Format::world,
       backToWorld(seamTetrahedron({}, {"", "", "", "", ""}, "0 -0 0"), Format::ply), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t passes = 0;
    const std::string out = converted(c.mesh, c.from, c.to, &passes);
    EXPECT_TRUE(out == c.expected) << out << "\n" << c.expected;
    EXPECT_EQ(passes, c.passes);
  }
  MemorySource joined(converted(textured, Format::ply, Format::world));
  EXPECT_TRUE(checkWorldFile(joined).sound());
  // The mesh changed between the join's read and the others: nothing is committed.
  MemorySource source(textured);
  source.changeAfterTheFirstRead(
      rewritten(textured, {"a copy apart", "\n0 0 0 1 0\n", "\n0 0 2 1 0\n"}));
  SinkRecord record;
  {
    RecordingSink sink(record);
    EXPECT_THROW(convert(source, Format::ply, Format::world, sink, {}), InputChanged);
  }
  EXPECT_FALSE(record.committed);
}

TEST(ConvertGlb, TheJsonRoomHoldsTheLongestTextsAndRefusesWhatWouldNotFit) {
  // The longest shortest texts: 17 digits, a sign and a three-digit exponent.
  const double longest[] = {-2.2250738585072014e-308, -4.9406564584124654e-324,
                            -1.7976931348623157e308,  -1.1754943508222875e-38,
                            -3.4028234663852886e38,   -1.401298464324817e-45};
  GlbLayout layout{1u << 30, 0xffffffffu, true, {}, {}, false, 0, {}};
  for (const double value : longest) {
    const std::string text = shortestText(value);
    EXPECT_LE(text.size(), longestBoundText) << text;
    layout.low.fill(text);
    layout.high.fill(text);
    const std::string json = glbJson(layout);
    const std::size_t room = glbJsonRoom(layout.vertices, true);
    EXPECT_EQ(fitToRoom(json, room).size(), room);
    EXPECT_EQ(room % 4, 0u);
  }
  // A room too small is an error, never a cut.
  const std::string json = glbJson(layout);
  EXPECT_THROW(fitToRoom(json, glbJsonRoom(layout.vertices, true, 16)), ConvertError);
}

TEST(Convert, FormatsByTheNamesExtension) {
  EXPECT_EQ(formatOfName("a.obj"), Format::obj);
  EXPECT_EQ(formatOfName("dir.x/A.PLY"), Format::ply);
  EXPECT_EQ(formatOfName("a.Stl"), Format::stl);
  EXPECT_EQ(formatOfName("a.glb"), Format::glb);
  EXPECT_EQ(formatOfName("DAZAZOVO.WLD"), Format::world);
  EXPECT_EQ(formatOfName("a.GLTF"), Format::gltf);
  EXPECT_EQ(formatOfName("a.gltf.x"), std::nullopt);
  EXPECT_EQ(formatOfName("dir.obj/a"), std::nullopt);
}

}  // namespace
}  // namespace orbiform::formats
