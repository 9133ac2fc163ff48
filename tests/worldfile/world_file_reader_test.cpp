/*
 * Feeds short world files held in memory through WorldFileReader and checks the records that
 * next() hands out: the vertex count, the vertices, the polygon count, the polygons, then an end
 * record. Whole-file checks go through readAll, which turns a syntax error into text, so an empty
 * string means the file was accepted. The other tests drive the reader by hand to look at a record
 * in place, at the reader's counters or at its choice of vertices. Since next() moves one line on,
 * those tests must first step past the lines ahead of the one they check.
 */
#include "worldfile/world_file_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/error_message.h"
#include "support/memory_source.h"
#include "support/mesh_fixtures.h"
#include "support/world_file_bytes.h"

namespace orbiform {
namespace {

using testing::MemorySource;

// Reads every record; returns the message "LINE:COLUMN: what" of the error, or "".
std::string readAll(const std::string& bytes, std::vector<WorldFileRecord>* records = nullptr,
                    std::size_t piece = 1 << 16) {
  // Declared before the reader, so it is destroyed after it.
  MemorySource source(bytes, piece);
  WorldFileReader reader(source);
  const auto readToTheEnd = [&] {
    for (;;) {
      const WorldFileRecord& record = reader.next();
      if (records != nullptr) {
        records->push_back(record);
      }
      // The end record is stored before this return, so a full list is one longer than the file's
      // line count. After an error the list keeps the records handed out before it.
      if (record.kind == WorldFileRecord::Kind::end) {
        return;
      }
    }
  };
  // An empty result from messageOf becomes "" here. The file name given to describeSyntaxError
  // opens each message that the tests expect.
  return testing::messageOf<WorldFileSyntaxError>(readToTheEnd,
                                                  [](const WorldFileSyntaxError& error) {
                                                    return describeSyntaxError("DAZAZOVO.WLD",
                                                                               error);
                                                  })
      .value_or("");
}

using testing::tetrahedron;

TEST(WorldFileReader, HandsEveryLineInOrderWithItsValuesAndText) {
  std::vector<WorldFileRecord> records;
  // These are ASSERTs because the lines below index the list, which would run past its end after
  // an early error.
  ASSERT_EQ(
      readAll(" 2 ,\r\n-1.5 , 0 , 2e-05 ,\r\n 3 ,-4 , 127 ,\r\n 1 ,\r\n4, 0 , 1 , 1 , 0 ,0,\r\n",
              &records),
      "");
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].kind, WorldFileRecord::Kind::vertexCount);
  EXPECT_EQ(records[0].count, 2u);
  EXPECT_EQ(records[1].kind, WorldFileRecord::Kind::vertex);
  EXPECT_EQ(records[1].line, 2u);
  EXPECT_EQ(records[1].vertex, (Vertex{-1.5, 0, 2e-05}));
  EXPECT_EQ(records[2].index, 1u);
  EXPECT_EQ(records[3].kind, WorldFileRecord::Kind::polygonCount);
  EXPECT_EQ(records[4].kind, WorldFileRecord::Kind::polygon);
  EXPECT_EQ(records[4].line, 5u);
  EXPECT_EQ(records[5].kind, WorldFileRecord::Kind::end);
}

TEST(WorldFileReader, KeepsTheCoordinatesTextAndTheCornersWithTheirColumns) {
  MemorySource source(" 1 ,\r\n-26 , 0.1 , 1e-09 ,\r\n 1 ,\r\n3,0, 12 , 0 ,0,\r\n");
  WorldFileReader reader(source);
  reader.next();
  const WorldFileRecord& vertex = reader.next();
  EXPECT_EQ(vertex.texts[0], "-26");
  EXPECT_EQ(vertex.texts[1], "0.1");
  EXPECT_EQ(vertex.texts[2], "1e-09");
  reader.next();
  const WorldFileRecord& polygon = reader.next();
  ASSERT_EQ(polygon.corners.size(), 3u);
  // The file declares a single vertex, yet corner 12 comes through: the reader hands out corner
  // indices without holding them against the vertex count.
  EXPECT_EQ(polygon.corners[1], 12u);
  // Columns count from 1 and point at a number's first digit, past any blanks. In "3,0, 12 ," the
  // 0 is at column 3, and the 12 at column 6 after the blank at 5.
  EXPECT_EQ(polygon.cornerColumns[0], 3u);
  EXPECT_EQ(polygon.cornerColumns[1], 6u);
}

