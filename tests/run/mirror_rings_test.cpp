// The northern rings' x and y texts read back from their mirrors' lines in the file.
#include "run/mirror_rings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/sphere_file.h"
#include "support/recording_sinks.h"
#include "support/same_bytes.h"

namespace orbiform {
namespace {

// What reaches the file: where readable, the mirror's texts are read back from it.
testing::SinkRecord write(const SphereSettings& settings, unsigned workers, LineChunkShape shape,
                          bool readable,
                          std::function<void(std::string&)> alterReadBack = nullptr) {
  testing::SinkRecord record;
  record.readable = readable;
  record.alterReadBack = std::move(alterReadBack);
  SphereFileRequest request;
  request.lineWorkers = workers;
  request.chunkShape = shape;
  writeSphereFile(settings, request,
                  [&] { return std::make_unique<testing::RecordingSink>(record); });
  EXPECT_TRUE(record.committed);
  return record;
}

SphereSettings settingsOf(float radius, float longitude, float latitude, float type,
                          const ShapeSettings& shape = {}) {
  SphereSettings settings = sphereSettings(radius, longitude, latitude, type);
  settings.shape = shape;
  return settings;
}

ShapeSettings zone(double south, double north, bool closed = false) {
  ShapeSettings shape;
  shape.south = south;
  shape.north = north;
  shape.closed = closed;
  return shape;
}

// How the lines are made: in order on one thread (the writer's buffer read back too, once the
// file holds more than it), or ahead in chunks that end anywhere in a ring, one line long, or
// longer than their buffers (the writing thread finishing them).
struct Making {
  const char* what;
  unsigned workers;
  LineChunkShape shape;
};
constexpr Making makings[] = {
    {"in order", 0, {}},
    {"in small chunks, one worker", 1, {4096, 0}},
    {"in small chunks, three workers", 3, {4096, 0}},
    {"in chunks of one line", 2, {4096, 1}},
    {"in chunks longer than their buffers", 2, {2048, 100}},
};

// Every file is the one whose every number is formed afresh, byte for byte, however the lines
// are made, for every type, odd and even counts, and every shape: those the mirror serves, and
// those whose rings differ from their mirrors'.
TEST(MirrorRings, TheFileIsTheOneFormedAfresh) {
  ShapeSettings centred;
  centred.centre = {0.1, -3e5, 7};
  ShapeSettings scaled;
  scaled.scale = {3, 0.7, 2};
  ShapeSettings sector;
  sector.west = -20;
  sector.east = 70;
  ShapeSettings closedSector = zone(-60, 60, true);
  closedSector.west = 150;
  closedSector.east = -150;
  const struct {
    const char* what;
    SphereSettings settings;
  } cases[] = {
      {"whole numbers", settingsOf(127, 40, 7, 1)},
      {"float, odd latitude", settingsOf(127, 40, 7, 2)},
      {"double, even latitude", settingsOf(127, 33, 8, 3)},
      {"long double", settingsOf(127, 31, 9, 4)},
      {"one line of latitude", settingsOf(127, 50, 1, 2)},
      {"two lines of latitude", settingsOf(127, 50, 2, 2)},
      {"a tiny radius", settingsOf(1e-30f, 45, 6, 3)},
      {"a radius near the float limit", settingsOf(3.4e38f, 45, 6, 2)},
      {"a zone about the equator, no poles", settingsOf(127, 40, 6, 2, zone(-45, 45))},
      {"a closed zone about the equator", settingsOf(127, 40, 7, 3, zone(-45, 45, true))},
      {"a zone off the equator", settingsOf(127, 40, 8, 2, zone(-30, 90))},
      {"a closed dome", settingsOf(127, 40, 7, 2, zone(0, 90, true))},
      {"a sector", settingsOf(127, 40, 6, 2, sector)},
      {"a closed sector of a zone", settingsOf(127, 31, 5, 4, closedSector)},
      {"centred", settingsOf(127, 40, 9, 2, centred)},
      {"scaled", settingsOf(127, 40, 8, 3, scaled)},
      // Longer than the piece a ring is read back in.
      {"rings longer than a read", settingsOf(127, 3000, 4, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::SinkRecord afresh = write(c.settings, 0, {}, false);
    for (const Making& making : makings) {
      SCOPED_TRACE(making.what);
      const testing::SinkRecord mirrored = write(c.settings, making.workers, making.shape, true);
      EXPECT_TRUE(testing::sameBytes(mirrored.bytes, afresh.bytes));
    }
  }
}

// More rings than the places kept: those past them are formed afresh.
TEST(MirrorRings, RingsPastThePlacesKeptAreFormedAfresh) {
  const SphereSettings settings =
      settingsOf(127, 3, static_cast<float>(2 * RingPlaces::maxRings + 5), 2);
  const testing::SinkRecord afresh = write(settings, 0, {}, false);
  for (const Making& making : {makings[0], makings[2]}) {
    SCOPED_TRACE(making.what);
    EXPECT_TRUE(testing::sameBytes(write(settings, making.workers, making.shape, true).bytes,
                                   afresh.bytes));
  }
}

// Each vertex line ("x , y , z ,") of the bytes changed by change(line, second comma).
std::function<void(std::string&)> changingVertexLines(void (*change)(std::string&, std::size_t)) {
  return [change](std::string& bytes) {
    std::string changed;
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = std::min(bytes.find('\n', start), bytes.size() - 1) + 1;
      std::string line = bytes.substr(start, end - start);
      const std::size_t first = line.find(',');
      const std::size_t second = line.find(',', first + 1);
      if (second != std::string::npos && line.find(',', second + 1) + 3 == line.size()) {
        change(line, second);
      }
      changed += line;
      start = end;
    }
    bytes = changed;
  };
}

// Lines of a that differ from b's.
std::vector<std::size_t> linesThatDiffer(const std::string& a, const std::string& b) {
  std::vector<std::size_t> differing;
  std::size_t number = 0;
  for (std::size_t at = 0, other = 0; at < a.size() && other < b.size(); ++number) {
    const std::size_t end = a.find('\n', at);
    const std::size_t otherEnd = b.find('\n', other);
    if (a.compare(at, end - at, b, other, otherEnd - other) != 0) {
      differing.push_back(number);
    }
    at = end + 1;
    other = otherEnd + 1;
  }
  return differing;
}

// The texts are the file's own: what is read back where a mirror line stands is what the
// northern line takes (here each x's sign position turned), and only there. A line read back
// whose z is not its ring's, or bytes that are not there, are no mirror's: formed afresh.
TEST(MirrorRings, TheTextsTakenAreTheFilesOwn) {
  // Rings far longer than the writer's buffer, so that the rings in order are read from the
  // file too, not only from what it still holds.
  const std::uint64_t n = 400;
  const SphereSettings settings = settingsOf(127, static_cast<float>(n), 301, 2);
  const testing::SinkRecord afresh = write(settings, 0, {}, false);
  // Lines of the file from 0, the count line: rings 151 ... 300 are the northern ones with a
  // mirror, ring 301 the pole.
  const std::uint64_t firstNorthernLine = 2 + 150 * n;
  const std::uint64_t lastNorthernLine = 1 + 300 * n;
  // A chunk that starts inside a ring passes over its mirror's lines only where they are no
  // more than its own: chunks longer than a ring find every mirror already in the file.
  for (const Making& making : {makings[0], Making{"in chunks longer than a ring", 3, {65536, 0}}}) {
    SCOPED_TRACE(making.what);
    const testing::SinkRecord signs = write(settings, making.workers, making.shape, true,
                                            changingVertexLines([](std::string& line, std::size_t) {
                                              line[0] = line[0] == '-' ? ' ' : '-';
                                            }));
    const std::vector<std::size_t> differing = linesThatDiffer(signs.bytes, afresh.bytes);
    ASSERT_FALSE(differing.empty());
    EXPECT_GE(differing.front(), firstNorthernLine);
    EXPECT_LE(differing.back(), lastNorthernLine);
    // Near the equator a mirror may be in neither the file nor what is read back.
    EXPECT_GE(differing.size(), 130 * n);

    const auto zs = changingVertexLines([](std::string& line, std::size_t second) {
      line[second + 1] = line[second + 1] == '-' ? ' ' : '-';
    });
    EXPECT_TRUE(testing::sameBytes(write(settings, making.workers, making.shape, true, zs).bytes,
                                   afresh.bytes));
    // Runs of twenty lines read back as one: a line that ends in the ring's z may be longer
    // than any vertex line, and is never taken whole into the room of one (what such bytes
    // hold is not told apart from texts; each vertex still makes one line).
    const auto joined = [](std::string& bytes) {
      std::size_t ends = 0;
      for (char& c : bytes) {
        if (c == '\n' && ++ends % 20 != 0) {
          c = ' ';
        }
      }
    };
    const std::string joinedBytes =
        write(settings, making.workers, making.shape, true, joined).bytes;
    EXPECT_EQ(std::count(joinedBytes.begin(), joinedBytes.end(), '\n'),
              std::count(afresh.bytes.begin(), afresh.bytes.end(), '\n'));
    const auto nothing = [](std::string& bytes) { bytes.clear(); };
    EXPECT_TRUE(testing::sameBytes(
        write(settings, making.workers, making.shape, true, nothing).bytes, afresh.bytes));
  }
}

}  // namespace
}  // namespace orbiform
