// The program from outside on hostile and merely unusual files, one drawn fixture a kind of
// fault: each ends with status 0 and exactly the output it should, or with status 2, its
// message, no output and an earlier file of that name kept as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/mesh_fixtures.h"
#include "support/program_runner.h"
#include "support/scratch_folder.h"

namespace orbiform {
namespace {

using namespace std::string_literals;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

const std::string& triangle = testing::triangleVertices;
// The whole world file expected from every input here that describes this one triangle, whichever
// format it came from.
const std::string& oneFace = testing::triangleFace;
const std::string plyHead =
    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
    "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n1 0 0\n0 1 0\n";
const std::string facet =
    "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
    "endfacet\n";

// Builds 84 + 50 x `records` bytes. The count written into the file and the number of records that
// follow are separate parameters, so the two can be made to disagree. Each record repeats the same
// nine coordinates.
std::string binaryStl(const std::string& headerStart, std::uint32_t count,
                      const std::array<float, 9>& corners, std::size_t records) {
  std::string stl = headerStart;
  // Pads the header with blanks to its fixed 80 bytes, and would cut a longer start to the same
  // length; the count has to begin at byte 80.
  stl.resize(80, ' ');
  // Copied in the byte order of the machine running the test, which matches the format's
  // little-endian numbers only on a little-endian host. The same holds for the floats below.
  stl.append(reinterpret_cast<const char*>(&count), 4);
  for (std::size_t i = 0; i < records; ++i) {
    // The normal, left zero. It puts the first record's corners at byte 96, so a NaN as the eighth
    // coordinate sits at 96 + 7 x 4 = 124, the byte the NaN case expects to see named.
    stl.append(12, '\0');
    stl.append(reinterpret_cast<const char*>(corners.data()), 36);
    // The two attribute bytes that bring a record to 50.
    stl.append(2, '\0');
  }
  return stl;
}

// A world file of one polygon of `corners` corners over as many vertices.
std::string widePolygon(int corners) {
  // World files count vertices from 0. All of these lie on the x axis, so the polygon has no area:
  // what is tested is the number of corners, not the shape. The 65,536 used below is one more than
  // 16 bits can count.
  std::string world = " " + std::to_string(corners) + " ,\r\n";
  for (int i = 0; i < corners; ++i) {
    world += " " + std::to_string(i) + " , 0 , 0 ,\r\n";
  }
  world += " 1 ,\r\n" + std::to_string(corners) + ",";
  for (int i = 0; i < corners; ++i) {
    world += " " + std::to_string(i) + " ,";
  }
  return world + "0,\r\n";
}

// One face naming every vertex once, from the last to the first. OBJ counts from 1, so the loop
// runs from `corners` down to 1: for 3 corners the face line is "f 3 2 1".
std::string wideObjFace(int corners) {
  std::string obj;
  for (int i = 0; i < corners; ++i) {
    obj += "v " + std::to_string(i) + " 0 0\n";
  }
  obj += "f";
  for (int i = corners; i > 0; --i) {
    obj += " " + std::to_string(i);
  }
  return obj + "\n";
}

// The tetrahedron at the corner of the axes, its sides `scale` long; its faces after.
std::string tetrahedron(double scale) {
  char side[32];
  // 17 significant digits bring a double back exactly when read. The longest form, a sign, 17
  // digits, a point and a three-digit exponent, is 24 characters and fits the buffer.
  std::snprintf(side, sizeof side, "%.17g", scale);
  const std::string a(side);
  return " 4 ,\r\n 0 , 0 , 0 ,\r\n " + a + " , 0 , 0 ,\r\n 0 , " + a + " , 0 ,\r\n 0 , 0 , " + a +
         " ,\r\n";
}
// Each of the six edges is walked once in each direction, as in 0 to 1 in the first face and 1 to
// 0 in the second, so the winding agrees all round. The flipped case turns the last face to 2, 3,
// 1; its edge from 2 to 3 then runs the same way as in the third face.
const std::string tetrahedronFaces =
    " 4 ,\r\n3,0, 1 , 2 ,0,\r\n3,0, 3 , 1 ,0,\r\n3,0, 2 , 3 ,0,\r\n3, 1 , 3 , 2 ,0,\r\n";

// One row of the table: a file to write, a command line to run on it, and what must come of it.
// The fields with defaults come last so that most rows can leave them out.
struct Case {
  const char* kind;
  std::string input;  // its name: the format comes from the extension
  std::string bytes;
  std::vector<std::string> arguments;  // IN and OUT stand for the two names
  std::string out;                     // the output's name, when there is one
  // 0 and 2 are as described at the top; 1 is expected where the check reads the file whole but
  // finds the mesh at fault, as with the flipped face.
  int status;
  std::string errors;  // standard error, exactly
  // The output, exactly, for status 0; none where a test of the format checks it.
  std::optional<std::string> written = std::nullopt;
  std::string outputHas = "";  // a part of standard output
};

// Messages are compared in full, so changing an input's text may also move the line, column, byte
// total or claimed count in its expected message.
std::vector<Case> cases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::string nanPly = plyHead;
  nanPly.replace(nanPly.find("1 0 0\n"), 6, "1 nan 0\n");
  // The large values are chosen for what arithmetic does to them: 2^61 items of 8 bytes are 2^64,
  // which wraps to 0 in 64 bits; 1e39 is above the largest float, about 3.4e38; 1e200 squared
  // overflows a double and 1e-300 squared becomes 0. The triangle counts claimed in the text STL
  // messages are simply the text at bytes 80 to 83 read as a number: "endl" gives 1818521189 and
  // "loop" gives 1886351212.
  std::vector<Case> all = {
      // Memory faults, hangs, silently wrong data.
      {"a polygon of 65,536 corners to OBJ",
       "in.wld",
       widePolygon(65536),
       {"convert", "IN", "OUT"},
       "out.obj",
       0,
       "",
       std::nullopt},
      {"a polygon of 65,536 corners to PLY",
       "in.wld",
       widePolygon(65536),
       {"convert", "IN", "OUT"},
       "out.ply",
       0,
       "",
       std::nullopt},
      {"PLY with two vertex elements",
       "in.ply",
       "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nproperty float y\n"
       "property float z\nelement vertex 2\nproperty float x\nend_header\n0 0 0\n1\n2\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.ply:7:9: a second element 'vertex' (the first is on line 3)\n"},
      {"a vertex count of 2^61 to STL",
       "in.wld",
       " 2305843009213693952 ,\r\n 0 , 0 , 0 ,\r\n",
       {"convert", "IN", "OUT"},
       "out.stl",
       2,
       "in.wld:3:1: expected vertex line 2 of 2305843009213693952, found the end of the file\n"},
      {"a PLY element without properties and a huge count",
       "in.ply",
       "ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
       "property float z\nelement nothing 99999999999999\nend_header\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.ply:7:1: element 'nothing' has no properties but a count of 99999999999999\n"},
      {"a PLY corner 1e30",
       "in.ply",
       plyHead + "3 0 1 1e30\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.ply:13:7: expected a 32-bit integer, a whole number, found '1e30'\n"},
      {"a PLY corner 3.9",
       "in.ply",
       plyHead + "3 0 1 3.9\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.ply:13:7: expected a 32-bit integer, a whole number, found '3.9'\n"},
      {"a text STL coordinate beyond a float",
       "in.stl",
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1e39 0 0\nvertex 0 1 0\n"
       "endloop\nendfacet\nendsolid t\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.stl:5:8: expected a number within the range of a 32-bit float, found '1e39'; nor is "
       "it a binary STL: its 108 bytes are not the 84 + 50 x 1818521189 = 90926059534 of the "
       "triangle count it claims\n"},
      {"a text STL cut inside a facet",
       "in.stl",
       "solid t\n" + facet + facet.substr(0, facet.find("vertex 1")),
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.stl:11:13: expected the rest of the facet that starts on line 9, found the end of "
       "the file; nor is it a binary STL: its 137 bytes are not the 84 + 50 x 1886351212 = "
       "94317560684 of the triangle count it claims\n"},
      {"a binary STL whose header starts with solid and names a facet",
       "in.stl",
       binaryStl("solid facet", 1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 1),
       {"convert", "IN", "OUT"},
       "out.WLD",
       0,
       "",
       oneFace},
      {"an OBJ face of 300,000 corners on one line",
       "in.obj",
       wideObjFace(300000),
       {"convert", "IN", "OUT"},
       "out.WLD",
       0,
       "",
       std::nullopt},
      {"OBJ with CR line ends",
       "in.obj",
       "v 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r",
       {"convert", "IN", "OUT"},
       "out.WLD",
       0,
       "",
       oneFace},
      {"NaN from OBJ",
       "in.obj",
       "v 0 0 nan\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.obj:1:7: expected a number, found 'nan'\n"},
      {"infinity from OBJ",
       "in.obj",
       "v 0 -inf 0\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.obj:1:5: expected a number, found '-inf'\n"},
      {"NaN from PLY",
       "in.ply",
       nanPly,
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.ply:11:3: expected a number, found 'nan'\n"},
      {"NaN from a binary STL",
       "in.stl",
       binaryStl("x", 1, {0, 0, 0, 1, 0, 0, 0, nan, 0}, 1),
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.stl: byte 124: expected a finite coordinate, found nan\n"},
      {"a world coordinate beyond a float to glTF",
       "in.wld",
       " 3 ,\r\n 0 , 0 , 0 ,\r\n 1e39 , 0 , 0 ,\r\n 0 , 1 , 0 ,\r\n 1 ,\r\n3,0, 1 , 2 ,0,\r\n",
       {"convert", "IN", "OUT"},
       "out.glb",
       2,
       "in.wld:3:2: expected a coordinate within the range of a 32-bit float (what glTF holds), "
       "found '1e39'\n"},
      {"a world coordinate beyond a float to STL",
       "in.wld",
       " 3 ,\r\n 0 , 0 , 0 ,\r\n 0 , 0 ,-1e39 ,\r\n 0 , 1 , 0 ,\r\n 1 ,\r\n3,0, 1 , 2 ,0,\r\n",
       {"convert", "IN", "OUT"},
       "out.stl",
       2,
       "in.wld:3:9: expected a coordinate within the range of a 32-bit float (what STL holds), "
       "found '-1e39'\n"},
      // Wrong refusals.
      {"a text STL whose solid name is 100 characters",
       "in.stl",
       "solid " + std::string(100, 'n') + "\n" + facet + "endsolid\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       0,
       "",
       oneFace},
      {"data after the PLY's records",
       "in.ply",
       plyHead + "3 0 1 2\n3 0 1 2\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.ply:14:1: expected the end of the file after the header's 4 records, found '3'\n"},
      {"data after a binary STL's triangles",
       "in.stl",
       binaryStl("x", 1, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 1) + "more",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.stl:1:1: expected 'solid', found 'x'; nor is it a binary STL: its 138 bytes are not "
       "the 84 + 50 x 1 = 134 of the triangle count it claims\n"},
      {"OBJ with inline comments and a byte order mark",
       "in.obj",
       "\xEF\xBB\xBFv 0 0 0 # origin\nv 1 0 0\nv 0 1 0\nf 1 2 3 # the one face\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       0,
       "",
       oneFace},
      {"polygons of one and two corners to STL",
       "in.wld",
       triangle + " 3 ,\r\n3,0, 1 , 2 ,0,\r\n2, 1 , 2 ,0,\r\n1, 2 ,0,\r\n",
       {"convert", "IN", "OUT"},
       "out.stl",
       0,
       "wld: in.wld: 2 polygons of fewer than three corners left out, as STL holds none (the "
       "first is on line 7)\n",
       std::nullopt},
      {"polygons of one and two corners to OBJ",
       "in.wld",
       triangle + " 2 ,\r\n2, 1 , 2 ,0,\r\n1, 2 ,0,\r\n",
       {"convert", "IN", "OUT"},
       "out.obj",
       0,
       "",
       "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 3 2\nf 3\n"},
      // Control bytes from a file, and names that are not UTF-8.
      {"control bytes in a message",
       "in.obj",
       "v 0 \x1b[2J\x07 0\n",
       {"convert", "IN", "OUT"},
       "out.WLD",
       2,
       "in.obj:1:5: expected a number, found '?[2J?'\n"},
      {"a name with control bytes and invalid UTF-8, in JSON",
       "in\x1b\xff.wld",
       "x\r\n",
       {"check", "--json", "IN"},
       "",
       2,
       "in?\xff.wld:1:1: expected a number, found 'x'\n",
       std::nullopt,
       "{\n  \"file\": \"in\\u001b\xEF\xBF\xBD.wld\",\n"},
      // The check: counts that no file this size holds, scales that overflow a product.
      {"a vertex count of 2^61 in the check",
       "in.wld",
       " 2305843009213693952 ,\r\n 0 , 0 , 0 ,\r\n",
       {"check", "IN"},
       "",
       2,
       "in.wld:3:1: expected vertex line 2 of 2305843009213693952, found the end of the file\n"},
      {"a polygon count between 2^61 and 2^62 in the check",
       "in.wld",
       tetrahedron(1) + " 3458764513820540928 ,\r\n3,0, 1 , 2 ,0,\r\n",
       {"check", "IN"},
       "",
       2,
       "in.wld:8:1: expected polygon line 2 of 3458764513820540928, found the end of the file\n"},
      {"a sound tetrahedron scaled by 1e200 in the check",
       "in.wld",
       tetrahedron(1e200) + tetrahedronFaces,
       {"check", "IN"},
       "",
       0,
       "",
       std::nullopt,
       "  no area             0\n"},
      {"a sound tetrahedron scaled by 1e-300 in the check",
       "in.wld",
       tetrahedron(1e-300) + tetrahedronFaces,
       {"check", "IN"},
       "",
       0,
       "",
       std::nullopt,
       "  facing              outwards (clockwise seen from outside)\n"},
      {"a closed mesh with one face flipped in the check",
       "in.wld",
       tetrahedron(1) +
           " 4 ,\r\n3,0, 1 , 2 ,0,\r\n3,0, 3 , 1 ,0,\r\n3,0, 2 , 3 ,0,\r\n3, 2 , 3 , 1 ,0,\r\n",
       {"check", "IN"},
       "",
       1,
       "",
       std::nullopt,
       "  facing              undetermined (winding conflicts)\n"},
  };
  return all;
}

TEST(HostileFiles, EachEndsWholeOrWithItsMessageAndNothingLeft) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.kind);
    // A new folder for each case, so the listing at the end shows only what this run left.
    ScratchFolder dir;
    writeFile(dir.path() / c.input, c.bytes);
    if (!c.out.empty()) {
      // An earlier file under the output's name lets one file answer both questions: a failed run
      // must leave this text, a successful one must replace it.
      writeFile(dir.path() / c.out, "earlier");
    }
    testing::ProgramOptions options;
    options.program = WLD_BINARY;
    for (const std::string& argument : c.arguments) {
      // Only an argument that is exactly IN or OUT is replaced. The names are passed without a
      // folder, since the program runs inside the scratch folder, and so the expected messages can
      // name the bare file.
      options.arguments.push_back(argument == "IN"    ? c.input
                                  : argument == "OUT" ? c.out
                                                      : argument);
    }
    const testing::ProgramRun ran = testing::runProgramIn(dir.path(), options);
    EXPECT_EQ(ran.exitStatus, c.status);
    EXPECT_EQ(ran.errors, c.errors);
    EXPECT_NE(ran.output.find(c.outputHas), std::string::npos) << ran.output;
    // A check writes no file, so the comparisons of the output and the folder below do not apply.
    if (c.out.empty()) {
      continue;
    }
    const std::string written = readFile(dir.path() / c.out);
    if (c.status != 0) {
      EXPECT_EQ(written, "earlier");
    } else if (c.written) {
      EXPECT_EQ(written, *c.written);
    } else {
      // Without an exact text to compare, this shows only that the earlier file was replaced.
      EXPECT_NE(written, "earlier");
    }
    // Nothing else: no temporary file of the output, no copy of the input.
    std::vector<std::string> names{c.input, c.out};
    // The listing is compared in sorted order, one name a line.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dir.listing(), names[0] + "\n" + names[1] + "\n");
  }
}

