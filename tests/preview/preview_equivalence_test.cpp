// The preview draws its two lines only when someone can see them; these tests hold it to the
// screen that drawing them at every point leaves, frame by frame and at the end of the pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mesh/counts.h"
#include "mesh/vertex_rings.h"
#include "preview/preview_fakes.h"
#include "preview/preview_screen.h"
#include "preview/reference_preview.h"
#include "screen/canvas.h"
#include "screen/presenter.h"
#include "screen/screen.h"
#include "support/canvas_assertions.h"
#include "support/recording_mesh.h"

namespace orbiform {
namespace {

using testing::ChosenFrames;
using testing::FixedRandom;
using testing::Snapshot;
using testing::snapshotOf;

// Both screens start alike: the text colour of the entry and some older ink on the text
// rows, which the lines must overwrite the same way.
void prepare(Screen& screen) {
  screen.setTextColour(11);
  screen.placeCursor(49, 1);
  screen.write(std::string(80, '#'));
  screen.placeCursor(51, 1);
  screen.write(std::string(120, '%'));
  screen.drawRectangle(0, 380, 639, 420, 5);
}

void expectSameSnapshot(const Snapshot& lazy, const Snapshot& reference) {
  EXPECT_TRUE(canvasesMatch(lazy.canvas, reference.canvas));
  EXPECT_EQ(lazy.statusRow, reference.statusRow);
  EXPECT_EQ(lazy.totalsRow, reference.totalsRow);
  EXPECT_EQ(lazy.rowAfterTotals, reference.rowAfterTotals);
}

void expectSameFrames(const ChosenFrames& lazy, const ChosenFrames& reference) {
  ASSERT_EQ(lazy.shown.size(), reference.shown.size());
  for (std::size_t frame = 0; frame < lazy.shown.size(); ++frame) {
    SCOPED_TRACE(::testing::Message() << "frame " << frame);
    expectSameSnapshot(lazy.shown[frame], reference.shown[frame]);
  }
}

// Due at every point: compares the preview's screen, just after its point, with the plain
// preview's screen after the same point.
class LockstepCheck final : public Presenter {
 public:
  explicit LockstepCheck(const Screen& reference) : m_reference(reference) {}
  bool frameDue() override {
    ++m_point;
    return true;
  }
  void present(const Screen& screen) override {
    const bool same = screen.canvas() == m_reference.canvas() &&
                      screen.rowText(49) == m_reference.rowText(49) &&
                      screen.rowText(51) == m_reference.rowText(51) &&
                      screen.rowText(52) == m_reference.rowText(52);
    if (!same && firstDifferentPoint == 0) {
      firstDifferentPoint = m_point;
    }
  }

  int firstDifferentPoint = 0;

 private:
  const Screen& m_reference;
  int m_point = 0;
};

// Hands every call to the plain preview first, then to the one under test.
template <typename Lazy>
struct Tee {
  testing::ReferencePreview& reference;
  Lazy& lazy;

