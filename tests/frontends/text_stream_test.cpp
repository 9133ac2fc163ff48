#include "frontends/text_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "run/answer_number.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "system/answer_length.h"

namespace orbiform {
namespace {

using namespace std::string_literals;

// Input from a file holding the given bytes; output to another file that the test reads.
class TextStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_input = std::tmpfile();
    m_output = std::tmpfile();
    ASSERT_NE(m_input, nullptr);
    ASSERT_NE(m_output, nullptr);
  }
  void TearDown() override {
    m_screen.setObserver(nullptr);
    m_stream.reset();
    std::fclose(m_input);
    std::fclose(m_output);
  }

  TextStream& streamOf(const std::string& bytes) {
    m_screen.setObserver(nullptr);
    m_stream.reset();
    std::fclose(m_input);
    std::fclose(m_output);
    m_input = std::tmpfile();
    m_output = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), m_input);
    std::fflush(m_input);
    std::rewind(m_input);
    m_stream = std::make_unique<TextStream>(::fileno(m_input), m_output, false);
    m_screen.setObserver(m_stream.get());
    return *m_stream;
  }

  std::string printed() {
    m_stream->flush();
    std::rewind(m_output);
    std::string text;
    for (int c = std::fgetc(m_output); c != EOF; c = std::fgetc(m_output)) {
      text.push_back(static_cast<char>(c));
    }
    return text;
  }

  Screen m_screen;

 private:
  std::FILE* m_input = nullptr;
  std::FILE* m_output = nullptr;
  std::unique_ptr<TextStream> m_stream;
};

TEST_F(TextStreamTest, LinesEndAtLineFeedOrCarriageReturnLineFeed) {
  TextStream& stream = streamOf("12\r\n\n3.5");
  EXPECT_EQ(stream.readLine(m_screen), "12");
  EXPECT_EQ(stream.readLine(m_screen), "");
  EXPECT_EQ(stream.readLine(m_screen), "3.5");
  EXPECT_EQ(stream.readLine(m_screen), std::nullopt);
}

TEST_F(TextStreamTest, LongLineIsCutAtOnceAndHoldsNoNumber) {
  struct Case {
    std::string line;
    bool holdsNumber;
  };
  const std::string blanks(maxAnswerLength - 1, ' ');
  const Case cases[] = {
      {blanks + "7", true},
      {blanks + "7\r", true},    // the longest answer, ended CR LF
      {blanks + "77", false},    // one character too many
      {blanks + "77\r", false},  // and its CR
      {blanks + "7" + std::string(1'000'000, ' '), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    TextStream& stream = streamOf(c.line + "\n5\n");
    const std::optional<std::string> answer = stream.readLine(m_screen);
    ASSERT_TRUE(answer);
    EXPECT_LE(answer->size(), maxAnswerLength + 2);
    EXPECT_EQ(textToNumber(*answer) != 0.0, c.holdsNumber);
    if (c.holdsNumber) {
      EXPECT_EQ(stream.readLine(m_screen), "5");
    }
  }
}

// An input without end and without line breaks: the answer is cut, not read for ever.
TEST_F(TextStreamTest, EndlessLineIsCutWithoutReadingTheRest) {
  const int zeros = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(zeros, 0);
  std::FILE* output = std::tmpfile();
  {
    TextStream stream(zeros, output, false);
    const std::optional<std::string> answer = stream.readLine(m_screen);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->size(), maxAnswerLength + 2);
    EXPECT_EQ(textToNumber(*answer), 0.0);
  }
  ::close(zeros);
  std::fclose(output);
}

TEST_F(TextStreamTest, ReadErrorEndsTheInputAndIsKept) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  std::FILE* output = std::tmpfile();
  {
    TextStream stream(directory, output, false);
    EXPECT_EQ(stream.readLine(m_screen), std::nullopt);
    EXPECT_EQ(stream.readError(), EISDIR);
  }
  ::close(directory);
  std::fclose(output);
}

TEST_F(TextStreamTest, BytesComeThroughAsTheyAreAndEchoWithoutControls) {
  struct Case {
    std::string answer;
    std::string echo;
  };
  const Case cases[] = {
      {"5\0\x1b[2J\xff"s, "5??[2J\xff"},
      {"\x7f", "?"},
      // C1 controls as UTF-8 (U+009B is a CSI to many terminals) and as lone bytes.
      {"\xc2\x9b"
       "2J\xc2\x80\xc2\x9f",
       "?2J??"},
      {"\x9b"
       "2J\x80\x9f",
       "?2J??"},
      // Characters beside them come through whole, their continuation bytes included.
      {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9",
       "\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80\xc3\xa9"},
      // Broken forms are lone bytes: an overlong C1, a cut sequence, a surrogate.
      {"\xc1\x9b", "\xc1?"},
      {"\xe2\x82", "\xe2?"},
      {"\xed\xa0\x80", "\xed\xa0?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.answer));
    TextStream& stream = streamOf(c.answer + "\n");
    EXPECT_EQ(stream.readLine(m_screen), c.answer);
    // The echo cannot move a terminal's cursor or clear it.
    EXPECT_EQ(printed(), c.echo + "\n");
  }
}

}  // namespace
}  // namespace orbiform
