#include "worldfile/world_file_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "mesh/polygon_faces.h"
#include "mesh/sphere_settings.h"
#include "support/error_message.h"
#include "support/recording_sinks.h"
#include "support/scratch_folder.h"
#include "support/shape_fixtures.h"
#include "system/file_error.h"
#include "system/output_file.h"
#include "worldfile/number_text.h"

namespace orbiform {
namespace {

using testing::RecordingSink;
using testing::SinkRecord;

constexpr Index tenTo19 = 10'000'000'000'000'000'000u;

void writeSouthCap(WorldFileWriter& writer, Index second, Index third) {
  const Index corners[] = {0, second, third};
  writer.writePolygonLine(PolygonKind::southCap, corners);
}
void writeBand(WorldFileWriter& writer, Index a, Index b, Index c, Index d) {
  const Index corners[] = {a, b, c, d};
  writer.writePolygonLine(PolygonKind::band, corners);
}
void writeNorthCap(WorldFileWriter& writer, Index a, Index b, Index c) {
  const Index corners[] = {a, b, c};
  writer.writePolygonLine(PolygonKind::northCap, corners);
}

TEST(WorldFileWriter, EachLineLayoutByteForByte) {
  struct Case {
    const char* name;
    std::function<void(WorldFileWriter&)> write;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"vertex count 422", [](auto& w) { w.writeCountLine(WholeCount(Index{422})); }, " 422 ,\r\n"},
      {"vertex (26, 123, 13)",
       [](auto& w) {
         w.writeVertexLine({26, 123, 13});
       },
       " 26 , 123 , 13 ,\r\n"},
      // A minus sign takes the sign position, right after the comma.
      {"vertex (-26, 123, -13)",
       [](auto& w) {
         w.writeVertexLine({-26, 123, -13});
       },
       "-26 , 123 ,-13 ,\r\n"},
      {"south pole",
       [](auto& w) {
         w.writeVertexLine({0, 0, -127});
       },
       " 0 , 0 ,-127 ,\r\n"},
      {"vertex not whole",
       [](auto& w) {
         w.writeVertexLine({0.5, -124.22, 1e-9});
       },
       " 0.5 ,-124.22 , 1e-09 ,\r\n"},
      {"polygon count 450", [](auto& w) { w.writeCountLine(WholeCount(Index{450})); },
       " 450 ,\r\n"},
      // The south pole is the bare 0 of "3,0,"; the north pole's index is in list form.
      {"southCap 0 2 1", [](auto& w) { writeSouthCap(w, 2, 1); }, "3,0, 2 , 1 ,0,\r\n"},
      {"band 1 2 32 31", [](auto& w) { writeBand(w, 1, 2, 32, 31); }, "4, 1 , 2 , 32 , 31 ,0,\r\n"},
      {"northCap 391 392 421", [](auto& w) { writeNorthCap(w, 391, 392, 421); },
       "3, 391 , 392 , 421 ,0,\r\n"},
      {"northCap 420 391 421", [](auto& w) { writeNorthCap(w, 420, 391, 421); },
       "3, 420 , 391 , 421 ,0,\r\n"},
      {"band past 64 bits", [](auto& w) { writeBand(w, tenTo19 * 2, 0, ~Index{0}, 1); },
       "4, 20000000000000000000 , 0 , 340282366920938463463374607431768211455 , 1 ,0,\r\n"},
      {"count past 128 bits",
       [](auto& w) {
         const WholeCount big = WholeCount::fromWholeFloat(3.0e38f);
         w.writeCountLine(big * big);
       },
       " 90000000329865345768935580290503064154605758764342277102584795732315926953984 ,\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SinkRecord record;
    WorldFileWriter writer(std::make_unique<RecordingSink>(record));
    c.write(writer);
    writer.close();
    EXPECT_EQ(record.bytes, c.bytes);
    EXPECT_TRUE(record.committed);
  }
}

// A small mesh-like file: counts, vertices of every kind of text, polygons of every kind.
void writeSampleFile(WorldFileWriter& writer, int lines) {
  writer.writeCountLine(WholeCount(Index(lines)));
  for (int i = 0; i < lines; ++i) {
    const double d = i;
    switch (i % 4) {
      case 0:
        writer.writeVertexLine({d, -d, d * 1e300});
        break;
      case 1:
        writer.writeVertexLine({d / 7, -d / 3, 0.0});
        break;
      case 2:
        writeBand(writer, Index(i), Index(i) + 1, Index(i) << 70, Index(i) + 30);
        break;
      default:
        writeSouthCap(writer, Index(i), Index(i) + 1);
        writeNorthCap(writer, Index(i), Index(i) + 1, Index(i) * 9);
    }
  }
}

// Each corner's text is carried over from the polygon before: counting up by one across
// nines and new digits, stepping back, jumping, standing still and growing past the usual
// lengths must all read as the corner itself.
TEST(WorldFileWriter, CornerTextFollowsEveryStep) {
  const Index wide = tenTo19 * tenTo19;  // 39 digits
  const Index steps[] = {
      0,         1,          2,          9,           10,      11,          99,
      100,       98,         99,         100,         100,     5,           4,
      999999999, 1000000000, 1000000001, tenTo19 - 1, tenTo19, tenTo19 + 1, wide - 1,
      wide,      wide + 1,   wide + 9,   7,           8};
  SinkRecord record;
  WorldFileWriter writer(std::make_unique<RecordingSink>(record));
  std::string expected;
  for (const Index step : steps) {
    // Each position takes its own path: the same step, one behind it, one ahead, far off.
    writeBand(writer, step, step + 1, step * 3 + 2, step);
    writeNorthCap(writer, step + 1, step, step + 1);
    expected += "4," + formatListNumber(WholeCount(step)) + "," +
                formatListNumber(WholeCount(step + 1)) + "," +
                formatListNumber(WholeCount(step * 3 + 2)) + "," +
                formatListNumber(WholeCount(step)) + ",0,\r\n";
    expected += "3," + formatListNumber(WholeCount(step + 1)) + "," +
                formatListNumber(WholeCount(step)) + "," + formatListNumber(WholeCount(step + 1)) +
                ",0,\r\n";
  }
  writer.close();
  EXPECT_EQ(record.bytes, expected);
}

// Lines of one kind after another, as the passes write them: each corner stays, counts up
// by one (across nines, and into one digit more), or jumps, on its own. Two such runs of lines
// may take turns, as a band's triangles do, the second sharing the first's corners but its last.
TEST(WorldFileWriter, LineTextCountedUpFromTheLineBeforeIsAlwaysItsOwn) {
  const Index starts[] = {0, 7, 97, 998, 99999, 999999999, tenTo19 - 3, tenTo19 * tenTo19 - 2};
  std::mt19937_64 random(11);
  for (const PolygonKind kind : {PolygonKind::southCap, PolygonKind::band, PolygonKind::northCap}) {
    for (const std::size_t runs : {std::size_t{1}, std::size_t{2}}) {
      SCOPED_TRACE(runs);
      SinkRecord record;
      WorldFileWriter writer(std::make_unique<RecordingSink>(record));
      std::string expected;
      const std::size_t first = kind == PolygonKind::southCap ? 1 : 0;
      const std::size_t count = kind == PolygonKind::band ? 4 : 3;
      for (const Index start : starts) {
        std::array<std::array<Index, 4>, 2> turns{};
        turns[0] = {start, start + 1, start + 5, start};
        turns[1] = turns[0];
        turns[1][count - 1] += 7;
        for (int line = 0; line < 80; ++line) {
          std::array<Index, 4>& corners = turns[static_cast<std::size_t>(line) % runs];
          if (kind == PolygonKind::southCap) {
            corners[0] = 0;
          }
          writer.writePolygonLine(kind, std::span<const Index>(corners.data(), count));
          expected += kind == PolygonKind::band ? "4," : "3,";
          if (kind == PolygonKind::southCap) {
            expected += "0,";
          }
          for (std::size_t i = first; i < count; ++i) {
            expected += formatListNumber(WholeCount(corners[i])) + ",";
          }
          expected += "0,\r\n";
          for (std::size_t i = first; i < count; ++i) {
            const auto pick = random() % 8;
            corners[i] += pick < 5 ? 1 : pick < 7 ? 0 : 3;
          }
          if (line == 40) {
            corners[first] = start;  // back down
          }
        }
      }
      writer.close();
      EXPECT_EQ(record.bytes, expected);
    }
  }
}

std::string sampleFileBytes(int lines) {
  SinkRecord record;
  WorldFileWriter writer(std::make_unique<RecordingSink>(record));
  writeSampleFile(writer, lines);
  writer.close();
  return record.bytes;
}

// A polygon line from its corners' own digits, nothing counted up: what every way of making
// the line must give.
std::string plainPolygonLine(PolygonKind kind, std::span<const Index> corners) {
  std::string line = kind == PolygonKind::band ? "4," : "3,";
  if (kind == PolygonKind::southCap) {
    line += "0,";
    corners = corners.subspan(1);
  }
  for (const Index corner : corners) {
    line += formatListNumber(WholeCount(corner)) + ",";
  }
  return line + "0,\r\n";
}

// The polygon pass as plain lines, each polygon's from its corners alone.
struct PlainPolygonLines {
  std::string text;
  void writeCountLine(const WholeCount& count) { text += formatListNumber(count) + ",\r\n"; }
  void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
    text += plainPolygonLine(kind, corners);
  }
};

// A stretch of a band's polygons, each the one before with every corner one more, is the
// lines of its polygons one by one: counted up in words of eight digits, across nines, into
// a digit more at a different line for each corner, across more nines than a word holds, in
// lines short enough that a word holds another corner's text and lines longer than 64 bytes,
// past 2^63 (beyond which no corner is counted up) and past 2^64; cut anywhere by the
// buffer's flushes; after another kind of line, and with the line after it counted up from
// the stretch's last.
TEST(WorldFileWriter, ABandStretchIsItsPolygonsLines) {
  constexpr Index twoTo63 = Index{1} << 63;
  const struct {
    const char* what;
    std::array<Index, 4> first;
    Index count;
  } stretches[] = {
      {"one polygon", {11, 12, 22, 21}, 1},
      {"short corners into two and three digits", {7, 8, 97, 96}, 120},
      {"short beside long corners", {3, 99995, 9, 123456789}, 40},
      {"five digits and more, each into a digit more", {99990, 99993, 999996, 9999999}, 30},
      {"a carry across eight nines", {199999990, 1099999995, 99999999990, 12345678}, 30},
      {"sixteen digits: lines longer than 64 bytes",
       {1234567899999990, 9999999999999995, 1000000000000000, 5555555555555555},
       20},
      {"across 2^63", {twoTo63 - 5, twoTo63 - 3, twoTo63 + 1, 100000}, 12},
      {"across 2^64", {(Index{1} << 64) - 4, 7, tenTo19 * tenTo19, 99999}, 9},
      {"a stretch of thousands", {1000001, 1000002, 1002002, 1002001}, 5000},
  };
  for (const std::size_t bufferSize : {WorldFileWriter::defaultBufferSize, std::size_t{1}}) {
    for (const auto& [what, first, count] : stretches) {
      SCOPED_TRACE(::testing::Message() << what << ", buffer " << bufferSize);
      SinkRecord record;
      WorldFileWriter writer(std::make_unique<RecordingSink>(record), bufferSize);
      writeNorthCap(writer, first[0], first[1], first[2]);
      std::string expected =
          plainPolygonLine(PolygonKind::northCap, std::span<const Index>(first.data(), 3));
      writer.writeBandPolygonLines(first, count);
      std::array<Index, 4> corners = first;
      for (Index line = 0; line <= count; ++line) {
        expected += plainPolygonLine(PolygonKind::band, corners);
        for (Index& corner : corners) {
          ++corner;
        }
      }
      const std::array<Index, 4> after{first[0] + count, first[1] + count, first[2] + count,
                                       first[3] + count};
      writer.writePolygonLine(PolygonKind::band, after);
      writer.close();
      EXPECT_TRUE(record.bytes == expected);
    }
  }
}

// The same stretches of cells split into triangles: each cell's two triangles, each counted up
// from the same half of the cell before, are the lines of its triangles one by one.
TEST(WorldFileWriter, ABandStretchOfTrianglesIsItsTrianglesLines) {
  constexpr Index twoTo63 = Index{1} << 63;
  const struct {
    const char* what;
    std::array<Index, 4> firstQuad;
    Index cells;
  } stretches[] = {
      {"one cell", {11, 12, 22, 21}, 1},
      {"short corners into two and three digits", {7, 8, 97, 96}, 120},
      {"five digits and more, each into a digit more", {99990, 99993, 999996, 9999999}, 30},
      {"a carry across eight nines", {199999990, 1099999995, 99999999990, 12345678}, 30},
      {"sixteen digits", {1234567899999990, 9999999999999995, 1000000000000000, 5}, 20},
      {"across 2^63", {twoTo63 - 5, twoTo63 - 3, twoTo63 + 1, 100000}, 12},
      {"a stretch of thousands", {1000001, 1000002, 1002002, 1002001}, 5000},
  };
  for (const std::size_t bufferSize : {WorldFileWriter::defaultBufferSize, std::size_t{1}}) {
    for (const auto& [what, firstQuad, cells] : stretches) {
      SCOPED_TRACE(::testing::Message() << what << ", buffer " << bufferSize);
      SinkRecord record;
      WorldFileWriter writer(std::make_unique<RecordingSink>(record), bufferSize);
      writeBand(writer, firstQuad[0], firstQuad[1], firstQuad[2], firstQuad[3]);
      std::string expected = plainPolygonLine(PolygonKind::band, firstQuad);
      writer.writeBandTriangleLines(firstQuad, cells);
      std::array<Index, 4> quad = firstQuad;
      for (Index cell = 0; cell <= cells; ++cell) {
        for (const int half : {0, 1}) {
          const std::array<Index, 3> triangle = triangleOfBand(quad, half);
          expected += plainPolygonLine(PolygonKind::northCap, triangle);
          if (cell == cells) {
            writer.writePolygonLine(PolygonKind::northCap, triangle);
          }
        }
        for (Index& corner : quad) {
          ++corner;
        }
      }
      writer.close();
      EXPECT_TRUE(record.bytes == expected);
    }
  }
}

// The whole polygon pass through the writer, stretches and all, is its polygons' plain lines:
// odd and even counts, three meridians (a stretch of one), a band of meridians whose corners
// gain a digit inside it, triangles (no stretches), a sector, a zone and a closed shape; with
// a buffer that flushes inside stretches.
TEST(WorldFileWriter, EveryPolygonPassIsItsPolygonsLines) {
  using testing::shapeOf;
  struct Sphere {
    const char* what;
    float longitude;
    float latitude;
    bool triangles = false;
    ShapeSettings shape{};
  };
  const Sphere spheres[] = {
      {"three meridians", 3, 4},
      {"odd counts", 41, 7},
      {"even counts", 40, 8},
      {"corners into five digits inside a band", 333, 40},
      {"corners into six digits inside a band", 1001, 101},
      {"triangles", 333, 31, true},
      {"triangles, odd counts, corners into six digits", 1001, 103, true},
      {"triangles of three meridians", 3, 5, true},
      {"sector", 300, 40, false, shapeOf(-90, 90, -100, 120, false)},
      {"sector of triangles", 300, 41, true, shapeOf(-90, 90, -100, 120, false)},
      {"zone without poles", 280, 45, false, shapeOf(-50, 70, -180, 180, false)},
      {"closed dome", 350, 40, false, shapeOf(0, 90, -180, 180, true)},
  };
  for (const std::size_t bufferSize : {WorldFileWriter::defaultBufferSize, std::size_t{1}}) {
    for (const Sphere& sphere : spheres) {
      SCOPED_TRACE(::testing::Message() << sphere.what << ", buffer " << bufferSize);
      SphereSettings settings = sphereSettings(127.0f, sphere.longitude, sphere.latitude, 2.0f);
      settings.triangles = sphere.triangles;
      settings.shape = sphere.shape;
      PlainPolygonLines plain;
      generatePolygons(settings, plain);
      SinkRecord record;
      WorldFileWriter writer(std::make_unique<RecordingSink>(record), bufferSize);
      generatePolygons(settings, writer);
      writer.close();
      EXPECT_TRUE(record.bytes == plain.text);
    }
  }
}

TEST(WorldFileWriter, HeightKeptFromTheLineBeforeIsAlwaysItsOwnText) {
  // Runs of equal heights, both zeros, whole and fractional values, a huge whole value.
  const double heights[] = {0.0, 5.0, 5.0, -0.0, 0.0, 0.5, 0.5, -124.22, 1e300, 1e300, -3.0, 0.0};
  SinkRecord record;
  WorldFileWriter writer(std::make_unique<RecordingSink>(record));
  std::string expected;
  for (const double z : heights) {
    writer.writeVertexLine({1.0, -2.0, z});
    expected += " 1 ,-2 ," + formatListNumber(z) + ",\r\n";
  }
  writer.close();
  EXPECT_EQ(record.bytes, expected);
}

TEST(WorldFileWriter, TinyBufferGivesTheSameBytesInWholeLines) {
  const std::string expected = sampleFileBytes(400);
  SinkRecord record;
  WorldFileWriter writer(std::make_unique<RecordingSink>(record), 1);
  writeSampleFile(writer, 400);
  // Lines go out while the file is being written, not only at close.
  ASSERT_GT(record.writes.size(), 10u);
  writer.close();
  EXPECT_EQ(record.bytes, expected);
  EXPECT_TRUE(record.committed);
  // A line is never split between two writes.
  for (const std::string& chunk : record.writes) {
    ASSERT_TRUE(chunk.ends_with("\r\n")) << chunk;
  }
}

// Every byte count at which the disk can fill up, across several flushes of a small buffer:
// the error comes out as it is, and the file is never committed.
TEST(WorldFileWriter, SinkFailingAtAnyByteIsNeverCommitted) {
  const int lines = 60;
  const std::string expected = sampleFileBytes(lines);
  ASSERT_GT(expected.size(), 3000u);  // several flushes of the smallest buffer
  for (std::size_t limit = 0; limit <= expected.size(); ++limit) {
    SCOPED_TRACE(limit);
    SinkRecord record;
    record.failAfter = limit;
    const std::optional<std::string> message = testing::messageOf<FileError>([&] {
      WorldFileWriter writer(std::make_unique<RecordingSink>(record), 1);
      writeSampleFile(writer, lines);
      writer.close();
    });
    ASSERT_TRUE(record.destroyed);
    if (limit < expected.size()) {
      ASSERT_EQ(message, "Cannot write DAZAZOVO.WLD: No space left on device");
      ASSERT_FALSE(record.committed);
    } else {
      ASSERT_EQ(message, std::nullopt);
      ASSERT_TRUE(record.committed);
      ASSERT_EQ(record.bytes, expected);
    }
  }
}

TEST(WorldFileWriter, UnclosedWriterCommitsNothing) {
  SinkRecord record;
  {
    WorldFileWriter writer(std::make_unique<RecordingSink>(record));
    writer.writeCountLine(WholeCount(Index{1}));
  }
  EXPECT_TRUE(record.destroyed);
  EXPECT_FALSE(record.committed);
}

TEST(WorldFileWriter, OutputFileShowsUnderItsNameAtClose) {
  testing::ScratchFolder directory{testing::ScratchFolder::Use::asCurrentDirectory};
  WorldFileWriter writer(OutputFile::create(std::string(worldFileName)));
  writer.writeCountLine(WholeCount(Index{2}));
  writer.writeVertexLine({0, 0, -1});
  EXPECT_FALSE(std::filesystem::exists("DAZAZOVO.WLD"));
  writer.close();
  std::ifstream file("DAZAZOVO.WLD", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes, " 2 ,\r\n 0 , 0 ,-1 ,\r\n");
}

}  // namespace
}  // namespace orbiform