TEST(WorldFileReader, ReadsOrbiformsOwnFileInAnyPieces) {
  const std::string bytes = testing::worldFileBytes(testing::sphereSettings(127, 30, 15, 2));
  // Small pieces make numbers and CR LF pairs straddle a boundary, which must change neither the
  // verdict nor the number of records.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    std::vector<WorldFileRecord> records;
    EXPECT_EQ(readAll(bytes, &records, piece), "") << piece;
    // Vertex count, 422 vertices, polygon count, 450 polygons and the end record: 875 in all.
    EXPECT_EQ(records.size(), 1u + 422 + 1 + 450 + 1);
  }
}

TEST(WorldFileReader, MalformedTextNamesTheLineColumnAndWhatWasExpected) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  // A wrong count or a stray comma shows up only where the fields stop fitting. " 1,5 , 2 , 3 ,"
  // reads as 1, 5 and 2, so the error falls on the 3 at column 12. With a vertex count of 2 but
  // one vertex line, the polygon count " 0 ," is read as a vertex and fails at column 5, where its
  // second number is absent; the message then questions the count.
  const Case cases[] = {
      {"empty file", "", "DAZAZOVO.WLD:1:1: expected the vertex count, found the end of the file"},
      {"empty field", " 1 ,\r\n 1 ,,\r\n", "DAZAZOVO.WLD:2:5: expected a number before ','"},
      {"empty field after blanks", " 1 ,\r\n 1 , 2 ,  ,\r\n",
       "DAZAZOVO.WLD:2:11: expected a number before ','"},
      {"missing final comma", " 1 ,\r\n 1 , 2 , 3 \r\n",
       "DAZAZOVO.WLD:2:12: expected ',' after the number, found the line end"},
      {"comma inside a number", " 1 ,\r\n 1,5 , 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:2:12: expected the line end after the vertex's three numbers"},
      {"two numbers in a field", " 1 ,\r\n 1 5 , 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:2:4: expected ',' after the number, found '5'"},
      {"not a number", " 1 ,\r\n x , 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:2:2: expected a number, found 'x'"},
      {"infinity is no number", " 1 ,\r\n inf , 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:2:2: expected a number, found 'i'"},
      {"beyond a double", " 1 ,\r\n 1e999 , 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:2:2: expected a number within the range of a 64-bit float, found '1e999'"},
      {"count not whole", " 1.5 ,\r\n",
       "DAZAZOVO.WLD:1:2: expected the vertex count, a whole number, found '1.5'"},
      {"negative count", "-1 ,\r\n",
       "DAZAZOVO.WLD:1:1: expected the vertex count, a whole number, found '-1'"},
      {"truncated last line", " 1 ,\r\n 1 , 2 , 3",
       "DAZAZOVO.WLD:2:11: expected CR LF at the end of the line, found the end of the file"},
      {"no line end at the end", " 0 ,\r\n 0 ,",
       "DAZAZOVO.WLD:2:5: expected CR LF at the end of the line, found the end of the file"},
      {"file ends among the vertices", " 3 ,\r\n 1 , 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:3:1: expected vertex line 2 of 3, found the end of the file"},
      {"file ends before the polygon count", " 1 ,\r\n 1 , 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:3:1: expected the polygon count, found the end of the file"},
      {"file ends among the polygons", " 1 ,\r\n 1 , 2 , 3 ,\r\n 2 ,\r\n3,0, 0 , 0 ,0,\r\n",
       "DAZAZOVO.WLD:5:1: expected polygon line 2 of 2, found the end of the file"},
      {"vertex count too large", " 2 ,\r\n 1 , 2 , 3 ,\r\n 0 ,\r\n",
       "DAZAZOVO.WLD:3:5: expected a number before the line end (is the vertex count 2 right?)"},
      {"vertex count too small", " 1 ,\r\n 1 , 2 , 3 ,\r\n 1 , 2 , 3 ,\r\n 0 ,\r\n",
       "DAZAZOVO.WLD:3:6: expected the line end after the polygon count (is the vertex count 1 "
       "right?)"},
      {"polygon count too small", " 0 ,\r\n 0 ,\r\n3,0, 0 , 0 ,0,\r\n",
       "DAZAZOVO.WLD:3:1: expected the end of the file after 0 polygon lines, found more text"},
      {"closing field not 0", " 1 ,\r\n 1 , 2 , 3 ,\r\n 1 ,\r\n3,0, 0 , 0 ,1,\r\n",
       "DAZAZOVO.WLD:4:13: expected the closing 0 after 3 corners, found '1'"},
      {"corner not whole", " 1 ,\r\n 1 , 2 , 3 ,\r\n 1 ,\r\n3,0, 0.5 , 0 ,0,\r\n",
       "DAZAZOVO.WLD:4:6: expected a vertex index, a whole number, found '0.5'"},
      {"too many corners", " 0 ,\r\n 1 ,\r\n70000,0,\r\n",
       "DAZAZOVO.WLD:3:1: expected at most 65536 corners"},
      {"a polygon of no corners", " 0 ,\r\n 1 ,\r\n0,0,\r\n",
       "DAZAZOVO.WLD:3:1: expected a polygon of at least one corner, found a corner count of 0"},
      {"bare CR inside a line", " 1 ,\r\n 1 ,\r 2 , 3 ,\r\n",
       "DAZAZOVO.WLD:2:5: expected a number, found a CR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(c.bytes), c.message);
  }
}

