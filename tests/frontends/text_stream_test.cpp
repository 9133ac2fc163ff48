#include "frontends/text_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "run/answer_number.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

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
    m_input = std::tmpfile();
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

TEST_F(TextStreamTest, LongLineIsReadInBoundedMemoryAndHoldsNoNumber) {
  struct Case {
    std::string line;
    bool holdsNumber;
  };
  const std::string blanks(maxAnswerLength - 1, ' ');
  const Case cases[] = {
      {blanks + "7", true},
      {blanks + "7\r", true},    // the longest answer, ended CR LF
      {blanks + "77", false},    // one character too many
      {blanks + "77\r", false},  // the CR of a cut line stays
      {blanks + "7" + std::string(1'000'000, ' '), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.size());
    TextStream& stream = streamOf(c.line + "\n5\n");
    const std::optional<std::string> answer = stream.readLine(m_screen);
    ASSERT_TRUE(answer);
    EXPECT_LE(answer->size(), maxAnswerLength + 1);
    EXPECT_EQ(textToNumber(*answer) != 0.0, c.holdsNumber);
    // The rest of a cut line is dropped, up to its end: the next answer is whole.
    EXPECT_EQ(stream.readLine(m_screen), "5");
  }
}

TEST_F(TextStreamTest, BytesComeThroughAsTheyAreAndEchoWithoutControls) {
  TextStream& stream = streamOf("5\0\x1b[2J\xff\n"s);
  EXPECT_EQ(stream.readLine(m_screen), "5\0\x1b[2J\xff"s);
  // The echo cannot move a terminal's cursor or clear it.
  EXPECT_EQ(printed(), "5??[2J\xff\n");
}

}  // namespace
}  // namespace orbiform
