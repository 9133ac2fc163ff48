#include "run/mesh_chunks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/format_table.h"
#include "formats/texture_image.h"
#include "run/run_program.h"
#include "run/sphere_mesh.h"
#include "screen/screen.h"
#include "support/recording_sinks.h"
#include "support/same_bytes.h"
#include "support/scripted_console.h"
#include "support/shape_fixtures.h"

namespace orbiform {
namespace {

struct Run {
  RunOutcome outcome;
  testing::SinkRecord file;
  std::string transcript;
};

struct Options {
  std::string what;
  formats::WriterOptions writer;
  bool triangles = false;
  ShapeSettings shape{};
};

std::unique_ptr<Run> run(const std::vector<std::string>& answers, formats::Format format,
                         const Options& options, unsigned workers, LineChunkShape shape,
                         bool inPlace = false) {
  auto result = std::make_unique<Run>();
  result->file.inPlace = inPlace;
  testing::Transcript transcript;
  Screen screen;
  screen.setObserver(&transcript);
  testing::ScriptedKeyboard keyboard(answers);
  RunRequest request;
  request.lineWorkers = workers;
  request.chunkShape = shape;
  request.meshFormat = format;
  request.meshOptions = options.writer;
  request.triangles = options.triangles;
  request.shape = options.shape;
  request.fileName = "ball";
  result->outcome = runProgram(
      screen, keyboard,
      [&file = result->file] { return std::make_unique<testing::RecordingSink>(file); }, {},
      request);
  screen.setObserver(nullptr);
  result->transcript = transcript.text();
  return result;
}

// Whether the format takes the options: STL takes neither normals nor texture points.
bool takes(formats::Format format, const formats::WriterOptions& options) {
  const formats::FormatRow& row = formats::rowOf(format);
  return formats::linesMadeAhead(row, options) &&
         (!options.normals || row.normals.takes != formats::Takes::no) &&
         (!options.uv || row.uv.takes != formats::Takes::no);
}

formats::WriterOptions writerOptions(bool normals, bool uv, formats::UpAxis up) {
  formats::WriterOptions options;
  options.normals = normals;
  options.uv = uv;
  options.up = up;
  return options;
}

// With an image, OBJ names its material first and PLY its texture file in the header.
formats::WriterOptions withImage(formats::WriterOptions options) {
  options.image = std::make_shared<formats::TextureImage>(
      formats::TextureImage{"map.png", "image/png", "\x89PNG"});
  options.materialLibrary = "ball.mtl";
  return options;
}

// Texture points with an image of `bytes` bytes: in a glb padded to four, in a .gltf the data's
// last base64 group, whose bytes a chunk's edge may split from the indices'.
formats::WriterOptions imageOptions(std::size_t bytes, bool normals) {
  formats::WriterOptions options = writerOptions(normals, true, formats::UpAxis::z);
  auto image = std::make_shared<formats::TextureImage>();
  image->name = "map.png";
  image->mimeType = "image/png";
  for (std::size_t i = 0; i < bytes; ++i) {
    image->bytes.push_back(static_cast<char>(0x89 + 7 * i));
  }
  options.image = image;
  return options;
}

constexpr formats::Format everyFormat[] = {formats::Format::obj, formats::Format::ply,
                                           formats::Format::stl, formats::Format::glb,
                                           formats::Format::gltf};

// OBJ, ASCII PLY, STL, glb and .gltf made ahead on worker threads are the file the writer makes
// on the run's thread alone, for every option set and every setting that moves where a chunk
// ends: inside a ring, at a pass's end, on a corner's text growing from 999 to 1000 (chunks of
// one line put every line at a chunk's edge, and a .gltf's base64 groups across it), with
// chunks longer than their buffers; the vertex counts give each remainder of three, so that
// the texture points and the indices start at every place in a group. PLY's texture points
// are its vertices, each pole once a cell: a pole of 700 cells spans many chunks, and chunks
// of one line end inside a pole and between a ring's last meridian and its repeat.
TEST(MeshChunks, TextFormatsMadeAheadAreTheSingleThreadOnes) {
  using formats::UpAxis;
  const std::vector<Options> optionSets = {
      {"plain", writerOptions(false, false, UpAxis::z)},
      {"normals", writerOptions(true, false, UpAxis::z)},
      {"uv", writerOptions(false, true, UpAxis::z)},
      {"triangles, Y up", writerOptions(false, false, UpAxis::y), true},
      {"uv, normals, triangles", writerOptions(true, true, UpAxis::z), true},
      {"uv with an image, Y up", withImage(writerOptions(false, true, UpAxis::y))},
      {"normals, Y up, triangles", writerOptions(true, false, UpAxis::y), true},
  };
  struct Sphere {
    std::string what;
    std::vector<std::string> answers;
    LineChunkShape shape;
  };
  const std::vector<Sphere> spheres = {
      {"defaults, one chunk", {"", "", "", ""}, {}},
      {"odd latitude, chunks of a few lines", {"", "40", "7", "1"}, {4096, 0}},
      {"even latitude, double", {"", "40", "8", "3"}, {4096, 0}},
      {"a ring much larger than a chunk", {"", "700", "3", "2"}, {4096, 0}},
      {"1162 vertices, chunks of one line", {"", "40", "30", "2"}, {4096, 1}},
      {"1162 vertices, chunks of seven lines", {"", "40", "30", "4"}, {4096, 7}},
      {"chunks longer than their buffers", {"", "61", "5", "2"}, {2048, 100}},
      {"one line of latitude: no polygons", {"", "50", "1", "2"}, {4096, 0}},
      {"radius near the float limit", {"3.4e38", "45", "6", "1"}, {4096, 0}},
      {"41 x 6, chunks of two lines", {"", "41", "6", "2"}, {4096, 2}},
      {"43 x 5, chunks of five lines", {"", "43", "5", "3"}, {4096, 5}},
  };
  for (const formats::Format format : everyFormat) {
    for (const Options& options : optionSets) {
      if (!takes(format, options.writer)) {
        continue;
      }
      for (const Sphere& sphere : spheres) {
        SCOPED_TRACE(std::string(formats::rowOf(format).shown) + ", " + options.what + ", " +
                     sphere.what);
        const auto alone = run(sphere.answers, format, options, 0, sphere.shape);
        ASSERT_EQ(alone->outcome, RunOutcome::saved);
        for (const auto& [workers, inPlace] : {std::pair{2u, false}, std::pair{3u, true}}) {
          SCOPED_TRACE(::testing::Message() << workers << " workers, in place " << inPlace);
          const auto ahead = run(sphere.answers, format, options, workers, sphere.shape, inPlace);
          EXPECT_EQ(ahead->outcome, RunOutcome::saved);
          EXPECT_TRUE(ahead->file.committed);
          EXPECT_TRUE(testing::sameBytes(ahead->file.bytes, alone->file.bytes));
          EXPECT_EQ(ahead->transcript, alone->transcript);
        }
      }
    }
  }
}

// A glTF's image follows the data made ahead as the writer puts it there: in a glb padded to
// four bytes, in a .gltf the digits of the group the indices' last bytes begin, then its own.
TEST(MeshChunks, GltfImageFollowsTheDataMadeAhead) {
  struct Sphere {
    std::vector<std::string> answers;
    LineChunkShape shape;
  };
  const std::vector<Sphere> spheres = {{{"", "41", "6", "2"}, {4096, 2}},
                                       {{"", "43", "5", "3"}, {4096, 5}},
                                       {{"", "40", "30", "4"}, {4096, 3}}};
  for (const formats::Format format : {formats::Format::glb, formats::Format::gltf}) {
    for (const std::size_t imageBytes : {1u, 2u, 3u, 7u}) {
      for (const bool normals : {false, true}) {
        for (const Sphere& sphere : spheres) {
          SCOPED_TRACE(::testing::Message() << formats::rowOf(format).name << ", image of "
                                            << imageBytes << " bytes, normals " << normals << ", "
                                            << sphere.answers[1] << " x " << sphere.answers[2]);
          const Options options{"", imageOptions(imageBytes, normals)};
          const auto alone = run(sphere.answers, format, options, 0, sphere.shape);
          ASSERT_EQ(alone->outcome, RunOutcome::saved);
          const auto ahead = run(sphere.answers, format, options, 2, sphere.shape);
          EXPECT_EQ(ahead->outcome, RunOutcome::saved);
          EXPECT_TRUE(testing::sameBytes(ahead->file.bytes, alone->file.bytes));
        }
      }
    }
  }
}

// Every shape, made ahead, is the file of the run's thread alone: sectors and zones with and
// without poles, their texture grids, placed, closed.
TEST(MeshChunks, EveryShapeMadeAheadIsTheSingleThreadOne) {
  using formats::UpAxis;
  using testing::shapeOf;
  ShapeSettings ellipsoid = shapeOf(-90, 90, -180, 180, false);
  ellipsoid.scale = {2, 0.5, 3};
  ellipsoid.centre = {-12.5, 40, 1e6};
  const std::vector<Options> optionSets = {
      {"closed dome", writerOptions(false, false, UpAxis::z), false,
       shapeOf(0, 90, -180, 180, true)},
      {"closed sector across 180, Y up, triangles", writerOptions(false, false, UpAxis::y), true,
       shapeOf(-40, 60, 120, -160, true)},
      {"sector, uv, normals", writerOptions(true, true, UpAxis::z), false,
       shapeOf(-90, 20, -60, 80, false)},
      {"bowl, uv, triangles", writerOptions(false, true, UpAxis::z), true,
       shapeOf(-90, -30, -180, 180, false)},
      {"ellipsoid, normals", writerOptions(true, false, UpAxis::z), false, ellipsoid},
  };
  for (const formats::Format format : everyFormat) {
    for (const Options& options : optionSets) {
      if (!takes(format, options.writer)) {
        continue;
      }
      for (const auto& answers : {std::vector<std::string>{"", "40", "7", "1"},
                                  std::vector<std::string>{"", "33", "1", "2"}}) {
        SCOPED_TRACE(std::string(formats::rowOf(format).shown) + ", " + options.what + ", " +
                     answers[2] + " lines of latitude");
        const auto alone = run(answers, format, options, 0, {4096, 3});
        ASSERT_EQ(alone->outcome, RunOutcome::saved);
        const auto ahead = run(answers, format, options, 2, {4096, 3});
        EXPECT_EQ(ahead->outcome, RunOutcome::saved);
        EXPECT_TRUE(testing::sameBytes(ahead->file.bytes, alone->file.bytes));
        EXPECT_EQ(ahead->transcript, alone->transcript);
      }
    }
  }
}

// Where a point is written once for each texture point it carries, a chunk shows the point
// only once its last copy is made: a stretch of the file's first lines ends exactly the
// points whose copies the writer's own numbering puts within it, for every stretch.
TEST(MeshChunks, ATexturedPointIsShownWithItsLastCopy) {
  using testing::shapeOf;
  const struct {
    std::string what;
    ShapeSettings shape;
  } shapes[] = {
      {"whole sphere: poles, the seam's repeat", {}},
      {"dome: the north pole alone", shapeOf(0, 90, -180, 180)},
      {"sector of a band: no pole, no repeat", shapeOf(-30, 40, -60, 80)},
  };
  const formats::FormatRow& ply = formats::rowOf(formats::Format::ply);
  const formats::WriterOptions options = writerOptions(false, true, formats::UpAxis::z);
  for (const auto& [what, shape] : shapes) {
    SCOPED_TRACE(what);
    SphereSettings settings = sphereSettings(2.0f, 5.0f, 4.0f, 2.0f);
    settings.shape = shape;
    const formats::MeshSummary summary = sphereSummary(settings, false, Texturing::asVertices);
    testing::SinkRecord record;
    testing::RecordingSink sink(record);
    const MeshFileChunks file(settings, ply, options, summary, sink);
    const auto writer = ply.makeWriter(sink, options);
    const MeshWriterLines lines(*writer, settings, Texturing::asVertices);
    const std::uint64_t points = vertexLineCount(settings);
    ASSERT_EQ(file.vertexLines(), summary.vertices);
    for (std::uint64_t within = 0; within <= file.vertexLines(); ++within) {
      std::uint64_t ended = 0;
      while (ended < points && lines.fileVertexOf(ended + 1) <= within) {
        ++ended;
      }
      EXPECT_EQ(file.pointsWithin(within), ended) << within << " lines";
    }
  }
}

// Binary PLY stays with the writer on the run's thread; every text format, STL's triangles and
// glTF's records are made ahead, textured or not.
TEST(MeshChunks, EveryFormatButBinaryPlyIsMadeAhead) {
  formats::WriterOptions binary;
  binary.binary = true;
  EXPECT_TRUE(formats::linesMadeAhead(formats::rowOf(formats::Format::obj),
                                      writerOptions(true, true, formats::UpAxis::y)));
  EXPECT_TRUE(formats::linesMadeAhead(formats::rowOf(formats::Format::obj),
                                      withImage(writerOptions(false, true, formats::UpAxis::z))));
  EXPECT_TRUE(formats::linesMadeAhead(formats::rowOf(formats::Format::ply),
                                      writerOptions(true, false, formats::UpAxis::y)));
  EXPECT_TRUE(formats::linesMadeAhead(formats::rowOf(formats::Format::ply),
                                      writerOptions(false, true, formats::UpAxis::z)));
  EXPECT_FALSE(formats::linesMadeAhead(formats::rowOf(formats::Format::ply), binary));
  EXPECT_TRUE(formats::linesMadeAhead(formats::rowOf(formats::Format::stl), {}));
  EXPECT_TRUE(formats::linesMadeAhead(formats::rowOf(formats::Format::glb),
                                      writerOptions(true, true, formats::UpAxis::z)));
  EXPECT_TRUE(formats::linesMadeAhead(formats::rowOf(formats::Format::gltf), {}));
}

}  // namespace
}  // namespace orbiform
