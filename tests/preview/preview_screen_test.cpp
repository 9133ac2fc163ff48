#include "preview/preview_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "maths/random_source.h"
#include "mesh/counts.h"
#include "mesh/vertex_rings.h"
#include "preview/preview_fakes.h"
#include "screen/canvas.h"
#include "screen/screen.h"
#include "support/canvas_assertions.h"
#include "support/recording_mesh.h"
#include "worldfile/number_text.h"
#include "worldfile/totals_line.h"

namespace orbiform {
namespace {

using testing::ChosenFrames;
using testing::FixedRandom;
using Pixel = std::pair<int, int>;

const SphereSettings defaults{};

bool onFrame(int x, int y) {
  const auto outline = [x, y](int left, int right) {
    const bool across = (y == 112 || y == 368) && x >= left && x <= right;
    const bool down = (x == left || x == right) && y >= 112 && y <= 368;
    return across || down;
  };
  return outline(32, 288) || outline(352, 608);
}

bool onTextRows(int y) {
  return y >= 384 && y < 424;
}

// Where the pass's points must land, worked out afresh from the vertices it hands on: every
// position as the preview forms it, to the nearest pixel, dropped when off the canvas.
struct ExpectedPoints {
  std::set<Pixel> pixels;
  int positions = 0;  // two per point
  int offCanvas = 0;
  int outsideFrames = 0;  // on the canvas, but not inside their own view's frame
};

ExpectedPoints expectedPoints(const SphereSettings& settings) {
  testing::RecordingMeshWriter writer;
  testing::RecordingPreview recorder;
  testing::runVertexPass(settings, writer, recorder);
  const double p = static_cast<double>(settings.precision);
  ExpectedPoints expected;
  const auto add = [&](double h, double v, int frameLeft) {
    ++expected.positions;
    const double x = std::floor(static_cast<double>(static_cast<float>(h)) + 0.5);
    const double y = std::floor(static_cast<double>(static_cast<float>(v)) + 0.5);
    if (x < 0 || x > 639 || y < 0 || y > 479) {
      ++expected.offCanvas;
      return;
    }
    if (!(x > frameLeft && x < frameLeft + 256 && y > 112 && y < 368)) {
      ++expected.outsideFrames;
    }
    expected.pixels.insert({static_cast<int>(x), static_cast<int>(y)});
  };
  for (const auto& point : recorder.points) {
    const Vertex& v = point.vertex;
    add(v.x / p * 100 + 160, v.y / p * 100 + 240, 32);
    add(v.y / p * 100 + 480, v.z / p * 100 + 240, 352);
  }
  return expected;
}

// The banner and the prompts of the entry, in colours of their own, end above this row.
constexpr int belowTheEntry = 96;

std::set<Pixel> pixelsIn(const Canvas& canvas, std::uint8_t colour) {
  std::set<Pixel> found;
  for (int y = belowTheEntry; y < Canvas::height; ++y) {
    for (int x = 0; x < Canvas::width; ++x) {
      if (canvas.at(x, y) == colour) {
        found.insert({x, y});
      }
    }
  }
  return found;
}

// A pass on a blank screen, as the run makes it, in the colour that `random` picks.
struct Pass {
  Screen screen;
  std::uint8_t colour = 0;
};

std::unique_ptr<Pass> runPass(const SphereSettings& settings, double random,
                              Presenter* presenter = nullptr, bool canvasShown = true) {
  auto pass = std::make_unique<Pass>();
  pass->screen.setTextColour(11);
  PreviewScreen preview(pass->screen, settings, presenter, canvasShown);
  preview.drawViewFrames();
  FixedRandom source{random};
  preview.choosePreviewColour(source);
  pass->colour = preview.previewColour();
  testing::RecordingMeshWriter writer;
  testing::runVertexPass(settings, writer, preview);
  preview.finishPass();
  return pass;
}

const std::string lastDefaultStatus = "    Vertex:  X -1  Y  0  Z  127" + std::string(48, ' ');
const std::string lastDefaultTotals =
    "    Total vertices saved:        422        Total polygons saved:        450";

// The run's own screen, seen through the window's side: after point 57 the totals line is
// still to come, at 58 it shows 0 vertices, after 480 the pass is over.
class DefaultRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    frames = new ChosenFrames({57, 58, 480});
    const testing::WatchedRun run = testing::runWatched(*frames);
    ASSERT_EQ(run.outcome, RunOutcome::saved);
    ASSERT_EQ(frames->shown.size(), 3u);
  }
  static void TearDownTestSuite() {
    delete frames;
    frames = nullptr;
  }
  static const testing::Snapshot& afterPoint(int point) {
    return frames->shown[point == 57 ? 0 : point == 58 ? 1 : 2];
  }