// A binary glTF of this JSON, padded with blanks, and binary chunk, padded with zeros.
std::string glbFile(std::string json, std::string bin) {
  // The outer remainder keeps a length that is already a multiple of 4 from gaining 4 more: 5
  // bytes get 3, 8 bytes get none. Both chunks are padded before any length is written, since the
  // lengths count the padding.
  json.append((4 - json.size() % 4) % 4, ' ');
  bin.append((4 - bin.size() % 4) % 4, '\0');
  std::string glb = "glTF";
  const auto put = [&](std::uint32_t value) {
    glb.append(reinterpret_cast<const char*>(&value), 4);
  };
  put(2);
  // The whole file: the 12-byte header, then each chunk with its own 8 bytes of length and type.
  put(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put(static_cast<std::uint32_t>(json.size()));
  // The chunk type, whose little-endian bytes spell JSON; the other chunk's spell BIN and a zero.
  put(0x4E4F534A);
  glb += json;
  put(static_cast<std::uint32_t>(bin.size()));
  put(0x004E4942);
  return glb + bin;
}

// `repeated` again and again, joined by commas, to about `bytes`.
std::string list(const std::string& repeated, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + repeated.size() + 1);
  while (out.size() < bytes) {
    out += out.empty() ? "" : ",";
    out += repeated;
  }
  return out;
}

