// liborbiform's fill: the stream's mesh, made on the process's CPUs, in a caller's arrays.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library_settings.h"
#include "orbiform/orbiform.h"

namespace {

struct Recorded final : orbiform::MeshSink {
  std::vector<double> positions, normals, uv;
  std::vector<std::int64_t> triangles, quadrilaterals, others;
  void vertex(const orbiform::StreamVertex& vertex) override {
    positions.insert(positions.end(), vertex.position.begin(), vertex.position.end());
    normals.insert(normals.end(), vertex.normal.begin(), vertex.normal.end());
    uv.insert(uv.end(), vertex.uv.begin(), vertex.uv.end());
  }
  void polygon(std::span<const std::uint64_t> corners) override {
    std::vector<std::int64_t>& apart = corners.size() == 4 ? quadrilaterals : others;
    apart.insert(apart.end(), corners.begin(), corners.end());
    for (std::size_t i = 1; i + 1 < corners.size(); ++i) {
      for (const std::uint64_t corner : {corners[0], corners[i], corners[i + 1]}) {
        triangles.push_back(static_cast<std::int64_t>(corner));
      }
    }
  }
};

struct Filled {
  std::vector<double> positions, normals, uv;
  std::vector<std::int64_t> triangles, quadrilaterals, others;
  orbiform::MeshArrays arrays;

  explicit Filled(const orbiform::Settings& settings) {
    orbiform::Settings asPly = settings;
    asPly.format = orbiform::Format::ply;
    const orbiform::Counts counts = orbiform::counts(asPly);
    const std::uint64_t quads = counts.triangles - counts.polygons;
    positions.resize(3 * counts.vertices);
    normals.resize(settings.normals ? 3 * counts.vertices : 0);
    uv.resize(settings.uv ? 2 * counts.vertices : 0);
    triangles.resize(3 * counts.triangles);
    quadrilaterals.resize(4 * quads);
    others.resize(3 * (counts.polygons - quads));
    arrays.vertices = counts.vertices;
    arrays.positions = positions.data();
    arrays.normals = settings.normals ? normals.data() : nullptr;
    arrays.uv = settings.uv ? uv.data() : nullptr;
    arrays.wideIndices = true;
    arrays.triangles = counts.triangles;
    arrays.triangleCorners = triangles.data();
    arrays.quadrilaterals = quads;
    arrays.quadrilateralCorners = quadrilaterals.data();
    arrays.others = counts.polygons - quads;
    arrays.otherCorners = others.data();
  }
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

using orbiform::testing::settingsOf;

// The meshes large enough to be shared among the threads (where the process has CPUs to
// share) are the stream's, value for value, in the stream's order.
TEST(LibraryFill, TheArraysHoldTheStreamsMesh) {
  std::vector<std::pair<std::string, orbiform::Settings>> cases;
  cases.emplace_back("triangles", settingsOf(600, 400, 3));
  cases.back().second.triangles = true;
  cases.emplace_back("whole numbers, quadrilaterals", settingsOf(500, 300, 1));
  cases.emplace_back("normals and texture points, y up", settingsOf(400, 300, 2));
  cases.back().second.normals = true;
  cases.back().second.uv = true;
  cases.back().second.up = orbiform::Up::y;
  cases.emplace_back("a closed sector with normals", settingsOf(500, 300, 3));
  cases.back().second.sector = std::array{150.0, -150.0};
  cases.back().second.zone = std::array{-60.0, 90.0};
  cases.back().second.closed = true;
  cases.back().second.normals = true;
  for (const auto& [what, settings] : cases) {
    Recorded streamed;
    orbiform::stream(settings, streamed);
    Filled filled(settings);
    orbiform::fill(settings, filled.arrays);
    EXPECT_TRUE(sameBits(filled.positions, streamed.positions)) << what;
    if (settings.normals) {
      EXPECT_TRUE(sameBits(filled.normals, streamed.normals)) << what;
    }
    if (settings.uv) {
      EXPECT_TRUE(sameBits(filled.uv, streamed.uv)) << what;
    }
    EXPECT_EQ(filled.triangles, streamed.triangles) << what;
    EXPECT_EQ(filled.quadrilaterals, streamed.quadrilaterals) << what;
    EXPECT_EQ(filled.others, streamed.others) << what;
  }
}

// A stop asked for while the arrays are filled ends the call with Stopped, however far the
// threads have come; settings the program refuses are its refusal.
TEST(LibraryFill, AStopOrARefusalEndsTheCall) {
  const orbiform::Settings settings = settingsOf(600, 400, 3);
  Filled filled(settings);
  int polls = 0;
  const auto stop = [&polls] {
    if (++polls == 1) {
      // Time enough passes for the next turn to ask again.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return false;
    }
    return true;
  };
  EXPECT_THROW(orbiform::fill(settings, filled.arrays, stop), orbiform::Stopped);
  EXPECT_EQ(polls, 2);
  EXPECT_THROW(orbiform::fill(settingsOf(2, 15, 3), filled.arrays), orbiform::SettingsError);
  EXPECT_THROW(orbiform::fill(settingsOf(600, 401, 3), filled.arrays), std::invalid_argument);
}

}  // namespace
