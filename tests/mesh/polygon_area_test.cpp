#include "mesh/polygon_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace orbiform {
namespace {

// Whole corners judged in integers give hasNoArea's answer, on both sides of its bound, from
// the largest coordinates they take; a quadrilateral's fan as the two triangles it is.
TEST(PolygonArea, WholeCornersAreJudgedAsHasNoAreaJudgesThem) {
  constexpr double far = 8000000;   // offsets' squares near 2^47: the bound about 128
  constexpr double top = 16777215;  // 2^24 - 1
  const struct {
    const char* name;
    std::vector<Vertex> corners;
    bool noArea;
  } cases[] = {
      {"one point", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}, true},
      {"a cell", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false},
      {"two corners met", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false},
      {"in a line", {{-top, -top, -top}, {0, 0, 0}, {top, top, top}}, true},
      {"a quadrilateral in a line", {{-top, 0, 3}, {-1, 0, 3}, {top, 0, 3}, {7, 0, 3}}, true},
      {"a crossed quadrilateral", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, true},
      {"a normal of 1 at the largest size", {{-top, -top, 0}, {0, -1, 0}, {1, 0, 0}}, true},
      {"a normal of 121 under the bound",
       {{-4000000, -4000000, 7},
        {-4000000 + far, -4000011 + far, 7},
        {-3999989 + far, -4000000 + far, 7}},
       true},
      {"a normal of 144 over the bound",
       {{-4000000, -4000000, 7},
        {-4000000 + far, -4000012 + far, 7},
        {-3999988 + far, -4000000 + far, 7}},
       false},
      {"a thin quadrilateral",
       {{0, 0, 0}, {far, far - 11, 0}, {far + 11, far, 0}, {far, far, 1}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<WholeCorner> whole;
    for (const Vertex& corner : c.corners) {
      const std::optional<WholeCorner> w = wholeCornerOf(corner);
      ASSERT_TRUE(w.has_value());
      whole.push_back(*w);
    }
    EXPECT_EQ(hasNoArea(c.corners), c.noArea);
    EXPECT_EQ(hasNoWholeArea(whole), c.noArea);
  }
}

// Only a whole coordinate of less than 2^24 in size has a whole form; any other stays with
// the double rule.
TEST(PolygonArea, AWholeFormOnlyBelowTwoToThe24) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    bool whole;
  } cases[] = {{0, true},         {-0.0, true},       {16777215, true}, {-16777215, true},
               {16777216, false}, {-16777216, false}, {0.5, false},     {-3.25, false},
               {1e20, false},     {-1e300, false},    {nan, false},     {infinity, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    for (const Vertex& p : {Vertex{c.value, 0, 0}, Vertex{0, c.value, 0}, Vertex{0, 0, c.value}}) {
      const std::optional<WholeCorner> w = wholeCornerOf(p);
      ASSERT_EQ(w.has_value(), c.whole);
      if (w) {
        EXPECT_EQ(w->x + w->y + w->z, static_cast<std::int32_t>(c.value));
      }
    }
  }
}

}  // namespace
}  // namespace orbiform
