/*
 * Drives DescriptorInput over real pipes and checks how its waits end: with a byte, a finished or
 * cut line, the end of input, a wake-up or an interrupt. Each test fills its pipe before it reads,
 * all in one thread, so a read that should find something never depends on timing. Closing the
 * writing end is what lets the reader see the end of input.
 */
#include "frontends/descriptor_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "screen/keyboard.h"
#include "system/answer_length.h"
#include "system/interrupts.h"

namespace orbiform {
namespace {

using Event = DescriptorInput::Event;
using LineStop = DescriptorInput::LineStop;

// A pipe whose ends close with the test.
struct Pipe {
  // -1 stands for an end that is not open.
  int ends[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    closeWriting();
    ::close(ends[0]);
  }
  // A copy would close the same descriptors a second time.
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int reading() const { return ends[0]; }
  void write(const std::string& bytes) {
    // Nothing reads while this writes, so the bytes must fit what the pipe can hold, or the write
    // would block.
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeWriting() {
    // Tests may close this end early and the destructor calls this again; the mark set below keeps
    // the descriptor from being closed twice.
    if (ends[1] >= 0) {
      ::close(ends[1]);
      ends[1] = -1;
    }
  }
};

TEST(DescriptorInput, BytesInOrderThenTheEnd) {
  Pipe input;
  input.write("ab");
  input.closeWriting();
  DescriptorInput reader(input.reading());
  for (const char expected : {'a', 'b'}) {
    const DescriptorInput::Next next = reader.next();
    ASSERT_EQ(next.event, Event::byte);
    EXPECT_EQ(next.byte, expected);
  }
  EXPECT_EQ(reader.next().event, Event::endOfInput);
  // Zero tells a true end of input from a failed read, which gives the same event.
  EXPECT_EQ(reader.readError(), 0);
}

// The wake-up descriptor ends a wait for input that has not come, and wins over input that
// has; what was read before stays in the line.
TEST(DescriptorInput, WokenWaitKeepsWhatTheLineHolds) {
  Pipe input;
  Pipe wake;
  DescriptorInput reader(input.reading(), wake.reading());
  input.write("12");
  std::string line;
  wake.write("!");
  EXPECT_EQ(reader.readLine(line), LineStop::woken);
  EXPECT_EQ(line, "");
  char drained = 0;
  // The reader leaves the wake-up byte in its pipe. Unless it is taken out here, the next readLine
  // would be woken again; once it is gone, the "12" still waiting and the new "3" make up the
  // line.
  ASSERT_EQ(::read(wake.reading(), &drained, 1), 1);
  input.write("3\r\n");
  EXPECT_EQ(reader.readLine(line), LineStop::line);
  EXPECT_EQ(line, "123");
}

TEST(DescriptorInput, LinesEndAtLineFeedOrAtTheEnd) {
  struct Case {
    std::string bytes;
    std::string line;
    LineStop stop;
  };
  // A CR before the end is dropped as it is before a line feed, and "\r" alone is still an empty
  // line; only no bytes at all give endOfInput.
  const Case cases[] = {
      {"5\n", "5", LineStop::line},   {"5\r\n", "5", LineStop::line}, {"\n", "", LineStop::line},
      {"5", "5", LineStop::line},     {"5\r", "5", LineStop::line},   {"\r", "", LineStop::line},
      {"", "", LineStop::endOfInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Pipe input;
    input.write(c.bytes);
    input.closeWriting();
    DescriptorInput reader(input.reading());
    std::string line;
    EXPECT_EQ(reader.readLine(line), c.stop);
    EXPECT_EQ(line, c.line);
  }
}

// Beyond the longest answer and its CR the line is cut, and nothing after it is read.
TEST(DescriptorInput, LongLineIsCutAndTheRestLeftUnread) {
  Pipe input;
  input.write(std::string(maxAnswerLength + 5, '7') + "\n5\n");
  DescriptorInput reader(input.reading());
  std::string line;
  EXPECT_EQ(reader.readLine(line), LineStop::cut);
  // Of maxAnswerLength + 5 sevens the line takes maxAnswerLength + 2, so three are left and the
  // next byte is a seven, not the line feed.
  EXPECT_EQ(line, std::string(maxAnswerLength + 2, '7'));
  const DescriptorInput::Next next = reader.next();
  EXPECT_EQ(next.event, Event::byte);
  EXPECT_EQ(next.byte, '7');
}

TEST(DescriptorInput, ReadErrorEndsTheInputAndIsKept) {
  // A directory opens for reading, but read() on it fails with EISDIR: a read error that needs no
  // broken device.
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  {
    DescriptorInput reader(directory);
    std::string line;
    EXPECT_EQ(reader.readLine(line), LineStop::endOfInput);
    EXPECT_EQ(reader.readError(), EISDIR);
  }
  ::close(directory);
}

TEST(DescriptorInput, AnInterruptEndsTheWait) {
  const InterruptHandlers handlers;
  Pipe input;
  DescriptorInput reader(input.reading());
  // Requested before the wait begins, on a pipe that stays open and empty: next() has neither a
  // byte nor an end to return, so only the interrupt can end it.
  requestInterrupt(SIGTERM);
  try {
    reader.next();
    ADD_FAILURE() << "the wait went on";
  } catch (const Interrupted& interrupted) {
    EXPECT_EQ(interrupted.signalNumber(), SIGTERM);
  }
}

}  // namespace
}  // namespace orbiform