TEST(WorldFileReader, LineFeedAloneIsCountedNotRefused) {
  MemorySource source(" 1 ,\r\n 1 , 2 , 3 ,\n 0 ,\n");
  WorldFileReader reader(source);
  // Runs to the end first, because the counters cover just the lines already read.
  while (reader.next().kind != WorldFileRecord::Kind::end) {
  }
  EXPECT_EQ(reader.lineFeedOnlyLines(), 2u);
  EXPECT_EQ(reader.firstLineFeedOnlyLine(), 2u);
}

TEST(WorldFileReader, ReadsInFullTheNumbersTheQuickReadingLeaves) {
  // Beyond 19 digits, beyond 10^-100, and a halfway point whose power 128 bits cannot hold.
  MemorySource source(
      " 1 ,\r\n0.10000000000000000000000001 , 1e-300 , 4503599627370496.5 ,\r\n 0 ,\r\n");
  WorldFileReader reader(source);
  reader.next();
  const WorldFileRecord& vertex = reader.next();
  // The first number lies far nearer to 0.1 than to any neighbouring double. The third is halfway
  // between two doubles, which are 1 apart from 2^52 on, and the tie goes to the even one,
  // 4503599627370496.
  EXPECT_EQ(vertex.vertex, (Vertex{0.1, 1e-300, 4503599627370496.0}));
  EXPECT_EQ(vertex.texts[0], "0.10000000000000000000000001");
  // The first text takes columns 1 to 28 and the second 32 to 37, so the third starts at 41.
  EXPECT_EQ(vertex.textColumns[2], 41u);
}

TEST(WorldFileReader, ACornerBeyondSixtyFourBitsComesOutAsTheLargestValue) {
  MemorySource source(" 0 ,\r\n 1 ,\r\n3,0, 99999999999999999999999 , 1 ,0,\r\n");
  WorldFileReader reader(source);
  reader.next();
  reader.next();
  // With no vertices declared, two calls pass both counts. The 23-digit corner saturates instead
  // of raising a syntax error.
  EXPECT_EQ(reader.next().corners[1], ~std::uint64_t{0});
}

TEST(WorldFileReader, SkippedVerticesAreCountedButNotRead) {
  const struct {
    const char* name;
    // Called on a fresh reader, before the first next().
    std::function<void(WorldFileReader&)> choose;
    // One flag per vertex in file order. The range is half open: (1, 2) reads index 1 alone, and
    // (2, 9) simply stops at the last of the four vertices.
    std::vector<bool> read;
  } cases[] = {
      {"every one", [](WorldFileReader&) {}, {true, true, true, true}},
      {"a range",
       [](WorldFileReader& r) { r.readVerticesOnly(1, 2); },
       {false, true, false, false}},
      {"a range past the end",
       [](WorldFileReader& r) { r.readVerticesOnly(2, 9); },
       {false, false, true, true}},
      {"none", [](WorldFileReader& r) { r.readNoVertices(); }, {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(tetrahedron);
    WorldFileReader reader(source);
    c.choose(reader);
    std::vector<bool> read;
    for (;;) {
      const WorldFileRecord& record = reader.next();
      if (record.kind == WorldFileRecord::Kind::end) {
        break;
      }
      if (record.kind == WorldFileRecord::Kind::vertex) {
        // A skipped vertex still yields a record, with vertexRead false, so the flags also prove
        // that no vertex line went missing.
        read.push_back(record.vertexRead);
      }
    }
    EXPECT_EQ(read, c.read);
  }
}

}  // namespace
}  // namespace orbiform
