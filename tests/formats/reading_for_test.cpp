// How many reads of a world file a writer takes, and what each makes of a vertex line: every
// combination of needs and outputs, and the rows' own writers.
#include <gtest/gtest.h>

#include <string>

#include "formats/convert.h"
#include "formats/format_table.h"

namespace orbiform::formats {
namespace {

using Lines = Reading::VertexLines;
using Parts = WriterNeeds::VertexParts;
using Whole = WriterNeeds::WholeSummary;
using Held = WriterNeeds::Held;

// The reads: two where the summary comes first, where the normals need the whole mesh, or
// where a header at the end cannot be written over.
int expectedReads(Whole whole, bool normals, bool rewritable) {
  struct Row {
    Whole whole;
    bool normals;
    bool rewritable;
    int reads;
  };
  constexpr Row rows[] = {
      {Whole::never, false, false, 1},    {Whole::never, false, true, 1},
      {Whole::never, true, false, 2},     {Whole::never, true, true, 2},
      {Whole::atFinish, false, false, 2}, {Whole::atFinish, false, true, 1},
      {Whole::atFinish, true, false, 2},  {Whole::atFinish, true, true, 2},
      {Whole::first, false, false, 2},    {Whole::first, false, true, 2},
      {Whole::first, true, false, 2},     {Whole::first, true, true, 2},
  };
  for (const Row& row : rows) {
    if (row.whole == whole && row.normals == normals && row.rewritable == rewritable) {
      return row.reads;
    }
  }
  return 0;
}

// What the read that writes makes of a vertex line: its values wherever the writer takes them
// or the read collects from them (held vertices, the float range, the bounds).
Lines expectedWriting(Parts parts, bool collects, bool later, bool held) {
  struct Row {
    Parts parts;
    bool collects;  // of a first read
    bool held;      // of a second read
    Lines first;    // the one read
    Lines second;   // the second of two
  };
  constexpr Row rows[] = {
      {Parts::texts, false, false, Lines::texts, Lines::texts},
      {Parts::texts, true, true, Lines::whole, Lines::texts},
      {Parts::values, false, false, Lines::whole, Lines::whole},
      {Parts::values, true, true, Lines::whole, Lines::whole},
      {Parts::points, false, false, Lines::whole, Lines::whole},
      // The held positions serve a second read: its vertex lines are only counted.
      {Parts::points, true, true, Lines::whole, Lines::counted},
  };
  for (const Row& row : rows) {
    if (row.parts == parts && (later ? row.held == held : row.collects == collects)) {
      return later ? row.second : row.first;
    }
  }
  return Lines::counted;
}

TEST(ReadingFor, EveryCombinationOfNeedsAndOutput) {
  for (const Parts parts : {Parts::texts, Parts::values, Parts::points}) {
    for (const Whole whole : {Whole::never, Whole::atFinish, Whole::first}) {
      for (const Held held : {Held::nothing, Held::positions, Held::positionsAndNormals}) {
        for (const bool bounds : {false, true}) {
          for (const bool floats : {false, true}) {
            for (const bool rewritable : {false, true}) {
              WriterNeeds needs;
              needs.vertexParts = parts;
              needs.wholeSummary = whole;
              needs.held = held;
              needs.bounds = bounds;
              if (floats) {
                needs.floatsHeldBy = "what it holds";
              }
              SCOPED_TRACE(::testing::Message()
                           << "parts " << static_cast<int>(parts) << ", whole "
                           << static_cast<int>(whole) << ", held " << static_cast<int>(held)
                           << ", bounds " << bounds << ", floats " << floats << ", rewritable "
                           << rewritable);
              const Reading reading = readingFor(needs, rewritable);
              const int reads = expectedReads(whole, held == Held::positionsAndNormals, rewritable);
              ASSERT_EQ(reading.reads, reads);
              const bool collects = held != Held::nothing || bounds || floats;
              if (reads == 1) {
                EXPECT_EQ(reading.first, expectedWriting(parts, collects, false, false));
              } else {
                // A first read that writes nothing reads values only to collect them.
                EXPECT_EQ(reading.first, collects ? Lines::whole : Lines::counted);
                EXPECT_EQ(reading.second,
                          expectedWriting(parts, false, true, held != Held::nothing));
              }
            }
          }
        }
      }
    }
  }
}

// The rows' writers as wld drives them, into a file and into a pipe.
TEST(ReadingFor, EachFormatsWriterReadsAsItsNeedsSay) {
  struct Case {
    const char* what;
    Format format;
    WriterOptions options;
    bool rewritable;
    Reading reading;
  };
  WriterOptions normals;
  normals.normals = true;
  WriterOptions binary;
  binary.binary = true;
  // Normals a converted mesh carried: none worked out, so none wait for the whole mesh.
  WriterOptions carried;
  carried.normals = true;
  carried.normalsCarried = true;
  WriterOptions binaryCarried = carried;
  binaryCarried.binary = true;
  const Case cases[] = {
      {"OBJ into a pipe", Format::obj, {}, false, {1, Lines::texts}},
      {"OBJ with normals", Format::obj, normals, true, {2, Lines::whole, Lines::texts}},
      {"OBJ with carried normals", Format::obj, carried, false, {1, Lines::whole}},
      {"ASCII PLY with normals", Format::ply, normals, true, {2, Lines::whole, Lines::texts}},
      {"ASCII PLY with carried normals", Format::ply, carried, true, {1, Lines::whole}},
      {"binary PLY with carried normals",
       Format::ply,
       binaryCarried,
       true,
       {2, Lines::whole, Lines::whole}},
      {"glTF with normals", Format::glb, normals, true, {2, Lines::whole, Lines::counted}},
      {"glTF with carried normals", Format::glb, carried, true, {1, Lines::whole}},
      {"glTF with carried normals into a pipe",
       Format::glb,
       carried,
       false,
       {2, Lines::whole, Lines::whole}},
      {"ASCII PLY into a file", Format::ply, {}, true, {1, Lines::texts}},
      {"ASCII PLY into a pipe", Format::ply, {}, false, {2, Lines::counted, Lines::texts}},
      {"binary PLY into a file", Format::ply, binary, true, {2, Lines::counted, Lines::whole}},
      {"STL into a file", Format::stl, {}, true, {1, Lines::whole}},
      {"STL into a pipe", Format::stl, {}, false, {2, Lines::whole, Lines::counted}},
      {"glTF into a file", Format::glb, {}, true, {1, Lines::whole}},
      {"glTF into a pipe", Format::glb, {}, false, {2, Lines::whole, Lines::whole}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(readingFor(rowOf(c.format).needsOf(c.options), c.rewritable), c.reading);
  }
}

}  // namespace
}  // namespace orbiform::formats