  void showVertexStatus(const Vertex& vertex) {
    reference.showVertexStatus(vertex);
    lazy.showVertexStatus(vertex);
  }
  void showTotals(SignedIndex count, const WholeCount& total) {
    reference.showTotals(count, total);
    lazy.showTotals(count, total);
  }
  void plotVertex(const Vertex& vertex) {
    reference.plotVertex(vertex);
    lazy.plotVertex(vertex);
  }
  void showPoint(const Vertex& vertex, SignedIndex count) {
    reference.showPoint(vertex, count);
    lazy.showPoint(vertex, count);
  }
};

// Drives the preview under test and the plain one alike: once with frames at the chosen
// points, compared frame by frame and at the end; once with a frame after every point,
// compared in lockstep.
template <typename Drive>
void expectEquivalent(const SphereSettings& settings, double random, const std::set<int>& due,
                      Drive drive) {
  FixedRandom source{random};
  {
    Screen lazyScreen;
    prepare(lazyScreen);
    ChosenFrames lazyFrames(due);
    PreviewScreen lazy(lazyScreen, settings, &lazyFrames);
    lazy.drawViewFrames();
    lazy.choosePreviewColour(source);
    drive(lazy);
    lazy.finishPass();

    Screen referenceScreen;
    prepare(referenceScreen);
    ChosenFrames referenceFrames(due);
    testing::ReferencePreview reference(referenceScreen, settings, lazy.previewColour(),
                                        &referenceFrames);
    reference.drawViewFrames();
    drive(reference);

    expectSameFrames(lazyFrames, referenceFrames);
    expectSameSnapshot(snapshotOf(lazyScreen), snapshotOf(referenceScreen));
    EXPECT_EQ(lazyScreen.cursor(), referenceScreen.cursor());
  }
  {
    SCOPED_TRACE("a frame after every point");
    Screen lazyScreen;
    Screen referenceScreen;
    prepare(lazyScreen);
    prepare(referenceScreen);
    LockstepCheck check(referenceScreen);
    PreviewScreen lazy(lazyScreen, settings, &check);
    lazy.drawViewFrames();
    lazy.choosePreviewColour(source);
    testing::ReferencePreview reference(referenceScreen, settings, lazy.previewColour());
    reference.drawViewFrames();
    Tee<PreviewScreen> both{reference, lazy};
    drive(both);
    EXPECT_EQ(check.firstDifferentPoint, 0);
  }
}

struct PassCase {
  const char* name;
  SphereSettings settings;
  double random;  // picks the colour
};

TEST(PreviewEquivalence, VertexPassLeavesTheScreenOfThePlainPreview) {
  const PassCase cases[] = {
      {"defaults", {127.0f, 30.0f, 15.0f, 1.0f}, 0.85},
      // Status texts past 79 characters, then the short ones of the north pole.
      {"float coordinates", {127.0f, 30.0f, 15.0f, 2.0f}, 0.6},
      {"huge precision, long numbers", {3.0e30f, 12.0f, 7.0f, 2.0f}, 0.3},
      {"precision below 1, outside the frames", {0.7f, 24.0f, 10.0f, 1.0f}, 0.85},
      {"tiny precision, outside the canvas", {0.05f, 9.0f, 4.0f, 1.0f}, 0.2},
      {"tiny precision, float coordinates", {0.3f, 17.0f, 6.0f, 2.0f}, 0.99},
      {"one line of latitude", {1.5f, 5.0f, 1.0f, 1.0f}, 0.5},
      {"odd precision", {127.5f, 3.0f, 3.0f, 1.0f}, 0.0},
      // Whole coordinates on both sides of the preview's table of worked-out pixels.
      {"whole coordinates past 1024", {3000.0f, 40.0f, 12.0f, 1.0f}, 0.7},
  };
  const std::set<int> due{1, 2, 27, 28, 29, 30, 31, 58, 59, 100, 101, 239, 479, 480};
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    expectEquivalent(c.settings, c.random, due, [&c](auto& preview) {
      testing::RecordingMeshWriter writer;
      testing::runVertexPass(c.settings, writer, preview);
    });
  }
}

// The vertex pass puts no point more than 100 pixels below its view's centre, so it never
// reaches the text rows. These calls do: they scatter points over the whole canvas and past
// it, on the status row, the totals row and the row that a totals line with wide fields runs
// on to, with status texts of every length.
struct Call {
  Vertex vertex;
  SignedIndex runningVertexCount;
};

std::vector<Call> scatteredCalls(SignedIndex firstCount) {
  std::mt19937 engine(7);
  std::uniform_real_distribution<double> spread(-2.6, 2.6);
  std::uniform_int_distribution<int> shape(0, 3);
  std::vector<Call> calls;
  SignedIndex count = firstCount;
  for (int point = 0; point < 3000; ++point) {
    Vertex vertex{spread(engine), spread(engine), spread(engine)};
    switch (shape(engine)) {
      case 0:  // whole numbers: a short status text
        vertex = {wholePart(vertex.x), wholePart(vertex.y), wholePart(vertex.z)};
        break;
      case 1:  // a tiny number in exponent form
        vertex.x *= 1e-300;
        break;
      default:  // full-length decimals: a status text past 79 characters
        break;
    }
    calls.push_back({vertex, count++});
  }
  return calls;
}

struct ScatterCase {
  const char* name;
  SignedIndex firstCount;
  WholeCount polygonTotal;
};

TEST(PreviewEquivalence, PointsOnTheTextRowsAreOverwrittenAsByThePlainPreview) {
  const ScatterCase cases[] = {
      {"count turns from negative to positive", -1200, WholeCount(450)},
      // Wider fields run the totals line past column 80, on to row 52.
      {"totals line past column 80", SignedIndex{99'999'999'999'000},
       WholeCount(Index{123'456'789'012'345'678}) * WholeCount(1000)},
  };
  const SphereSettings settings{1.0f, 30.0f, 15.0f, 2.0f};
  std::set<int> due;
  for (int point = 1; point <= 3000; point += 37) {
    due.insert(point);
  }
  for (const ScatterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Call> calls = scatteredCalls(c.firstCount);
    // colour 4, unlike the text's 11
    expectEquivalent(settings, 0.3, due, [&](auto& preview) {
      for (const Call& call : calls) {
        preview.showVertexStatus(call.vertex);
        if (call.runningVertexCount >= 0) {
          preview.showTotals(call.runningVertexCount, c.polygonTotal);
        }
        preview.plotVertex(call.vertex);
      }
    });
  }
}

}  // namespace
}  // namespace orbiform
