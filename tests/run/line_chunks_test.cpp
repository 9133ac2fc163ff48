#include "run/line_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mesh/line_ranges.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "run/run_program.h"
#include "screen/screen.h"
#include "support/files.h"
#include "support/recording_mesh.h"
#include "support/recording_sinks.h"
#include "support/same_bytes.h"
#include "support/scripted_console.h"
#include "support/shape_fixtures.h"
#include "system/interrupts.h"
#include "worldfile/world_file_lines.h"

namespace orbiform {
namespace {

struct Answers {
  std::string precision;
  std::string longitude;
  std::string latitude;
  std::string outputType;
};

struct Run {
  RunOutcome outcome;
  testing::SinkRecord file;
  std::string transcript;
  Screen screen;
};

// Where the file goes: a file that the chunks' own thread writes, or a device or pipe that
// the run's thread writes; or a file, on a screen whose canvas nothing shows.
enum class Output { file, inPlace, canvasUnshown };

std::unique_ptr<Run> run(const Answers& answers, unsigned workers, LineChunkShape shape,
                         Output output = Output::file,
                         std::size_t failAfter = testing::SinkRecord::never,
                         std::size_t interruptAfter = testing::SinkRecord::never,
                         const ShapeSettings& meshShape = {}, bool triangles = false) {
  auto result = std::make_unique<Run>();
  result->file.failAfter = failAfter;
  result->file.interruptAfter = interruptAfter;
  result->file.inPlace = output == Output::inPlace;
  testing::Transcript transcript;
  result->screen.setObserver(&transcript);
  testing::ScriptedKeyboard keyboard(
      {answers.precision, answers.longitude, answers.latitude, answers.outputType});
  RunRequest request;
  request.lineWorkers = workers;
  request.chunkShape = shape;
  request.shape = meshShape;
  request.triangles = triangles;
  RunFrontEnd frontEnd;
  frontEnd.canvasShown = output != Output::canvasUnshown;
  result->outcome = runProgram(
      result->screen, keyboard,
      [&file = result->file] { return std::make_unique<testing::RecordingSink>(file); }, frontEnd,
      request);
  result->screen.setObserver(nullptr);
  result->transcript = transcript.text();
  return result;
}

SphereSettings settingsOf(float longitude, float latitude) {
  return sphereSettings(127.0f, longitude, latitude, 2.0f);
}

// The lines a chunk of `shape` holds in each pass, as the chunks cut them.
std::uint64_t vertexLinesPerChunk(float longitude, float latitude, LineChunkShape shape) {
  return LineChunks::linesPerChunk(settingsOf(longitude, latitude), shape).vertices;
}
std::uint64_t polygonLinesPerChunk(float longitude, float latitude, LineChunkShape shape) {
  return LineChunks::linesPerChunk(settingsOf(longitude, latitude), shape).polygons;
}

// The first settings (by latitude, then longitude) for which the pass's line count leaves
// `remainder` lines in its last chunk (0: the last chunk is full), with more than one chunk.
template <typename LineCount, typename PerChunk>
SphereSettings settingsLeaving(std::uint64_t remainder, LineCount lineCount, PerChunk perChunk) {
  for (float latitude = 2.0f; latitude <= 12.0f; latitude += 1.0f) {
    for (float n = 3.0f; n <= 2000.0f; n += 1.0f) {
      const std::uint64_t lines = lineCount(settingsOf(n, latitude));
      const std::uint64_t per = perChunk(n, latitude);
      if (lines > per && lines % per == remainder) {
        return settingsOf(n, latitude);
      }
    }
  }
  ADD_FAILURE() << "no settings leave " << remainder << " lines in the last chunk";
  return {};
}

std::string text(float value) {
  return std::to_string(static_cast<long long>(value));
}

// A few kilobytes: a chunk of a few dozen lines, so that rings, passes and the file's end
// fall across chunks in every way.
constexpr LineChunkShape small{4096, 0};

// Both passes made ahead on worker threads give the very file, transcript and screen that
// the run's thread gives alone, for every setting that moves where a chunk ends.
TEST(LineChunks, FileTranscriptAndScreenAreTheSingleThreadOnes) {
  const auto vertexLines = [](const SphereSettings& s) { return vertexLineCount(s); };
  const auto polygonLines = [](const SphereSettings& s) { return polygonLineCount(s); };
  const auto vertexPer = [](float n, float l) { return vertexLinesPerChunk(n, l, small); };
  const auto polygonPer = [](float n, float l) { return polygonLinesPerChunk(n, l, small); };
  // Whole numbers take chunks of more lines.
  const auto wholeVertexPer = [](float n, float l) {
    return LineChunks::linesPerChunk(sphereSettings(127.0f, n, l, 1.0f), small).vertices;
  };

  struct Case {
    std::string what;
    Answers answers;
    LineChunkShape shape = small;
  };
  std::vector<Case> cases = {
      {"defaults", {"", "", "", ""}},
      {"defaults, one chunk", {"", "", "", ""}, {}},
      {"three meridians", {"", "3", "4", "2"}},
      {"odd latitude, whole numbers", {"", "40", "7", "1"}},
      {"even latitude, double", {"", "40", "8", "3"}},
      {"long double", {"", "33", "9", "4"}},
      {"one line of latitude: no polygons", {"", "50", "1", "2"}},
      {"two lines of latitude", {"", "50", "2", "1"}},
      {"a ring much larger than a chunk", {"", "700", "3", "2"}},
      {"radius near the float limit, whole numbers", {"3.4e38", "45", "6", "1"}},
      {"radius near the float limit", {"3.4e38", "45", "6", "2"}},
      {"a tiny radius", {"1e-30", "45", "6", "3"}},
      {"chunks of one line", {"", "5", "3", "2"}, {4096, 1}},
      // More lines than a buffer takes: the writing thread finishes each chunk.
      {"chunks longer than their buffers", {"", "61", "5", "2"}, {2048, 100}},
  };
  for (const std::uint64_t remainder : {std::uint64_t{0}, std::uint64_t{1}}) {
    const std::string where = remainder == 0 ? " ends a chunk exactly" : " ends one past a chunk";
    const SphereSettings byVertices = settingsLeaving(remainder, vertexLines, vertexPer);
    cases.push_back({"the vertex pass" + where,
                     {"", text(byVertices.longitudeLines), text(byVertices.latitudeLines), "2"}});
    const SphereSettings byWholeVertices = settingsLeaving(remainder, vertexLines, wholeVertexPer);
    cases.push_back(
        {"the vertex pass of whole numbers" + where,
         {"", text(byWholeVertices.longitudeLines), text(byWholeVertices.latitudeLines), "1"}});
    const SphereSettings byPolygons = settingsLeaving(remainder, polygonLines, polygonPer);
    cases.push_back({"the polygon pass" + where,
                     {"", text(byPolygons.longitudeLines), text(byPolygons.latitudeLines), "1"}});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto alone = run(c.answers, 0, c.shape);
    ASSERT_EQ(alone->outcome, RunOutcome::saved);
    for (const auto& [workers, output] :
         {std::pair{1u, Output::file}, std::pair{2u, Output::file}, std::pair{5u, Output::file},
          std::pair{1u, Output::inPlace}, std::pair{2u, Output::inPlace},
          std::pair{2u, Output::canvasUnshown}}) {
      SCOPED_TRACE(::testing::Message()
                   << workers << " workers, output " << static_cast<int>(output));
      const auto ahead = run(c.answers, workers, c.shape, output);
      EXPECT_EQ(ahead->outcome, RunOutcome::saved);
      EXPECT_TRUE(ahead->file.committed);
      EXPECT_TRUE(testing::sameBytes(ahead->file.bytes, alone->file.bytes));
      EXPECT_EQ(ahead->transcript, alone->transcript);
      for (int row = 1; row <= alone->screen.rows(); ++row) {
        EXPECT_EQ(ahead->screen.rowText(row), alone->screen.rowText(row)) << "row " << row;
      }
      if (output != Output::canvasUnshown) {
        EXPECT_TRUE(ahead->screen.canvas() == alone->screen.canvas());
      }
    }
  }
}

// Every shape made ahead is the single thread's too: its vertices, axis points and closing
// faces fall across chunks in every way; the line bounds follow the shape's largest coordinate.
TEST(LineChunks, EveryShapeIsTheSingleThreadOne) {
  using testing::shapeOf;
  ShapeSettings farAway = shapeOf(-90, 90, -180, 180, false);
  farAway.scale = {1e30, 1, 1};
  farAway.centre = {-3e38, 0, 0};
  ShapeSettings ellipsoid = shapeOf(-30, 90, 100, -100, true);
  ellipsoid.scale = {2, 0.5, 3};
  ellipsoid.centre = {-12.5, 40, 1e6};
  const struct {
    std::string what;
    Answers answers;
    ShapeSettings shape;
    bool triangles = false;
  } cases[] = {
      {"closed dome", {"", "40", "7", "1"}, shapeOf(0, 90, -180, 180, true)},
      {"closed bowl of triangles", {"", "33", "8", "2"}, shapeOf(-90, -10, -180, 180, true), true},
      {"closed band", {"", "25", "9", "3"}, shapeOf(-45, 30, -180, 180, true)},
      {"open sector", {"", "40", "6", "2"}, shapeOf(-90, 90, -20, 70, false)},
      {"closed sector of a zone", {"", "31", "5", "4"}, shapeOf(-60, 75, 150, -150, true), true},
      {"closed sector, one band", {"", "60", "1", "2"}, shapeOf(-60, 75, 0, 90, true)},
      {"placed far away, whole numbers", {"", "20", "6", "1"}, farAway},
      {"placed far away", {"", "20", "6", "2"}, farAway},
      {"closed ellipsoid sector", {"", "45", "6", "2"}, ellipsoid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto alone = run(c.answers, 0, small, Output::file, testing::SinkRecord::never,
                           testing::SinkRecord::never, c.shape, c.triangles);
    ASSERT_EQ(alone->outcome, RunOutcome::saved);
    for (const auto& [workers, output] :
         {std::pair{2u, Output::file}, std::pair{3u, Output::inPlace},
          std::pair{2u, Output::canvasUnshown}}) {
      SCOPED_TRACE(::testing::Message()
                   << workers << " workers, output " << static_cast<int>(output));
      for (const LineChunkShape shape : {small, LineChunkShape{4096, 1}}) {
        const auto ahead = run(c.answers, workers, shape, output, testing::SinkRecord::never,
                               testing::SinkRecord::never, c.shape, c.triangles);
        EXPECT_EQ(ahead->outcome, RunOutcome::saved);
        EXPECT_TRUE(testing::sameBytes(ahead->file.bytes, alone->file.bytes));
        EXPECT_EQ(ahead->transcript, alone->transcript);
        for (int row = 1; row <= alone->screen.rows(); ++row) {
          EXPECT_EQ(ahead->screen.rowText(row), alone->screen.rowText(row)) << "row " << row;
        }
        if (output != Output::canvasUnshown) {
          EXPECT_TRUE(ahead->screen.canvas() == alone->screen.canvas());
        }
      }
    }
  }
}

// The file's failure, met on the writing thread, and an interrupt, noticed on either thread, end
// the run as with one thread: nothing saved, and nothing written after the chunk that met them.
TEST(LineChunks, AFailureOrAnInterruptEndsTheRunAtOnce) {
  const Answers mesh{"", "300", "200", "2"};
  for (const std::size_t at : {std::size_t{1}, std::size_t{100'000}, std::size_t{3'000'000}}) {
    SCOPED_TRACE(::testing::Message() << "after " << at << " bytes");
    for (const Output output : {Output::file, Output::inPlace}) {
      SCOPED_TRACE(output == Output::inPlace ? "in place" : "a file");
      const auto failed = run(mesh, 3, small, output, at);
      EXPECT_EQ(failed->outcome, RunOutcome::fileError);
      EXPECT_FALSE(failed->file.committed);
      EXPECT_EQ(failed->file.bytes.size(), at);
      EXPECT_NE(failed->transcript.find("Cannot write DAZAZOVO.WLD: No space left on device\n"),
                std::string::npos);

      const InterruptHandlers handlers;
      const auto interrupted = run(mesh, 3, small, output, testing::SinkRecord::never, at);
      EXPECT_EQ(interrupted->outcome, RunOutcome::interrupted);
      EXPECT_FALSE(interrupted->file.committed);
      EXPECT_LE(interrupted->file.bytes.size(), at + small.bytes);
      EXPECT_EQ(interrupted->transcript.find("File saved"), std::string::npos);
    }
  }
}

// A device or a pipe is written from the run's thread alone, where an interrupt breaks off a
// write that waits for its reader; a file from the chunks' writing thread, never the run's.
TEST(LineChunks, ADeviceIsWrittenFromTheRunsThreadAFileFromAnother) {
  const Answers mesh{"", "300", "20", "2"};
  const auto device = run(mesh, 2, small, Output::inPlace);
  ASSERT_EQ(device->outcome, RunOutcome::saved);
  EXPECT_EQ(device->file.writingThreads, std::vector{std::this_thread::get_id()});
  const auto file = run(mesh, 2, small, Output::file);
  ASSERT_EQ(file->outcome, RunOutcome::saved);
  ASSERT_EQ(file->file.writingThreads.size(), 1u);
  EXPECT_NE(file->file.writingThreads.front(), std::this_thread::get_id());
}

// The first polygon (by its number in the pass) one of whose corners reads `power` where the
// polygon before it read one less at the same place: the text that a kept line counts up
// carries into a digit more there.
std::uint64_t firstPolygonCarryingTo(const SphereSettings& settings, Index power) {
  testing::RecordingMeshWriter polygons;
  generatePolygons(settings, polygons);
  for (std::size_t p = 1; p < polygons.polygons.size(); ++p) {
    const auto& before = polygons.polygons[p - 1].corners;
    const auto& now = polygons.polygons[p].corners;
    for (std::size_t corner = 0; corner < std::min(before.size(), now.size()); ++corner) {
      if (before[corner] + 1 == power && now[corner] == power) {
        return p;
      }
    }
  }
  ADD_FAILURE() << "no corner carries to " << static_cast<std::uint64_t>(power);
  return 0;
}

// A chunk whose first polygon is the one whose corner carries into a digit more, one whose
// last polygon is, and one with the carry inside it: the file is the single thread's. To
// 1000 in a short line; to 10000, where a band's corners first fill the words they are
// counted up in; to 100000 within them; with odd and even counts of latitude; in triangles,
// whose chunks may end between a cell's two.
TEST(LineChunks, ACornerCarryingToMoreDigitsAtAChunksEdge) {
  const struct {
    float longitude;
    float latitude;
    Index power;
    bool triangles = false;
  } carries[] = {{100, 12, 1000},     {100, 13, 1000},        {300, 40, 10000},
                 {1000, 103, 100000}, {300, 41, 10000, true}, {1000, 102, 100000, true}};
  for (const auto& [longitude, latitude, power, triangles] : carries) {
    SphereSettings settings = sphereSettings(127.0f, longitude, latitude, 1.0f);
    settings.triangles = triangles;
    const std::uint64_t carry = firstPolygonCarryingTo(settings, power);
    const Answers answers{"", text(longitude), text(latitude), "1"};
    const auto alone = run(answers, 0, {}, Output::file, testing::SinkRecord::never,
                           testing::SinkRecord::never, {}, triangles);
    ASSERT_EQ(alone->outcome, RunOutcome::saved);
    for (const std::uint64_t lines : {carry, carry + 1, carry - 1}) {
      SCOPED_TRACE(::testing::Message()
                   << longitude << " x " << latitude << ", chunks of " << lines);
      for (const Output output : {Output::file, Output::inPlace}) {
        const auto ahead =
            run(answers, 2, {LineChunkShape::defaultBytes, lines}, output,
                testing::SinkRecord::never, testing::SinkRecord::never, {}, triangles);
        ASSERT_EQ(ahead->outcome, RunOutcome::saved);
        EXPECT_TRUE(ahead->file.bytes == alone->file.bytes);
      }
    }
  }
}

TEST(LineChunks, DefaultRunWritesTheGoldenFile) {
  for (const LineChunkShape shape : {LineChunkShape{}, small}) {
    const auto result = run({"", "", "", ""}, 3, shape);
    EXPECT_EQ(result->file.bytes, testing::readFile(testing::goldenPath("default.wld")));
  }
}

// Made from their numbers, the lines of any stretch are the passes' own, bit for bit: every
// vertex of the vertex pass that is written, every polygon of the polygon pass.
// A chunk's vertex lines are counted by a bound on their length that follows the digits of
// the shape's largest coordinate: its lines never spill past the buffer, and output type 1's
// whole numbers, which have no fraction to make room for, fill it.
TEST(LineChunks, VertexLinesFillAChunkWithoutSpillingPastIt) {
  struct Lengths {
    WorldFileLines lines;
    std::size_t longest = 0;
    std::uint64_t bytes = 0;
    std::uint64_t count = 0;
    bool takeVertexLine(const Vertex& vertex) {
      std::array<char, WorldFileLines::maxVertexLineLength> text;
      const auto length =
          static_cast<std::size_t>(lines.vertexLine(text.data(), vertex) - text.data());
      longest = std::max(longest, length);
      bytes += length;
      ++count;
      return true;
    }
    bool takePolygonLine(PolygonKind, std::span<const Index>) { return true; }
  };
  const struct {
    float radius;
    float type;
    double leastFill;  // of the buffer, by lines of the mean length
  } cases[] = {
      {127.0f, 1.0f, 0.75},     // the default radius
      {99.5f, 1.0f, 0.75},      // coordinates down to -100, a digit more than the radius
      {999999.5f, 1.0f, 0.75},  // a digit more again
      {3.4e38f, 1.0f, 0.75},    // 39 digits
      {127.0f, 2.0f, 0.0},     {1e-30f, 3.0f, 0.0},
  };
  constexpr LineChunkShape shape{std::size_t{1} << 16, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "radius " << c.radius << ", type " << c.type);
    const SphereSettings settings = sphereSettings(c.radius, 40.0f, 7.0f, c.type);
    Lengths lengths;
    generateVertexLines(settings, MeridianAngles(settings), 0, vertexLineCount(settings), lengths);
    const std::uint64_t perChunk = LineChunks::linesPerChunk(settings, shape).vertices;
    const std::size_t room = shape.bytes - WorldFileLines::maxCountLineLength;
    EXPECT_LE(perChunk * lengths.longest, room);
    const double mean = static_cast<double>(lengths.bytes) / static_cast<double>(lengths.count);
    EXPECT_GE(static_cast<double>(perChunk) * mean, c.leastFill * static_cast<double>(room));
  }
}

TEST(LineChunks, AnyStretchOfLinesIsThePassesOwn) {
  struct Recorder {
    std::vector<Vertex> vertices;
    std::vector<testing::RecordedPolygon> polygons;
    bool takeVertexLine(const Vertex& vertex) {
      vertices.push_back(vertex);
      return true;
    }
    bool takePolygonLine(PolygonKind kind, std::span<const Index> corners) {
      polygons.push_back({kind, {corners.begin(), corners.end()}});
      return true;
    }
  };
  for (const SphereSettings& settings :
       {SphereSettings{}, SphereSettings{0.75f, 7, 1, 3}, SphereSettings{300, 9, 2, 1},
        SphereSettings{3.4e38f, 20001, 3, 2}, SphereSettings{127, 5, 4, 2, true},
        SphereSettings{127, 3, 2, 1, true}, SphereSettings{127, 6, 7, 1, true}}) {
    SCOPED_TRACE(::testing::Message() << settings.longitudeLines << " x " << settings.latitudeLines
                                      << " triangles " << settings.triangles);
    testing::RecordingMeshWriter whole;
    testing::SilentPreview preview;
    testing::runVertexPass(settings, whole, preview);
    generatePolygons(settings, whole);

    const MeridianAngles angles(settings);
    const std::uint64_t vertexLines = vertexLineCount(settings);
    const std::uint64_t polygonLines = polygonLineCount(settings);
    ASSERT_EQ(vertexLines, whole.vertices.size());
    ASSERT_EQ(polygonLines, whole.polygons.size());
    // Stretches of 1, 2 and 7 lines, started at every line for the small meshes.
    for (const std::uint64_t length : {1u, 2u, 7u}) {
      Recorder pieces;
      for (std::uint64_t first = 0; first < vertexLines; first += length) {
        generateVertexLines(settings, angles, first, std::min(first + length, vertexLines), pieces);
      }
      for (std::uint64_t first = 0; first < polygonLines; first += length) {
        generatePolygonLines(settings, first, std::min(first + length, polygonLines), pieces);
      }
      ASSERT_EQ(pieces.vertices.size(), whole.vertices.size());
      for (std::size_t i = 0; i < pieces.vertices.size(); ++i) {
        // Bit for bit: == would take -0 for 0.
        ASSERT_EQ(std::memcmp(&pieces.vertices[i], &whole.vertices[i], sizeof(Vertex)), 0)
            << "vertex line " << i;
      }
      ASSERT_EQ(pieces.polygons.size(), whole.polygons.size());
      for (std::size_t i = 0; i < pieces.polygons.size(); ++i) {
        ASSERT_EQ(pieces.polygons[i].kind, whole.polygons[i].kind) << "polygon " << i;
        ASSERT_TRUE(pieces.polygons[i].corners == whole.polygons[i].corners) << "polygon " << i;
      }
    }
  }
}

}  // namespace
}  // namespace orbiform