// The memory a glTF's JSON takes is in proportion to what the reader uses of it, not to how
// many values it holds: with 63 MiB of JSON that it uses nothing of but a triangle, and with 63
// MiB of the primitives it keeps, wld check holds at most twice the JSON and 16 MiB.
TEST(HostileFiles, AGlbsJsonTakesMemoryInProportionToWhatIsUsed) {
  constexpr std::size_t jsonBytes = std::size_t{63} << 20;
  // One triangle: positions at 0, three 8-bit indices at 36; the buffer as long as the chunk.
  const auto mesh = [](std::size_t bufferBytes, const std::string& primitives) {
    return R"("buffers":[{"byteLength":)" + std::to_string(bufferBytes) +
           R"(}],"bufferViews":[{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,)"
           R"("byteLength":3}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,)"
           R"("type":"VEC3"},{"bufferView":1,"componentType":5121,"count":3,"type":"SCALAR"}],)"
           R"("meshes":[{"primitives":[)" +
           primitives + "]}]}";
  };
  // `bytes` must be at least 39, the 36 of the corners and 3 of the indices. The first index, at
  // 36, is the 0 it was filled with.
  const auto triangleBin = [](std::size_t bytes) {
    std::string bin(bytes, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 0, -1};
    std::memcpy(bin.data(), corners, sizeof corners);
    bin[37] = 1;
    bin[38] = 2;
    return bin;
  };
  const std::string primitive = R"({"attributes":{"POSITION":0},"indices":1})";
  for (const bool used : {false, true}) {
    SCOPED_TRACE(used ? "primitives, each a triangle" : "members never used");
    ScratchFolder dir;
    std::uint64_t triangles = 1;
    {
      // The texts live only in this block, so the test no longer holds them while the program
      // runs.
      std::string json = R"({"asset":{"version":"2.0"},)";
      std::string bin;
      if (!used) {
        // The 1024 bytes held back leave room for the overrun of the list and for the members
        // around it. The repeated item mixes nesting, an escape and numbers outside a double's
        // range, none of which the mesh refers to.
        json +=
            R"("extras":[)" +
            list(R"({"a":[0,1e-999,-1.5e999,"text\u00e9",true,null],"b":{}})", jsonBytes - 1024) +
            "]," + mesh(39, primitive);
        bin = triangleBin(39);
      } else {
        std::string primitives = list(primitive, jsonBytes - 1024);
        // n primitives with commas between them take n x 42 - 1 bytes, so adding the missing comma
        // makes the division exact: two take 83 bytes, and 84 / 42 = 2. Here it comes to
        // 1,572,840.
        triangles = (primitives.size() + 1) / (primitive.size() + 1);
        // Each primitive's corners in the chunk once, as the reader asks.
        json += mesh(3 * triangles, primitives);
        bin = triangleBin(3 * triangles);
      }
      ASSERT_LE(json.size(), jsonBytes);
      // Keeps the input close to its intended size; a much smaller one would pass the memory limit
      // below without testing it.
      ASSERT_GT(json.size(), jsonBytes - 4096);
      writeFile(dir.path() / "big.glb", glbFile(std::move(json), std::move(bin)));
    }
    testing::ProgramOptions options;
    options.program = WLD_BINARY;
    options.arguments = {"check", "big.glb"};
    const testing::ProgramRun ran = testing::runProgramIn(dir.path(), options);
    EXPECT_EQ(ran.errors, "");
    // The opening parenthesis ties the match to the whole number, so that 11 triangles cannot pass
    // for 1. It also shows that every primitive was read, not skipped to save memory.
    EXPECT_NE(ran.output.find("(" + std::to_string(triangles) + " triangles"), std::string::npos)
        << ran.output;
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's shadow and redzones are no part of the reader's memory; its
    // build checks the rest.
    EXPECT_LE(ran.peakKiB, static_cast<long>((2 * jsonBytes + (std::size_t{16} << 20)) >> 10));
#endif
  }
}

