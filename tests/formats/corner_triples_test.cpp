#include "formats/corner_triples.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orbiform::formats {
namespace {

template <typename Index>
class CornerTriplesTest : public ::testing::Test {};
using Widths = ::testing::Types<std::uint32_t, std::uint64_t>;
TYPED_TEST_SUITE(CornerTriplesTest, Widths);

// Corners added over and over, out of order and past several compactions, stand once each in
// the order of vertex, texture point, normal; a texture point or normal is found by its places
// in its own order, ties by place.
TYPED_TEST(CornerTriplesTest, DistinctCornersInOrderAndByEachPart) {
  using Triples = CornerTriples<TypeParam>;
  constexpr std::uint64_t none = CornerParts::none;
  // The largest number each width holds beside the one that stands for none.
  const std::uint64_t far = Triples::none - 1;
  // In order: none after every number, as the widest.
  const std::vector<CornerParts> ordered = {
      {0, 2, 1}, {0, 2, none}, {1, 0, 1}, {1, far, 0}, {far, 0, 0}};
  Triples triples;
  for (int round = 0; round < 3000; ++round) {
    for (auto corner = ordered.rbegin(); corner != ordered.rend(); ++corner) {
      triples.add(*corner);
    }
  }
  triples.finish();
  ASSERT_EQ(triples.size(), ordered.size());
  for (std::uint64_t place = 0; place < ordered.size(); ++place) {
    SCOPED_TRACE(place);
    EXPECT_EQ(triples[place].vertex, ordered[place].vertex);
    EXPECT_EQ(triples[place].texture, ordered[place].texture);
    EXPECT_EQ(triples.placeOf(ordered[place]), place);
  }
  EXPECT_EQ(triples[1].normal, Triples::none);
  EXPECT_EQ(triples.placeOf({0, 2, 0}), Triples::noPlace);
  EXPECT_EQ(triples.placesBy(&Triples::Triple::texture), (std::vector<TypeParam>{2, 4, 0, 1, 3}));
  EXPECT_EQ(triples.placesBy(&Triples::Triple::normal), (std::vector<TypeParam>{3, 4, 0, 2, 1}));
}

}  // namespace
}  // namespace orbiform::formats
