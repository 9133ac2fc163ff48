// liborbiform in process: separate calls on separate threads, and a stop callback that ends a
// stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "formats/format_table.h"
#include "library_settings.h"
#include "orbiform/orbiform.h"
#include "support/files.h"
#include "support/scratch_folder.h"

namespace {

using orbiform::testing::readFile;
using orbiform::testing::ScratchFolder;

struct Counting final : orbiform::MeshSink {
  std::uint64_t vertices = 0;
  std::uint64_t polygons = 0;
  void vertex(const orbiform::StreamVertex&) override { ++vertices; }
  void polygon(std::span<const std::uint64_t>) override { ++polygons; }
};

using orbiform::testing::settingsOf;

// Each call's file is the one it writes alone, however many calls run at once.
TEST(Library, CallsOnSeparateThreadsAreEachTheirOwn) {
  ScratchFolder folder;
  const std::vector<std::pair<std::string, orbiform::Settings>> files{
      {"a.wld", settingsOf(300, 200, 2)},
      {"b.obj", settingsOf(250, 120, 3)},
      {"c.glb", settingsOf(400, 100, 1)},
      {"d.ply", settingsOf(90, 300, 4)},
  };
  std::vector<std::string> alone;
  for (const auto& [name, settings] : files) {
    const std::string path = (folder.path() / ("alone-" + name)).string();
    orbiform::write(settings, path);
    alone.push_back(readFile(path));
  }
  std::vector<std::thread> threads;
  std::vector<Counting> streamed(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    threads.emplace_back([&, i] {
      orbiform::write(files[i].second, (folder.path() / files[i].first).string());
      orbiform::stream(files[i].second, streamed[i]);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].first);
    EXPECT_TRUE(readFile(folder.path() / files[i].first) == alone[i]);
    const orbiform::Counts counts = orbiform::counts(files[i].second);
    EXPECT_EQ(streamed[i].vertices, counts.vertices);
    EXPECT_EQ(streamed[i].polygons, counts.polygons);
  }
}

TEST(Library, AStopEndsAStreamWhereItStands) {
  Counting sink;
  int polls = 0;
  EXPECT_THROW(orbiform::stream(settingsOf(2000, 1000, 3), sink, [&polls] { return ++polls == 2; }),
               orbiform::Stopped);
  EXPECT_EQ(polls, 2);
  EXPECT_LT(sink.vertices, orbiform::counts(settingsOf(2000, 1000, 3)).vertices);
  EXPECT_EQ(sink.polygons, 0u);

  // A stop asked before anything is made makes nothing.
  Counting none;
  EXPECT_THROW(orbiform::stream(settingsOf(30, 15, 1), none, [] { return true; }),
               orbiform::Stopped);
  EXPECT_EQ(none.vertices, 0u);
}

TEST(Library, ValidateSaysNothingOfSettingsTheProgramTakes) {
  EXPECT_EQ(orbiform::validate(orbiform::Settings{}), std::nullopt);
  EXPECT_EQ(orbiform::validate(settingsOf(3, 1, 4), "x.glb"), std::nullopt);
  EXPECT_EQ(orbiform::validate(settingsOf(3, 1, 4), "x.wld"), std::nullopt);
}

// A name with a NUL in it names no file: every call that takes a name refuses it, and nothing
// is made under the part before the NUL.
TEST(Library, ANameWithANulByteIsRefused) {
  ScratchFolder folder;
  const std::string name = (folder.path() / "a").string() + std::string(1, '\0') + "b.obj";
  const std::string reason = "a file name cannot hold a NUL byte";
  EXPECT_EQ(orbiform::validate(settingsOf(8, 4, 2), name), reason);
  const auto refused = [&reason](auto call) {
    try {
      call();
      ADD_FAILURE() << "not refused";
    } catch (const orbiform::SettingsError& error) {
      EXPECT_EQ(error.what(), reason);
    }
  };
  refused([&] { orbiform::write(settingsOf(8, 4, 2), name); });
  refused([&] { orbiform::counts(settingsOf(8, 4, 2), name); });
  refused([&] {
    orbiform::write(settingsOf(8, 4, 2), (folder.path() / "a").string());
    orbiform::check(name);
  });
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "a"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "a.obj"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Every row of the format table is one public format: a row added without its public value
// (and the library's name for it) fails here. The name's extension and the format agree.
TEST(Library, EveryFormatOfTheTableIsOnePublicFormat) {
  using orbiform::Format;
  constexpr Format everyFormat[] = {Format::world, Format::obj, Format::ply,
                                    Format::stl,   Format::glb, Format::gltf};
  for (const orbiform::formats::FormatRow& row : orbiform::formats::formatTable()) {
    SCOPED_TRACE(row.name);
    int agreeing = 0;
    for (const Format format : everyFormat) {
      orbiform::Settings settings;
      settings.format = format;
      agreeing += orbiform::validate(settings, "mesh." + std::string(row.name)) ? 0 : 1;
    }
    EXPECT_EQ(agreeing, 1);
  }
}

}  // namespace
