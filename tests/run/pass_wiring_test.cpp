/*
 * Runs the vertex and polygon passes through the adapters that join them to a writer, a preview
 * and the front end. Recording doubles at the far end count what gets through, which shows how
 * often the front end gets a turn, how poles are treated and where an interrupt stops a pass.
 */
#include "run/pass_wiring.h"

#include <gtest/gtest.h>

#include <vector>

#include "mesh/polygon_faces.h"
#include "screen/screen.h"
#include "support/recording_mesh.h"
#include "system/interrupts.h"

namespace orbiform {
namespace {

// Counts the turns and remembers the screen passed in the last one; no frame is ever due, so
// nothing asks for drawing through frameDue().
class CountingPresenter final : public Presenter {
 public:
  bool frameDue() override { return false; }
  void present(const Screen&) override {}
  void keepResponsive(const Screen& screen) override {
    ++calls;
    seen = &screen;
  }
  int calls = 0;
  const Screen* seen = nullptr;
};

TEST(PassWiring, PolygonPassGivesTheFrontEndATurnNowAndThen) {
  // 256 x 256 polygons: sixteen times the lines between two turns.
  const SphereSettings settings{127, 256, 256, 1, 128};
  testing::RecordingMeshWriter recorded;
  CountingPresenter presenter;
  const Screen screen;
  const RunFrontEnd frontEnd{.presenter = &presenter};
  FrontEndTurns writer(recorded, frontEnd, screen, settings);
  generatePolygons(settings, writer);
  EXPECT_EQ(recorded.polygons.size(), 65536u);
  // 65536 polygons / 16 turns = one turn every 4096 lines.
  EXPECT_EQ(presenter.calls, 16);
  EXPECT_EQ(presenter.seen, &screen);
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
  // Records the line first and then compares the count, so the line that raises the interrupt is
  // itself kept. The default of 0 never matches, since the count is at least 1 by then.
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
  const Screen screen;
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
    // A fresh handler scope for the second pass: a request still pending from the first would stop
    // it before its seventh polygon.
    const InterruptHandlers handlers;
    InterruptingWriter writer;
    writer.interruptAt = 7;
    const RunFrontEnd frontEnd;
    FrontEndTurns lines(writer, frontEnd, screen, settings);
    EXPECT_THROW(generatePolygons(settings, lines), Interrupted);
    EXPECT_EQ(writer.polygons.size(), 7u);
  }
}

}  // namespace
}  // namespace orbiform
