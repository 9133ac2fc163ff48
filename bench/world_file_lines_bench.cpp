// One world file line at a time through the writer, into a sink that drops the bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "mesh/polygon_kind.h"
#include "mesh/vertex.h"
#include "system/byte_sink.h"
#include "worldfile/world_file_lines.h"
#include "worldfile/world_file_writer.h"

namespace {

using orbiform::Index;
using orbiform::Vertex;

class DroppingSink final : public orbiform::ByteSink {
 public:
  void write(std::span<const char> bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  void commit() override {}
};

orbiform::WorldFileWriter makeWriter() {
  return orbiform::WorldFileWriter(std::make_unique<DroppingSink>());
}

// A ring of output type 1 (whole) or type 2 (fractions) vertices of radius 127.
std::array<Vertex, 64> ringOf(bool whole) {
  std::array<Vertex, 64> ring{};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const double angle = static_cast<double>(i) * 0.0981747704;
    ring[i] = {127.0 * __builtin_sin(angle) * 0.93, 127.0 * __builtin_cos(angle) * 0.93, -46.54321};
    if (whole) {
      ring[i] = {__builtin_floor(ring[i].x), __builtin_floor(ring[i].y),
                 __builtin_floor(ring[i].z)};
    }
  }
  return ring;
}

void vertexLine(benchmark::State& state) {
  const std::array<Vertex, 64> ring = ringOf(state.range(0) == 1);
  auto writer = makeWriter();
  std::size_t at = 0;
  for (auto _ : state) {
    writer.writeVertexLine(ring[at++ & 63]);
  }
}
BENCHMARK(vertexLine)->Arg(1)->Arg(2);

// The same type 2 ring north of the equator, its x and y texts taken from its mirror's lines
// as they are read back: against vertexLine/2, what a mirrored line saves.
void mirroredVertexLine(benchmark::State& state) {
  const std::array<Vertex, 64> ring = ringOf(false);
  orbiform::WorldFileLines lines;
  std::array<std::array<char, orbiform::WorldFileLines::maxVertexLineLength>, 64> mirrors{};
  std::array<std::size_t, 64> lengths{};
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vertex mirror{ring[i].x, ring[i].y, -ring[i].z};
    lengths[i] =
        static_cast<std::size_t>(lines.vertexLine(mirrors[i].data(), mirror) - mirrors[i].data());
  }
  std::array<char, orbiform::WorldFileLines::maxVertexLineLength> out{};
  if (lines.mirroredVertexLine(out.data(), ring[0], {mirrors[0].data(), lengths[0]}, -ring[0].z) ==
      nullptr) {
    state.SkipWithError("the mirror's line was not taken");
    return;
  }
  std::size_t at = 0;
  for (auto _ : state) {
    const std::size_t i = at++ & 63;
    char* const end =
        lines.mirroredVertexLine(out.data(), ring[i], {mirrors[i].data(), lengths[i]}, -ring[i].z);
    benchmark::DoNotOptimize(end);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(mirroredVertexLine);

// A band polygon of a mesh with millions of vertices.
void polygonLine(benchmark::State& state) {
  auto writer = makeWriter();
  Index lower = 8'000'001;
  const Index n = 4000;
  for (auto _ : state) {
    const std::array<Index, 4> corners{lower, lower + 1, lower + n + 1, lower + n};
    writer.writePolygonLine(orbiform::PolygonKind::band, corners);
    ++lower;
  }
}
BENCHMARK(polygonLine);

// A band's stretch of polygons between its first and its last, as the pass hands it over: a
// ring of 4000 meridians of a mesh with millions of vertices, 3998 lines an iteration.
void bandPolygonLines(benchmark::State& state) {
  auto writer = makeWriter();
  Index lower = 8'000'001;
  const Index n = 4000;
  for (auto _ : state) {
    const std::array<Index, 4> first{lower + 1, lower + 2, lower + n + 2, lower + n + 1};
    writer.writeBandPolygonLines(first, n - 2);
    lower += n;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n - 2));
}
BENCHMARK(bandPolygonLines);

}  // namespace

BENCHMARK_MAIN();
