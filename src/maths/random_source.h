#pragma once

#include <random>

namespace orbiform {

// The run's pseudo-random numbers. The engine is never seeded, so every run draws the same.
class RandomSource {
 public:
  // The next number r of the sequence, 0 <= r < 1: the engine's 32 bits over 2^32, which
  // unlike generate_canonical can never round up to 1.
  double next() { return static_cast<double>(m_engine()) / 4294967296.0; }

 private:
  std::mt19937 m_engine;
};

}  // namespace orbiform
