#include "system/spill_streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace orbiform {
namespace {

// What a stream gives back, read in pieces of `piece` bytes.
std::string readBack(const SpillStreams& streams, std::size_t stream, std::size_t piece) {
  SpillStreams::Reader reader = streams.read(stream);
  std::string bytes;
  std::vector<char> buffer(piece);
  for (std::size_t got = reader.read(buffer); got > 0; got = reader.read(buffer)) {
    bytes.append(buffer.data(), got);
  }
  return bytes;
}

// Appends taken in turn by three streams, of sizes around the block's, come back from each
// stream whole and in order, read in pieces of any size across the blocks.
TEST(SpillStreams, EachStreamReadsBackWhatItWasGivenInOrder) {
  const struct {
    const char* name;
    std::size_t blockBytes;  // below 64 is taken as 64
    std::vector<std::size_t> appends;
  } cases[] = {
      {"small appends", 64, {1, 7, 3, 20, 33}},
      {"one that fills a block exactly", 64, {64, 64, 1}},
      {"one across several blocks", 100, {5, 350, 2}},
      {"a block asked too small", 1, {40, 40, 40}},
      {"nothing at all", 64, {}},
  };
  const testing::ScratchFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpillStreams streams(SpillFile::create({folder.path()}), 3, c.blockBytes);
    std::vector<std::string> given(3);
    char next = 'a';
    for (std::size_t i = 0; i < c.appends.size(); ++i) {
      for (std::size_t stream = 0; stream < 3; ++stream) {
        std::string bytes(c.appends[i] + stream, ' ');
        for (char& byte : bytes) {
          byte = next;
          next = next == 'z' ? 'a' : static_cast<char>(next + 1);
        }
        streams.append(stream, bytes.data(), bytes.size());
        given[stream] += bytes;
      }
    }
    streams.finish();
    for (std::size_t stream = 0; stream < 3; ++stream) {
      EXPECT_EQ(streams.bytes(stream), given[stream].size());
      for (const std::size_t piece :
           {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{1000}}) {
        EXPECT_EQ(readBack(streams, stream, piece), given[stream]) << stream << " by " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace orbiform
