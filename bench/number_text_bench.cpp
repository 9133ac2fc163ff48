// The number text forms of the world file, one value at a time.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "worldfile/number_text.h"

namespace {

using orbiform::Index;

// Coordinates as output type 1 gives them: small whole values of either sign.
void wholeCoordinates(benchmark::State& state) {
  const double radius = static_cast<double>(state.range(0));
  std::array<double, 256> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<double>(static_cast<long>(i * 7919 % 512) - 256) * radius / 256.0;
    values[i] = static_cast<double>(static_cast<long>(values[i]));
  }
  char text[orbiform::maxListNumberLength];
  std::size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orbiform::appendListNumber(text, values[at++ & 255]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(wholeCoordinates)->Arg(127)->Arg(100000);

// Coordinates as output types 2 to 4 give them: shortest round-trip text.
void fractionCoordinates(benchmark::State& state) {
  std::array<double, 256> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = 127.0 * static_cast<double>(static_cast<long>(i * 7919 % 512) - 256) / 257.3;
  }
  char text[orbiform::maxListNumberLength];
  std::size_t at = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orbiform::appendListNumber(text, values[at++ & 255]));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(fractionCoordinates);

// Vertex indices, as the polygon lines write them.
void indices(benchmark::State& state) {
  const auto first = static_cast<Index>(state.range(0));
  char text[orbiform::maxListNumberLength];
  Index value = first;
  for (auto _ : state) {
    benchmark::DoNotOptimize(orbiform::appendListNumber(text, value));
    benchmark::ClobberMemory();
    ++value;
  }
}
BENCHMARK(indices)->Arg(1000)->Arg(10'000'000);

}  // namespace

BENCHMARK_MAIN();