  static ChosenFrames* frames;
};

ChosenFrames* DefaultRun::frames = nullptr;

TEST_F(DefaultRun, PreviewColourIsTheFirstNumberOfTheUnseededEngine) {
  Screen screen;
  PreviewScreen preview(screen, defaults);
  RandomSource random;
  preview.choosePreviewColour(random);  // 3499211612 / 2^32 x 16 = 13.04
  EXPECT_EQ(preview.previewColour(), 13);
}

TEST_F(DefaultRun, FramesAreTheTwoOutlinesInColourNine) {
  const Canvas& canvas = afterPoint(480).canvas;
  for (int y = belowTheEntry; y < Canvas::height; ++y) {
    for (int x = 0; x < Canvas::width; ++x) {
      if (onFrame(x, y) != (canvas.at(x, y) == 9)) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is colour " << int{canvas.at(x, y)};
        return;
      }
    }
  }
}

TEST_F(DefaultRun, EveryPointLandsInBothViewsInThePreviewColour) {
  const ExpectedPoints expected = expectedPoints(defaults);
  EXPECT_EQ(expected.positions, 960);
  EXPECT_EQ(expected.offCanvas, 0);
  EXPECT_EQ(expected.outsideFrames, 0);
  EXPECT_EQ(pixelsIn(afterPoint(480).canvas, 13), expected.pixels);
}

TEST_F(DefaultRun, LinesShowTheLastPoint) {
  EXPECT_EQ(afterPoint(480).statusRow, lastDefaultStatus);
  EXPECT_EQ(afterPoint(480).totalsRow, lastDefaultTotals);
  EXPECT_EQ(afterPoint(480).rowAfterTotals, "");
}

TEST_F(DefaultRun, TotalsLineFirstShowsAtTheFiftyEighthPoint) {
  EXPECT_EQ(afterPoint(57).totalsRow, "");
  for (int y = 400; y < 408; ++y) {
    for (int x = 0; x < Canvas::width; ++x) {
      ASSERT_EQ(afterPoint(57).canvas.at(x, y), 0) << x << ", " << y;
    }
  }
  EXPECT_EQ(afterPoint(58).totalsRow,
            "    Total vertices saved:          0        Total polygons saved:        450");
  EXPECT_NE(afterPoint(57).statusRow, afterPoint(58).statusRow);
}

// Where nothing shows the canvas, the points are left undrawn and nothing else changes: every
// row's text is the drawn pass's, and the canvas holds the frames and the two lines alone.
TEST(PreviewUnshownCanvas, KeepsEveryTextAndOnlyTheFramesAndLines) {
  const SphereSettings cases[] = {defaults, sphereSettings(2.5f, 7.0f, 4.0f, 2.0f),
                                  sphereSettings(0.5f, 3.0f, 1.0f, 1.0f)};
  for (const SphereSettings& settings : cases) {
    SCOPED_TRACE(settings.precision);
    const auto drawn = runPass(settings, 0.3);
    const auto undrawn = runPass(settings, 0.3, nullptr, false);
    for (int row = 1; row <= drawn->screen.rows(); ++row) {
      EXPECT_EQ(undrawn->screen.rowText(row), drawn->screen.rowText(row)) << "row " << row;
    }
    Screen expected;
    expected.setTextColour(11);
    PreviewScreen(expected, settings).drawViewFrames();
    expected.placeCursor(PreviewScreen::statusRow, 1);
    expected.write(drawn->screen.rowText(PreviewScreen::statusRow), LineEnd::end);
    expected.placeCursor(PreviewScreen::totalsRow, 1);
    expected.write(drawn->screen.rowText(PreviewScreen::totalsRow), LineEnd::end);
    EXPECT_TRUE(canvasesMatch(undrawn->screen.canvas(), expected.canvas()));
    EXPECT_FALSE(canvasesMatch(drawn->screen.canvas(), expected.canvas()));
  }
}

