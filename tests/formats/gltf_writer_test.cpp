// The glTF writer's limits where the counts do not come first: one read into a file that can
// be written over, the triangles counted as they come.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/convert_error.h"
#include "formats/format_table.h"

namespace orbiform::formats {
namespace {

class DiscardingSink final : public ByteSink {
 public:
  void write(std::span<const char> bytes) override { written += bytes.size(); }
  bool canRewrite() const override { return true; }
  void rewrite(std::uint64_t, std::span<const char>) override {}
  void commit() override { committed = true; }
  std::uint64_t written = 0;
  bool committed = false;
};

class NoLookup final : public VertexLookup {
 public:
  std::array<float, 3> position(std::uint64_t) const override { return {}; }
  std::array<float, 3> normal(std::uint64_t) const override { return {}; }
};

// 357913000 vertices take all but about 11 KB of the 4 GiB a file can hold: the polygon whose
// indices pass the limit is refused, with the bytes the mesh needs by then.
TEST(GlbWriter, ThePolygonThatPassesFourGigabytesIsRefused) {
  DiscardingSink sink;
  const NoLookup lookup;
  const auto writer = rowOf(Format::glb).makeWriter(sink, {});
  writer->begin(emptySummary(357913000), lookup);
  const std::uint64_t triangle[3] = {0, 1, 2};
  std::uint64_t polygons = 0;
  std::string refusal;
  try {
    for (; polygons < 2000; ++polygons) {
      writer->polygon(triangle);
    }
  } catch (const ConvertError& error) {
    refusal = error.what();
  }
  EXPECT_GT(polygons, 100u);
  ASSERT_LT(polygons, 2000u);
  const std::string prefix = "the mesh needs ";
  ASSERT_EQ(refusal.substr(0, prefix.size()), prefix) << refusal;
  const std::uint64_t needed = std::stoull(refusal.substr(prefix.size()));
  EXPECT_GT(needed, std::uint64_t{0xffffffff});
  EXPECT_LE(needed, std::uint64_t{0xffffffff} + 12);
  EXPECT_EQ(refusal.substr(refusal.find(" bytes")),
            " bytes, more than a binary glTF file can hold (4 GiB)");
  EXPECT_FALSE(sink.committed);
}

}  // namespace
}  // namespace orbiform::formats