// An OBJ carried into glTF holds at most 24 + 8 + 12 bytes a distinct corner, whatever it
// holds beyond them: a triangle named by its three corners 1.5 million times beside 2 million
// texture points that no corner names, and a million corners each with a vertex, texture point
// and normal of its own.
TEST(HostileFiles, AnObjsCarriedCornersTakeAtMost44BytesEach) {
  const auto repeated = [](std::string& obj, std::string_view line, int times) {
    for (int i = 0; i < times; ++i) {
      obj += line;
    }
  };
  // Each row holds a function rather than its text, so a file of many megabytes is built only when
  // its turn comes and is gone once written.
  const struct {
    const char* name;
    std::uint64_t corners;  // distinct
    std::function<std::string()> obj;
  } cases[] = {
      {"one triangle named over and over", 3,
       [&] {
         std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n";
         // These become texture points 4 and up, while the faces name only 1 to 3.
         repeated(obj, "vt 0.5 0.5\n", 2'000'000);
         // 4.5 million corners are named, but only three different ones, so the limit below stays
         // at 8,192 KiB. Memory that grew with the named corners or the unused points would exceed
         // it.
         repeated(obj, "f 1/1/1 2/2/1 3/3/1\n", 1'500'000);
         return obj;
       }},
      {"every corner its own", 999'999,
       [&] {
         std::string obj;
         for (int i = 0; i < 999'999; ++i) {
           obj += "v " + std::to_string(i) + " 0 0\n";
         }
         // All the points have the same value, and so do the normals. The corners differ by their
         // indices, and by the position each one names.
         repeated(obj, "vt 0.5 0.25\n", 999'999);
         repeated(obj, "vn 0 0 1\n", 999'999);
         // Steps through 1, 4 and so on to 999,997, whose face ends at 999,999. The 333,333 faces
         // therefore use each index exactly once, which gives the count of distinct corners above.
         for (int i = 1; i < 999'999; i += 3) {
           std::string face = "f";
           for (const int corner : {i, i + 1, i + 2}) {
             const std::string n = std::to_string(corner);
             face += " " + n + "/" + n + "/" + n;
           }
           obj += face + "\n";
         }
         return obj;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    writeFile(dir.path() / "many.obj", c.obj());
    testing::ProgramOptions options;
    options.program = WLD_BINARY;
    options.arguments = {"convert", "many.obj", "many.glb"};
    const testing::ProgramRun ran = testing::runProgramIn(dir.path(), options);
    EXPECT_EQ(ran.exitStatus, 0);
    EXPECT_EQ(ran.errors, "");
#if !defined(__SANITIZE_ADDRESS__)
    // Beside the program's own few MiB.
    EXPECT_LE(ran.peakKiB, static_cast<long>((44 * c.corners + (std::uint64_t{8} << 20)) >> 10));
#endif
  }
}

}  // namespace
}  // namespace orbiform
