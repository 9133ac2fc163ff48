// The run's vertex and polygon passes into a sink that discards the bytes, watched by the
// real preview or by one that does nothing: the gap is what the preview costs the run. The
// preview shown by the terminal front end (80x24, colours, into /dev/null) adds what the
// terminal costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <span>

#include "frontends/terminal/terminal.h"
#include "maths/random_source.h"
#include "mesh/counts.h"
#include "mesh/polygon_faces.h"
#include "mesh/vertex_rings.h"
#include "preview/preview_screen.h"
#include "run/pass_wiring.h"
#include "screen/screen.h"
#include "system/byte_sink.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {
namespace {

// Swallows the bytes, so the timed loop pays for making the lines but for no file work. Passing
// the pointer to DoNotOptimize stops the compiler from treating the output as unused.
class DiscardingSink final : public ByteSink {
 public:
  void write(std::span<const char> bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  void commit() override {}
};

// Has the one member that the passes call on a preview, with an empty body.
struct IdlePreview {
  void showPoint(const Vertex&, SignedIndex) {}
};

// The first benchmark argument serves as both line counts and the second as the output type, so
// Args({2000, 2}) gives {127, 2000, 2000, 2}.
SphereSettings settingsFor(const benchmark::State& state) {
  const auto lines = static_cast<float>(state.range(0));
  return {127.0f, lines, lines, static_cast<float>(state.range(1))};
}

// The calls follow the order of the file: vertex count, vertices, polygons, close. The writer owns
// its sink and is closed at the end, so each run makes a new one.
template <typename Preview>
void runPasses(const SphereSettings& settings, Preview& preview) {
  WorldFileWriter writer(std::make_unique<DiscardingSink>());
  writer.writeCountLine(vertexCount(settings));
  VertexPassSink points(writer, preview);
  benchmark::DoNotOptimize(generateVertices(settings, points));
  // The polygons go straight to the writer, so the preview is fed by the vertex pass alone.
  generatePolygons(settings, writer);
  writer.close();
}

void runWithPreview(benchmark::State& state) {
  const SphereSettings settings = settingsFor(state);
  for (auto _ : state) {
    // Screen and preview are made anew inside the timed loop, so their setup, the frames and
    // finishPass count towards the result too.
    Screen screen;
    PreviewScreen preview(screen, settings);
    preview.drawViewFrames();
    RandomSource random;
    preview.choosePreviewColour(random);
    runPasses(settings, preview);
    preview.finishPass();
    benchmark::DoNotOptimize(screen.canvas().pixels().data());
  }
}

void runWithTerminal(benchmark::State& state) {
  const SphereSettings settings = settingsFor(state);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const TerminalViews views{{PreviewScreen::leftFrame, PreviewScreen::rightFrame},
                            PreviewScreen::statusRow,
                            PreviewScreen::totalsRow + 1};
  for (auto _ : state) {
    Screen screen;
    Terminal terminal(screen, views,
                      {-1, devNull, DotStyle::braille, ColourUse::colours, {80, 24}, nullptr});
    // Set before the frames are drawn, so that the terminal observes them as well as the points.
    screen.setObserver(&terminal);
    PreviewScreen preview(screen, settings, &terminal);
    preview.drawViewFrames();
    RandomSource random;
    preview.choosePreviewColour(random);
    terminal.beginPass(passPointCount(settings));
    runPasses(settings, preview);
    preview.finishPass();
    // The terminal is declared after the screen and so destroyed before it; detaching it here
    // leaves the screen no pointer to a dead observer.
    screen.setObserver(nullptr);
    benchmark::DoNotOptimize(screen.canvas().pixels().data());
  }
  ::close(devNull);
}

// Still makes a Screen and reads its pixels, so that this cost is in both figures and cancels out
// when they are compared.
void runWithIdlePreview(benchmark::State& state) {
  const SphereSettings settings = settingsFor(state);
  for (auto _ : state) {
    Screen screen;
    IdlePreview preview;
    runPasses(settings, preview);
    benchmark::DoNotOptimize(screen.canvas().pixels().data());
  }
}

// n = L = 2000, output types 1 and 2.
BENCHMARK(runWithPreview)->Args({2000, 1})->Args({2000, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(runWithTerminal)->Args({2000, 1})->Args({2000, 2})->Unit(benchmark::kMillisecond);
BENCHMARK(runWithIdlePreview)->Args({2000, 1})->Args({2000, 2})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbiform

BENCHMARK_MAIN();