// The text stream prints both lines once, after the pass, however often frames were shown.
TEST(PreviewTextStream, LinesArePrintedOnceAfterThePass) {
  std::set<int> everyPoint;
  for (int point = 1; point <= 480; ++point) {
    everyPoint.insert(point);
  }
  ChosenFrames frames(everyPoint);
  const testing::WatchedRun run = testing::runWatched(frames);
  const std::string end = lastDefaultStatus + "\n" + lastDefaultTotals + "\n" + lastDefaultTotals +
                          "\n\n    File saved as DAZAZOVO.WLD!\n\n\n";
  ASSERT_GE(run.transcript.size(), end.size());
  EXPECT_EQ(run.transcript.substr(run.transcript.size() - end.size()), end);
  EXPECT_EQ(run.transcript.find("Vertex:"), run.transcript.rfind("Vertex:"));
  EXPECT_EQ(frames.shown.size(), 480u);
}

TEST(PreviewColour, IsTheWholePartOfSixteenTimesTheNumber) {
  const std::pair<double, int> cases[] = {{0.0, 0},    {0.0624, 0}, {0.0625, 1},
                                          {0.5624, 8}, {0.5625, 9}, {0.9999999999, 15}};
  for (const auto& [random, colour] : cases) {
    SCOPED_TRACE(random);
    Screen screen;
    PreviewScreen preview(screen, defaults);
    FixedRandom source{random};
    preview.choosePreviewColour(source);
    EXPECT_EQ(preview.previewColour(), colour);
  }
}

// Colour 0 leaves only the frames and the lines; colour 9 adds points that are the frames'
// own colour. Either way the points are where they always are.
TEST(PreviewColour, BlackPointsVanishAndLightBluePointsMatchTheFrames) {
  const auto pass = runPass(defaults, 0.0);
  EXPECT_EQ(pass->colour, 0);
  Screen expected;
  expected.setTextColour(11);
  PreviewScreen(expected, defaults).drawViewFrames();
  expected.placeCursor(49, 1);
  expected.write(lastDefaultStatus, LineEnd::end);
  expected.placeCursor(51, 1);
  expected.write(lastDefaultTotals, LineEnd::end);
  EXPECT_TRUE(canvasesMatch(pass->screen.canvas(), expected.canvas()));

  const auto lightBlue = runPass(defaults, 9.0 / 16.0);
  EXPECT_EQ(lightBlue->colour, 9);
  std::set<Pixel> framesAndPoints = pixelsIn(expected.canvas(), 9);
  const ExpectedPoints points = expectedPoints(defaults);
  framesAndPoints.insert(points.pixels.begin(), points.pixels.end());
  EXPECT_EQ(pixelsIn(lightBlue->screen.canvas(), 9), framesAndPoints);
}

