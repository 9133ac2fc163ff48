/*
 * Checks that the face lines ObjLines and PlyLines count up from the line before are byte for byte
 * the lines a fresh maker writes. Faces come from two tables: sequences() for lines made one at a
 * time, stretches for four-corner bands made many at a time by bandLines. In both cases the
 * expected text comes from a maker that has made nothing yet, so no line is spelled out here. The
 * last test does the same with whole writers, sending polygons singly and then as stretches into a
 * recording sink.
 */
#include "formats/text_mesh_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formats/format_writers.h"
#include "formats/mesh_summary.h"
#include "formats/output_buffer.h"
#include "support/recording_sinks.h"

namespace orbiform::formats {
namespace {

// Answers zeros for every vertex. Both sides of each comparison get the same lookup, so a
// difference can come only from how the lines were made.
class NoLookup final : public VertexLookup {
 public:
  std::array<float, 3> position(std::uint64_t) const override { return {}; }
  std::array<float, 3> normal(std::uint64_t) const override { return {}; }
};

// One polygon to write; where there are texture corners, the tables give one for each corner, in
// the same order.
struct Face {
  std::vector<std::uint64_t> corners;
  std::vector<std::uint64_t> textureCorners;  // empty: none
};

// Faces that each count up from the one before, every corner one more.
void appendBand(std::vector<Face>& faces, Face first, std::uint64_t count) {
  for (std::uint64_t line = 0; line < count; ++line) {
    faces.push_back(first);
    for (std::uint64_t& corner : first.corners) {
      ++corner;
    }
    for (std::uint64_t& corner : first.textureCorners) {
      ++corner;
    }
  }
}

// A band's cells as triangles, the two halves of each cell in turn.
void appendTriangles(std::vector<Face>& faces, std::uint64_t lower, std::uint64_t upper,
                     std::uint64_t cells) {
  for (std::uint64_t cell = 0; cell < cells; ++cell) {
    faces.push_back({{lower + cell, lower + cell + 1, upper + cell + 1}, {}});
    faces.push_back({{lower + cell, upper + cell + 1, upper + cell}, {}});
  }
}

// 2^64 - 1, twenty digits: no corner can be wider.
constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();

struct Sequence {
  const char* name;
  std::vector<Face> faces;
};

// Each sequence is fed to one maker from start to end, so the order of its faces is part of the
// case: what matters is the step from each face to the next.
std::vector<Sequence> sequences() {
  std::vector<Sequence> all;
  const auto add = [&all](const char* name, auto fill) {
    Sequence sequence{name, {}};
    fill(sequence.faces);
    all.push_back(sequence);
  };
  add("a band across one and two digits", [](std::vector<Face>& f) {
    appendBand(f, {{0, 1, 11, 10}, {}}, 14);
  });
  add("corners that gain a digit one at a time", [](std::vector<Face>& f) {
    appendBand(f, {{95, 996, 9997, 99'990}, {}}, 12);
  });
  add("a carry across several nines", [](std::vector<Face>& f) {
    // Here the carry runs far while the width stays: 1099997 becomes 1100000 after three steps and
    // 39999996 becomes 40000000 after four. Only the 7 gains a digit.
    appendBand(f, {{1'099'997, 2'999'995, 39'999'996, 7}, {}}, 8);
  });
  add("wide corners gaining a digit", [](std::vector<Face>& f) {
    appendBand(f, {{9'999'999'999'997, 99'999'999'999'999'998u, 1u << 20, 12}, {}}, 5);
  });
  add("the widest corners", [](std::vector<Face>& f) {
    // The last of the four lines holds largest - 1, so a number one higher than the corner still
    // fits 64 bits. The third corner goes from 19 to 20 digits on that same line.
    appendBand(f, {{largest - 4, largest - 6, 9'999'999'999'999'999'997u, 3}, {}}, 4);
  });
  add("a cap: the pole stays", [](std::vector<Face>& f) {
    for (std::uint64_t j = 0; j < 12; ++j) {
      // Two corners go up by one and the first does not, so a maker may not take the whole line as
      // counted up because some corners are.
      f.push_back({{0, j + 1, j + 2}, {}});
    }
  });
  // Neighbouring lines differ unevenly, while every second line is a true count up. The lower
  // corners pass 100 and the upper ones 1000 on the way.
  add("triangles, the halves in turn",
      [](std::vector<Face>& f) { appendTriangles(f, 90, 985, 20); });
  add("corners that fall, jump or change count", [](std::vector<Face>& f) {
    f.push_back({{10, 11, 12, 13}, {}});
    f.push_back({{9, 10, 11, 12}, {}});
    f.push_back({{11, 12, 13, 14}, {}});
    // The three corners are each one more than the first three of the line before, yet the line is
    // shorter: the number of corners has to match too, not just their values.
    f.push_back({{12, 13, 14}, {}});
    f.push_back({{13, 14, 15, 16}, {}});
    f.push_back({{14, 15, 16, 17, 18}, {}});
    f.push_back({{15, 16, 17, 18, 19}, {}});
    f.push_back({{16, 17}, {}});
  });
  add("many corners", [](std::vector<Face>& f) {
    // Two bands with one corner more in the second, each face mixing two-digit and three-digit
    // corners from its first line on.
    for (const std::size_t size : {12u, 13u}) {
      Face face;
      for (std::uint64_t i = 0; i < size; ++i) {
        face.corners.push_back(95 + i);
      }
      appendBand(f, face, 8);
    }
  });
  add("texture corners counting up apart", [](std::vector<Face>& f) {
    appendBand(f, {{97, 98, 1098, 1097}, {8, 9, 1010, 1009}}, 5);
    // The corners go on counting from the band before, but the last two texture corners go up by
    // two (1014 to 1016, 1013 to 1015). The next band starts the other way round: its first two
    // texture corners jump and the last two count up.
    f.push_back({{102, 103, 1103, 1102}, {13, 14, 1016, 1015}});
    appendBand(f, {{103, 104, 1104, 1103}, {15, 16, 1017, 1016}}, 3);
  });
  return all;
}

template <typename Lines>
std::string lineOf(Lines& lines, const Face& face) {
  std::array<char, 2048> room{};
  char* end;
  // Decided at compile time, so that texturedPolygonLine is asked of ObjLines alone; PlyLines need
  // not have it.
  if constexpr (std::is_same_v<Lines, ObjLines>) {
    end = face.textureCorners.empty()
              ? lines.polygonLine(room.data(), face.corners)
              : lines.texturedPolygonLine(room.data(), face.corners, face.textureCorners);
  } else {
    end = lines.polygonLine(room.data(), face.corners);
  }
  return std::string(room.data(), end);
}

// A maker that counts its lines up from the last ones makes every line as a maker making only
// that one line does, whatever the corners do from one line to the next.
template <typename Lines>
void expectEachLineAsMadeAlone(const WriterOptions& options) {
  const NoLookup lookup;
  for (const Sequence& sequence : sequences()) {
    // Kept for the whole sequence, so each line can build on the last, while `alone` below is made
    // anew for every face and has nothing to build on.
    Lines counting(options, lookup);
    for (std::size_t i = 0; i < sequence.faces.size(); ++i) {
      const Face& face = sequence.faces[i];
      // Textured faces are made only by ObjLines with uv on. Skipped ones never reach the counting
      // maker either, so its last line is then the last face not skipped.
      if (!face.textureCorners.empty() && !(std::is_same_v<Lines, ObjLines> && options.uv)) {
        continue;
      }
      Lines alone(options, lookup);
      EXPECT_EQ(lineOf(counting, face), lineOf(alone, face))
          << sequence.name << ", line " << i << (options.normals ? ", normals" : "")
          << (options.uv ? ", uv" : "");
    }
  }
}

TEST(TextMeshLines, ObjFaceLinesCountedUpAreTheLinesMadeAlone) {
  for (const bool normals : {false, true}) {
    for (const bool uv : {false, true}) {
      WriterOptions options;
      options.normals = normals;
      options.uv = uv;
      expectEachLineAsMadeAlone<ObjLines>(options);
    }
  }
}

TEST(TextMeshLines, PlyFaceLinesCountedUpAreTheLinesMadeAlone) {
  expectEachLineAsMadeAlone<PlyLines>(WriterOptions{});
}

// Line n of a stretch has each corner of `first` plus n. A row must not pass the largest number:
// the widest one starts at largest - 30 and ends, 30 lines long, at largest - 1.
struct Stretch {
  const char* name;
  std::array<std::uint64_t, 4> first;
  std::uint64_t count;
};

// Band stretches that start anywhere and cross digit widths, nines carrying far, the widest
// corners.
const Stretch stretches[] = {
    {"one polygon", {4, 3, 1, 2}, 1},
    {"across one to four digits", {0, 1, 1001, 1000}, 1200},
    {"a carry across several nines", {1'099'990, 2'999'990, 39'999'990, 9}, 30},
    {"wide corners gaining a digit", {9'999'999'999'990, 99'999'999'999'999'990u, 5, 6}, 20},
    {"up to the widest corners", {largest - 40, largest - 30, 9'999'999'999'999'999'980u, 0}, 30},
};

// The lines of a stretch as polygonLine makes each alone.
template <typename Lines>
std::string linesAlone(const WriterOptions& options, const Stretch& stretch) {
  const NoLookup lookup;
  std::string lines;
  Face face{{stretch.first.begin(), stretch.first.end()}, {}};
  for (std::uint64_t line = 0; line < stretch.count; ++line) {
    Lines alone(options, lookup);
    lines += lineOf(alone, face);
    for (std::uint64_t& corner : face.corners) {
      ++corner;
    }
  }
  return lines;
}

// bandLines makes a stretch's lines as polygonLine makes each, however little room each call
// leaves it: the first line always, more only while the room is left, and it says how many.
template <typename Lines>
void expectBandLinesAsMadeAlone(const WriterOptions& options, std::size_t room) {
  const NoLookup lookup;
  for (const Stretch& stretch : stretches) {
    const std::string expected = linesAlone<Lines>(options, stretch);
    // Room for many lines, for a single longest line, and for three, so that a stretch is made in
    // few calls or in many.
    for (const std::size_t roomy : {std::size_t{1} << 16, room, 3 * room}) {
      SCOPED_TRACE(::testing::Message() << stretch.name << ", " << roomy << " bytes a call"
                                        << (options.normals ? ", normals" : ""));
      Lines lines(options, lookup);
      // A line made first, so that the stretch counts up from a kept line of its own.
      std::array<char, 256> before{};
      lines.polygonLine(before.data(), std::array<std::uint64_t, 3>{7, 8, 9});
      std::string made;
      // One line's room lies beyond the limit, so a line that runs past it still lands in the
      // buffer and can be checked.
      std::vector<char> buffer(roomy + room);
      std::uint64_t done = 0;
      while (done < stretch.count) {
        std::array<std::uint64_t, 4> first = stretch.first;
        // Each call resumes where the last one stopped: after 7 lines made, the corners are those
        // of `first` plus 7.
        for (std::uint64_t& corner : first) {
          corner += done;
        }
        char* at = buffer.data();
        const char* const limit = buffer.data() + roomy;
        const std::uint64_t madeNow = lines.bandLines(at, limit, room, first, stretch.count - done);
        // A call that made no line would keep this loop from ending, hence an assertion and not an
        // expectation.
        ASSERT_GE(madeNow, 1u);
        ASSERT_LE(madeNow, stretch.count - done);
        ASSERT_LE(at, buffer.data() + buffer.size());
        if (done + madeNow < stretch.count) {
          // Stopping early is right only when less than a line's room is left. Were `at` past the
          // limit, the negative difference would become a huge size_t and fail here too.
          EXPECT_LT(static_cast<std::size_t>(limit - at), room);
        }
        made.append(buffer.data(), at);
        done += madeNow;
      }
      EXPECT_EQ(made, expected);
    }
  }
}

TEST(TextMeshLines, BandStretchesAreTheLinesMadeAlone) {
  for (const bool normals : {false, true}) {
    WriterOptions options;
    options.normals = normals;
    expectBandLinesAsMadeAlone<ObjLines>(options, 2 + 4 * ObjLines::cornerRoom);
  }
  // A PLY face line begins with its corner count, so four corners need the room of five numbers.
  expectBandLinesAsMadeAlone<PlyLines>(WriterOptions{}, 5 * PlyLines::cornerRoom + 1);
}

// A writer given a band's stretch at once writes what it writes for each polygon in turn,
// across its buffer's edges; binary PLY too.
TEST(TextMeshLines, WritersTakeBandStretchesAsPolygons) {
  const Stretch longStretch = {"a long stretch", {95'000, 95'001, 105'001, 105'000}, 40'000};
  const struct {
    const char* name;
    std::unique_ptr<MeshWriter> (*make)(ByteSink&, const WriterOptions&);
    bool normals;
    bool binary;
  } writers[] = {
      {"OBJ", &makeObjWriter, false, false},
      {"OBJ, normals", &makeObjWriter, true, false},
      {"PLY", &makePlyWriter, false, false},
      {"binary PLY", &makePlyWriter, false, true},
  };
  const NoLookup lookup;
  MeshSummary summary;
  summary.whole = true;
  // Above every corner used: the long stretch ends at 145000.
  summary.vertices = 200'000;
  summary.polygons = 2 * longStretch.count + 2;
  summary.mostCorners = 4;
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    WriterOptions options;
    options.normals = writer.normals;
    options.binary = writer.binary;
    const auto bytesOf = [&](bool atOnce) {
      testing::SinkRecord record;
      testing::RecordingSink sink(record);
      const auto made = writer.make(sink, options);
      made->begin(summary, lookup);
      for (const Stretch& stretch : {stretches[1], longStretch}) {
        // A triangle before each stretch makes its first line follow one with another corner
        // count.
        made->polygon(std::array<std::uint64_t, 3>{0, 1, 2});
        if (atOnce) {
          made->bandPolygons(stretch.first, stretch.count);
          continue;
        }
        std::array<std::uint64_t, 4> corners = stretch.first;
        for (std::uint64_t polygon = 0; polygon < stretch.count; ++polygon) {
          made->polygon(corners);
          for (std::uint64_t& corner : corners) {
            ++corner;
          }
        }
      }
      made->finish(summary);
      return record.bytes;
    };
    const std::string alone = bytesOf(false);
    // Output larger than the buffer proves that its edge was crossed; otherwise equal bytes would
    // say nothing about that.
    EXPECT_GT(alone.size(), OutputBuffer::capacity);
    EXPECT_EQ(bytesOf(true), alone);
  }
}

}  // namespace
}  // namespace orbiform::formats
