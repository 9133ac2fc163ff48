#include "formats/output_buffer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "support/recording_sinks.h"

namespace orbiform::formats {
namespace {

using testing::RecordingSink;
using testing::SinkRecord;

constexpr std::size_t capacity = OutputBuffer::capacity;

std::string bytesOf(std::size_t size, char first) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(first + static_cast<char>(i % 26));
  }
  return bytes;
}

// Whatever the sizes appended, the sink gets every byte in order in writes of at most the
// buffer's capacity, only when it is full or flushed.
TEST(OutputBuffer, HandsOnEveryByteInOrderInWritesOfOneBuffer) {
  const struct {
    const char* name;
    std::vector<std::size_t> appends;
    std::size_t writesBeforeFlush;
  } cases[] = {
      {"small ones", {1, 10, 100}, 0},
      {"filling the buffer exactly", {capacity - 5, 5}, 0},
      {"one past it", {capacity - 5, 6}, 1},
      {"one of several buffers", {3, capacity * 2 + capacity / 2}, 3},
      {"none", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SinkRecord record;
    RecordingSink sink(record);
    OutputBuffer buffer(sink);
    std::string given;
    for (const std::size_t size : c.appends) {
      const std::string bytes = bytesOf(size, given.size() % 2 == 0 ? 'a' : 'A');
      buffer.append(bytes);
      given += bytes;
    }
    EXPECT_EQ(buffer.size(), given.size());
    EXPECT_EQ(record.writes.size(), c.writesBeforeFlush);
    buffer.flush();
    EXPECT_EQ(record.bytes, given);
    for (const std::string& write : record.writes) {
      EXPECT_LE(write.size(), capacity);
      EXPECT_FALSE(write.empty());
    }
  }
}

// A room reserved that does not fit what is left sends the buffer on first; the bytes used
// are what commit says.
TEST(OutputBuffer, ARoomThatDoesNotFitFlushesFirst) {
  SinkRecord record;
  RecordingSink sink(record);
  OutputBuffer buffer(sink);
  buffer.append(bytesOf(capacity - 3, 'a'));
  char* room = buffer.reserve(8);
  EXPECT_EQ(record.bytes.size(), capacity - 3);
  room[0] = 'x';
  room[1] = 'y';
  buffer.commit(room + 2);
  buffer.appendRaw(std::uint16_t{0x4241});
  buffer.flush();
  EXPECT_EQ(record.bytes.substr(capacity - 3), "xyAB");
}

// Bytes written over earlier ones: in the buffer while they are there, else through the sink,
// once the buffer has sent what it held.
TEST(OutputBuffer, RewritesWhereTheBytesAre) {
  const struct {
    const char* name;
    std::size_t before;  // appended before the rewrite
    std::uint64_t offset;
    std::size_t sentFirst;  // writes of what the buffer held, before the sink's rewrite
  } cases[] = {
      {"in the buffer", 100, 10, 0},
      {"already sent", capacity + 100, 10, 1},
      {"just past what was sent", capacity + 100, capacity, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SinkRecord record;
    record.rewritable = true;
    RecordingSink sink(record);
    OutputBuffer buffer(sink);
    std::string expected = bytesOf(c.before, 'a');
    buffer.append(expected);
    const std::size_t writes = record.writes.size();
    buffer.rewrite(c.offset, "XYZ");
    expected.replace(static_cast<std::size_t>(c.offset), 3, "XYZ");
    EXPECT_EQ(record.writes.size() - writes, c.sentFirst);
    buffer.flush();
    EXPECT_EQ(record.bytes, expected);
  }
}

// "prefix x y z" (a blank after a prefix that is there) and its end, whether it fits the
// buffer or is longer than it.
TEST(OutputBuffer, AppendsALineOfTextsOfAnyLength) {
  struct Record {
    std::array<std::string_view, 3> texts;
  };
  const std::string longText = bytesOf(capacity, 'a');
  const struct {
    std::string_view prefix;
    Record record;
    std::string_view end;
    std::string line;
  } cases[] = {
      {"v", {{"1", "-2.5", "3e+20"}}, "\n", "v 1 -2.5 3e+20\n"},
      {"", {{"1", "2", "3"}}, "\r\n", "1 2 3\r\n"},
      {"v", {{"0", longText, "0"}}, "\n", "v 0 " + longText + " 0\n"},
      {"", {{longText, "1", "2"}}, "\n", longText + " 1 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 20));
    SinkRecord record;
    RecordingSink sink(record);
    OutputBuffer buffer(sink);
    buffer.append("<");
    buffer.appendTexts(c.prefix, c.record, c.end);
    buffer.append(">");
    buffer.flush();
    // Compared whole but shown by their starts: the long lines are a buffer long.
    EXPECT_TRUE(record.bytes == "<" + c.line + ">") << record.bytes.substr(0, 40);
  }
}

}  // namespace
}  // namespace orbiform::formats