// Points land where their coordinates put them, frames or no frames, and nothing off the
// canvas is drawn. With whole numbers and a precision below 1, one unit is more than 100
// pixels: points leave their frames, and some leave the canvas.
TEST(PreviewPoints, LandWhereTheirCoordinatesPutThem) {
  struct Case {
    const char* name;
    SphereSettings settings;
    bool leavesFrames;
    bool leavesCanvas;
  };
  const Case cases[] = {
      {"float coordinates", {127.0f, 30.0f, 15.0f, 2.0f}, false, false},
      {"precision 0.7, whole numbers", {0.7f, 30.0f, 15.0f, 1.0f}, true, false},
      {"precision 0.4, whole numbers", {0.4f, 12.0f, 6.0f, 1.0f}, true, true},
      // One unit is 2000 pixels: what is not on a centre is off the canvas.
      {"precision 0.05, whole numbers", {0.05f, 12.0f, 6.0f, 1.0f}, false, true},
      {"precision 0.05, long double", {0.05f, 12.0f, 6.0f, 4.0f}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pass = runPass(c.settings, 14.5 / 16.0);
    const ExpectedPoints expected = expectedPoints(c.settings);
    EXPECT_EQ(pixelsIn(pass->screen.canvas(), 14), expected.pixels);
    EXPECT_EQ(expected.outsideFrames > 0, c.leavesFrames);
    EXPECT_EQ(expected.offCanvas > 0, c.leavesCanvas);
  }
}

// A shape's views span its largest extent, so a centred ellipsoid fills them as the sphere
// does; a point outside its view's frame (a whole number past a tiny shape) is not drawn,
// where the whole sphere's is drawn anywhere on the canvas.
TEST(PreviewPoints, AShapeSpansItsLargestExtentWithinTheFrames) {
  SphereSettings placed{127.0f, 30.0f, 15.0f, 2.0f};
  placed.shape.scale = {2.0, 0.5, 1.0};
  placed.shape.centre = {-1000.0, 0.0, 30.0};
  Screen screen;
  PreviewScreen preview(screen, placed);
  FixedRandom source{14.5 / 16.0};
  preview.choosePreviewColour(source);
  // |centre| + factor x radius, on the widest axis: -1000 - 254 is the left view's left end.
  preview.showPoint({-1254.0, 0.0, 0.0}, 0);
  EXPECT_EQ(screen.canvas().at(60, 240), 14);
  preview.showPoint({-1254.0 + 1254.0 * 1.5, 63.5, 157.0}, 0);
  EXPECT_EQ(screen.canvas().at(210, 245), 14);

  for (const bool shaped : {false, true}) {
    SCOPED_TRACE(shaped);
    SphereSettings tiny{0.5f, 12.0f, 6.0f, 1.0f};
    if (shaped) {
      tiny.shape.north = 0.0;
    }
    Screen small;
    PreviewScreen view(small, tiny);
    FixedRandom again{14.5 / 16.0};
    view.choosePreviewColour(again);
    // y = -1 is 200 pixels up from the left view's centre, and left of the right view's.
    view.showPoint({0.0, -1.0, 0.0}, 0);
    EXPECT_EQ(small.canvas().at(160, 40) == 14, !shaped);
    EXPECT_EQ(small.canvas().at(280, 240) == 14, !shaped);
  }
}

// What each point of a pass changed on the canvas, away from the text rows.
class PointChanges final : public Presenter {
 public:
  explicit PointChanges(const Screen& screen) : m_previous(screen.canvas()) {}
  bool frameDue() override { return true; }
  void present(const Screen& screen) override {
    std::set<Pixel> changed;
    for (int y = 0; y < Canvas::height; ++y) {
      for (int x = 0; x < Canvas::width; ++x) {
        if (!onTextRows(y) && screen.canvas().at(x, y) != m_previous.at(x, y)) {
          changed.insert({x, y});
        }
      }
    }
    perPoint.push_back(std::move(changed));
    statusTexts.push_back(screen.rowText(49));
    m_previous = screen.canvas();
  }

  std::vector<std::set<Pixel>> perPoint;
  std::vector<std::string> statusTexts;

 private:
  Canvas m_previous;
};

// Output types 2 to 4 put a pole's every point, repeats included, on the left view's centre
// and on the right view's top (south) or bottom (north); each still has its status line.
TEST(PreviewPoints, PolesLandOnTheViewCentres) {
  for (const float outputType : {2.0f, 3.0f, 4.0f}) {
    SCOPED_TRACE(outputType);
    const SphereSettings settings{127.0f, 30.0f, 15.0f, outputType};
    Screen screen;
    screen.setTextColour(11);
    PreviewScreen preview(screen, settings);
    preview.drawViewFrames();
    PointChanges changes(screen);
    PreviewScreen watched(screen, settings, &changes);
    FixedRandom source{0.3};
    watched.choosePreviewColour(source);
    testing::RecordingMeshWriter writer;
    testing::runVertexPass(settings, writer, watched);
    ASSERT_EQ(changes.perPoint.size(), 480u);

    const std::set<Pixel> south{{160, 240}, {480, 140}};
    // The left view's centre is already lit by the south pole.
    const std::set<Pixel> north{{480, 340}};
    EXPECT_EQ(changes.perPoint[0], south);
    EXPECT_EQ(changes.perPoint[450], north);
    EXPECT_EQ(screen.canvas().at(160, 240), watched.previewColour());
    for (int repeat = 1; repeat < 30; ++repeat) {
      EXPECT_TRUE(changes.perPoint[static_cast<std::size_t>(repeat)].empty()) << repeat;
      EXPECT_TRUE(changes.perPoint[static_cast<std::size_t>(450 + repeat)].empty()) << repeat;
    }
    const std::set<std::string> southTexts(changes.statusTexts.begin(),
                                           changes.statusTexts.begin() + 30);
    const std::set<std::string> northTexts(changes.statusTexts.begin() + 450,
                                           changes.statusTexts.end());
    EXPECT_EQ(southTexts.size(), 30u);
    EXPECT_EQ(northTexts.size(), 30u);
  }
}

// The status line keeps exactly 79 characters: a longer text loses its end, a shorter one is
// filled with blanks that wipe the longer one before it, and column 80 is never written.
TEST(PreviewStatusLine, IsCutOrFilledToSeventyNineCharacters) {
  const Vertex longVertex{-124.22146018339462, 5.4869813170470045, 2.5828460717062283e-299};
  const std::string longText = "    Vertex:  X " + formatPlainNumber(longVertex.x) + "  Y " +
                               formatPlainNumber(longVertex.y) + "  Z " +
                               formatPlainNumber(longVertex.z);
  ASSERT_GT(longText.size(), 79u);
  const Vertex shortVertex{0, 0, 127};
  const std::string shortText = "    Vertex:  X  0  Y  0  Z  127" + std::string(48, ' ');

  Screen screen;
  screen.setTextColour(11);
  screen.placeCursor(49, 1);
  screen.write(std::string(80, '@'));
  PreviewScreen preview(screen, defaults);
  preview.showVertexStatus(longVertex);
  preview.finishPass();
  EXPECT_EQ(screen.rowText(49), longText.substr(0, 79) + "@");

  preview.showVertexStatus(shortVertex);
  preview.finishPass();
  EXPECT_EQ(screen.rowText(49), shortText + "@");
  Screen fresh;
  fresh.setTextColour(11);
  fresh.placeCursor(49, 1);
  fresh.write(std::string(80, '@'));
  fresh.placeCursor(49, 1);
  fresh.write(shortText);
  EXPECT_TRUE(canvasesMatch(screen.canvas(), fresh.canvas()));
}

// While the count is negative the totals row keeps whatever stood there.
TEST(PreviewTotalsLine, RowIsUntouchedWhileTheCountIsNegative) {
  Screen screen;
  screen.setTextColour(11);
  screen.placeCursor(51, 1);
  screen.write(std::string(80, '%'));
  const Canvas before = screen.canvas();
  std::set<int> firstPoints;
  for (int point = 1; point <= 58; ++point) {
    firstPoints.insert(point);
  }
  ChosenFrames frames(firstPoints);
  PreviewScreen preview(screen, defaults, &frames);
  FixedRandom source{0.5};
  preview.choosePreviewColour(source);
  testing::RecordingMeshWriter writer;
  testing::runVertexPass(defaults, writer, preview);
  ASSERT_EQ(frames.shown.size(), 58u);
  for (std::size_t point = 0; point < 57; ++point) {
    SCOPED_TRACE(point + 1);
    EXPECT_EQ(frames.shown[point].totalsRow, std::string(80, '%'));
    for (int y = 400; y < 408; ++y) {
      for (int x = 0; x < Canvas::width; ++x) {
        ASSERT_EQ(frames.shown[point].canvas.at(x, y), before.at(x, y));
      }
    }
  }
  EXPECT_EQ(frames.shown[57].totalsRow,
            formatTotalsLine(WholeCount(0), WholeCount(450)) + std::string(4, '%'));
}

}  // namespace
}  // namespace orbiform
