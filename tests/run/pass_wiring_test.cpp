#include "run/pass_wiring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "mesh/polygon_faces.h"
#include "support/recording_mesh.h"
#include "system/interrupts.h"

namespace orbiform {
namespace {

class CountingObserver final : public PassObserver {
 public:
  void point(const Vertex&, SignedIndex) override {}
  void turn(std::uint64_t vertexLines, std::uint64_t polygonLines) override {
    turns.push_back({vertexLines, polygonLines});
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> turns;
};

TEST(PassWiring, PolygonPassGivesTheObserverATurnNowAndThen) {
  // 256 x 256 polygons: sixteen times the lines between two turns.
  const SphereSettings settings{127, 256, 256, 1};
  testing::RecordingMeshWriter recorded;
  CountingObserver observer;
  LineTurns writer(recorded, &observer);
  generatePolygons(settings, writer);
  EXPECT_EQ(recorded.polygons.size(), 65536u);
  ASSERT_EQ(observer.turns.size(), 16u);
  EXPECT_EQ(observer.turns.front(), std::pair(std::uint64_t{0}, std::uint64_t{4096}));
  EXPECT_EQ(observer.turns.back(), std::pair(std::uint64_t{0}, std::uint64_t{65536}));
}

TEST(PassWiring, VertexPassWritesEachPoleOnceAndShowsEveryPoint) {
  const SphereSettings settings{};
  testing::RecordingMeshWriter writer;
  testing::RecordingPreview preview;
  VertexPassSink sink(writer, preview);
  // The counts fit 30 lines of longitude and 15 of latitude: 14 rings of 30 plus two poles are 422
  // vertices. The preview gets 16 rows of 30, or 480 points, as each pole is shown once per line
  // of longitude.
  EXPECT_EQ(generateVertices(settings, sink), 422);
  EXPECT_EQ(writer.vertices.size(), 422u);
  EXPECT_EQ(preview.points.size(), 480u);
}

// An interrupt ends a pass at the next point or polygon, and the writer sees nothing after it.
TEST(PassWiring, InterruptEndsEitherPassAtTheNextLine) {
  struct InterruptingWriter : testing::RecordingMeshWriter {
    std::size_t interruptAt = 0;
    void writeVertexLine(const Vertex& vertex) {
      RecordingMeshWriter::writeVertexLine(vertex);
      if (vertices.size() == interruptAt) {
        requestInterrupt(SIGINT);
      }
    }
    void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
      RecordingMeshWriter::writePolygonLine(kind, corners);
      if (polygons.size() == interruptAt) {
        requestInterrupt(SIGINT);
      }
    }
  };
  const SphereSettings settings{};
  {
    const InterruptHandlers handlers;
    InterruptingWriter writer;
    writer.interruptAt = 100;
    testing::SilentPreview preview;
    VertexPassSink sink(writer, preview);
    EXPECT_THROW(generateVertices(settings, sink), Interrupted);
    EXPECT_EQ(writer.vertices.size(), 100u);
  }
  {
    const InterruptHandlers handlers;
    InterruptingWriter writer;
    writer.interruptAt = 7;
    LineTurns<InterruptingWriter> lines(writer, nullptr);
    EXPECT_THROW(generatePolygons(settings, lines), Interrupted);
    EXPECT_EQ(writer.polygons.size(), 7u);
  }
}

// A writer that takes a band's stretch of polygons at once (the world file's) gets it in
// pieces that end where a turn comes, so the turns fall at the polygons they fall at one by
// one; an interrupt is seen when the piece it came in is written.
TEST(PassWiring, BandStretchesEndWhereTurnsCome) {
  struct StretchWriter : testing::RecordingMeshWriter {
    std::size_t interruptAt = 0;
    std::vector<Index> pieces;
    void writePolygonLine(PolygonKind kind, std::span<const Index> corners) {
      RecordingMeshWriter::writePolygonLine(kind, corners);
      if (polygons.size() == interruptAt) {
        requestInterrupt(SIGINT);
      }
    }
    void writeBandTriangleLines(std::span<const Index, 4> firstQuad, Index cells) {
      pieces.push_back(2 * cells);
      std::array<Index, 4> quad{firstQuad[0], firstQuad[1], firstQuad[2], firstQuad[3]};
      for (Index cell = 0; cell < cells; ++cell) {
        for (const int half : {0, 1}) {
          writePolygonLine(PolygonKind::northCap, triangleOfBand(quad, half));
        }
        for (Index& corner : quad) {
          ++corner;
        }
      }
    }
    void writeBandPolygonLines(std::span<const Index, 4> first, Index count) {
      pieces.push_back(count);
      std::array<Index, 4> corners{first[0], first[1], first[2], first[3]};
      for (Index line = 0; line < count; ++line) {
        writePolygonLine(PolygonKind::band, corners);
        for (Index& corner : corners) {
          ++corner;
        }
      }
    }
  };
  // 250 meridians: a turn every 4096 polygons falls inside a band's stretch.
  const SphereSettings settings{127, 250, 256, 1};
  testing::RecordingMeshWriter oneByOne;
  CountingObserver oneByOneTurns;
  LineTurns plain(oneByOne, &oneByOneTurns);
  generatePolygons(settings, plain);

  StretchWriter stretches;
  CountingObserver turns;
  LineTurns writer(stretches, &turns);
  generatePolygons(settings, writer);
  EXPECT_EQ(turns.turns, oneByOneTurns.turns);
  ASSERT_EQ(stretches.polygons.size(), oneByOne.polygons.size());
  for (std::size_t p = 0; p < oneByOne.polygons.size(); ++p) {
    ASSERT_EQ(stretches.polygons[p].corners, oneByOne.polygons[p].corners) << "polygon " << p;
  }
  // A band's 248 polygons between its first and last, or as many as are left to the turn.
  EXPECT_EQ(stretches.pieces.front(), 248u);
  EXPECT_LT(*std::min_element(stretches.pieces.begin(), stretches.pieces.end()), 248u);

  // Triangles, two lines a cell: 4096 falls inside a cell of band 7, whose triangles then come
  // one by one around the turn.
  SphereSettings triangles = settings;
  triangles.triangles = true;
  testing::RecordingMeshWriter trianglesOneByOne;
  CountingObserver trianglesOneByOneTurns;
  LineTurns plainTriangles(trianglesOneByOne, &trianglesOneByOneTurns);
  generatePolygons(triangles, plainTriangles);
  StretchWriter triangleStretches;
  CountingObserver triangleTurns;
  LineTurns triangleWriter(triangleStretches, &triangleTurns);
  generatePolygons(triangles, triangleWriter);
  EXPECT_EQ(triangleTurns.turns, trianglesOneByOneTurns.turns);
  ASSERT_EQ(triangleStretches.polygons.size(), trianglesOneByOne.polygons.size());
  for (std::size_t p = 0; p < trianglesOneByOne.polygons.size(); ++p) {
    ASSERT_EQ(triangleStretches.polygons[p].corners, trianglesOneByOne.polygons[p].corners)
        << "polygon " << p;
  }
  EXPECT_EQ(triangleStretches.pieces.front(), 2 * 248u);

  const InterruptHandlers handlers;
  StretchWriter interrupted;
  // Inside the first band's stretch, polygons 251 ... 498 after the south cap and its first.
  interrupted.interruptAt = 300;
  LineTurns<StretchWriter> lines(interrupted, nullptr);
  EXPECT_THROW(generatePolygons(settings, lines), Interrupted);
  EXPECT_EQ(interrupted.polygons.size(), 499u);
}

}  // namespace
}  // namespace orbiform
