// The terminal's reading of answers, in-process: the input is a pipe, a device or a directory
// instead of a terminal, and what the terminal is sent goes to /dev/null.
#include "frontends/terminal/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "run/answer_number.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "system/answer_length.h"

namespace orbiform {
namespace {

const TerminalViews screenViews{
    {CanvasRect{32, 112, 288, 368}, CanvasRect{352, 112, 608, 368}}, 49, 52};

// An answer read by a terminal without a session from `inputFd`.
struct Read {
  std::optional<std::string> answer;
  int readError;
};
Read readFrom(int inputFd) {
  const int sent = ::open("/dev/null", O_WRONLY);
  EXPECT_GE(sent, 0);
  Screen screen;
  Terminal terminal(screen, screenViews,
                    {inputFd, sent, DotStyle::braille, ColourUse::none, {80, 24}, nullptr});
  Read read{terminal.readLine(screen), terminal.readError()};
  ::close(sent);
  return read;
}

// A failed read ends the input and is kept, so that the refusal can name it, as the text
// stream's is.
TEST(TerminalInput, ReadErrorEndsTheInputAndIsKept) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  const Read read = readFrom(directory);
  EXPECT_EQ(read.answer, std::nullopt);
  EXPECT_EQ(read.readError, EISDIR);
  ::close(directory);
}

// An input without end and without line breaks: the answer is cut, not read for ever, and is
// longer than any answer, so it is refused as the text stream's cut line is.
TEST(TerminalInput, EndlessLineIsCutAsTheTextStreamCutsIt) {
  const int zeros = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(zeros, 0);
  const Read read = readFrom(zeros);
  ASSERT_TRUE(read.answer);
  EXPECT_GT(read.answer->size(), maxAnswerLength + 1);
  EXPECT_EQ(textToNumber(*read.answer), 0.0);
  EXPECT_EQ(read.readError, 0);
  ::close(zeros);
}

TEST(TerminalInput, AnswerEndsAtItsLineFeedWithoutItsCarriageReturn) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "42\r\n7\n", 6), 6);
  ::close(ends[1]);
  EXPECT_EQ(readFrom(ends[0]).answer, "42");
  ::close(ends[0]);
}

}  // namespace
}  // namespace orbiform
