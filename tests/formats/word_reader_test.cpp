#include "formats/word_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/error_message.h"
#include "support/memory_source.h"

namespace orbiform::formats {
namespace {

using testing::MemorySource;

// Every line's words with their columns, "2:[v@1 1@3]", read through a source that hands out
// `piece` bytes at a time, so that every refill of the buffer falls somewhere.
std::string wordsOf(const std::string& bytes, std::size_t piece, char comment = '\n') {
  MemorySource source(bytes, piece);
  WordReader reader(source, comment);
  std::string shown;
  while (reader.nextLine()) {
    shown += std::to_string(reader.line()) + ":[";
    std::string_view word;
    bool first = true;
    while (reader.nextWord(word)) {
      shown += (first ? "" : " ") + std::string(word) + "@" + std::to_string(reader.wordColumn());
      first = false;
    }
    shown += "] ";
  }
  return shown;
}

// A fault with its place: "LINE:COLUMN: message".
std::string placed(const MeshSyntaxError& error) {
  return std::to_string(error.line()) + ":" + std::to_string(error.column()) + ": " + error.what();
}

TEST(WordReader, SplitsLinesAndWordsWhereverTheReadsEnd) {
  const struct {
    const char* name;
    std::string bytes;
    std::string words;
    char comment = '\n';
  } cases[] = {
      {"line feeds", "v 1 2\nf 1\n", "1:[v@1 1@3 2@5] 2:[f@1 1@3] "},
      {"CR LF", "v 1\r\nf 2\r\n", "1:[v@1 1@3] 2:[f@1 2@3] "},
      {"CR alone", "v 1\rf 2\r", "1:[v@1 1@3] 2:[f@1 2@3] "},
      {"no end to the last line", "v 1\nf", "1:[v@1 1@3] 2:[f@1] "},
      {"blank lines and blanks", "\n \t\n  a\t\tb  \n", "1:[] 2:[] 3:[a@3 b@6] "},
      {"an empty file", "", ""},
      // The mark is skipped, and the columns count from after it.
      {"a byte order mark", "\xEF\xBB\xBFply 1\n", "1:[ply@1 1@5] "},
      {"a mark cut short is a word", "\xEF\xBB", "1:[\xEF\xBB@1] "},
      {"a comment ends the words", "v 1#2 3\n# all\nf", "1:[v@1 1@3] 2:[] 3:[f@1] ", '#'},
      {"no comment byte, no comment", "v 1#2\n", "1:[v@1 1#2@3] "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1} << 16}) {
      EXPECT_EQ(wordsOf(c.bytes, piece, c.comment), c.words) << "by " << piece;
    }
  }
}

// A line may be of any length; a word, up to the longest line of a world file, which the
// buffer grows to take.
TEST(WordReader, TakesWordsUpToItsCapacityAndRefusesLonger) {
  constexpr std::size_t capacity = WordReader::capacity;
  const std::string manyWords = [] {
    std::string text;
    while (text.size() <= capacity + 10) {
      text += "12345 ";
    }
    return text;
  }();
  const struct {
    const char* name;
    std::string bytes;
    std::size_t words;
    std::string error;
  } cases[] = {
      {"a line longer than the buffer", manyWords, manyWords.size() / 6, ""},
      {"a word of the whole capacity", "v " + std::string(capacity, '7') + " 1\n", 3, ""},
      {"a word one byte longer", "v " + std::string(capacity + 1, '7') + "\n", 0,
       "1:3: expected a word of at most " + std::to_string(capacity) + " bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(c.bytes);
    WordReader reader(source);
    std::size_t words = 0;
    const auto read = [&] {
      std::string_view word;
      while (reader.nextLine()) {
        while (reader.nextWord(word)) {
          ++words;
        }
      }
    };
    const std::optional<std::string> error = testing::messageOf<MeshSyntaxError>(read, placed);
    EXPECT_EQ(error.value_or("").substr(0, 80), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(words, c.words);
    }
  }
}

// After a text header the rest is binary: every byte as it stands, line ends too, and fewer
// only at the end of the file.
TEST(WordReader, TakesTheBytesAfterAHeader) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t asked;
    std::string got;
  } cases[] = {
      {"after a line feed", std::string("end_header\n\r\n\0\xFF", 15), 4,
       std::string("\r\n\0\xFF", 4)},
      {"after CR LF", "end_header\r\n\nab", 3, "\nab"},
      {"the rest of the header line first", "end_header trailing words\nxyz", 3, "xyz"},
      {"short at the end", "end_header\nab", 8, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 16}) {
      MemorySource source(c.bytes, piece);
      WordReader reader(source);
      std::string_view word;
      ASSERT_TRUE(reader.nextLine());
      ASSERT_TRUE(reader.nextWord(word));
      EXPECT_EQ(word, "end_header");
      reader.endLine();
      std::string got(c.asked, '?');
      got.resize(reader.readBytes(got.data(), c.asked));
      EXPECT_EQ(got, c.got) << "by " << piece;
      EXPECT_EQ(reader.offset(),
                c.bytes.size() - (c.bytes.size() - c.bytes.find(c.got)) + c.got.size());
    }
  }
}

// Looking for another word takes none; a fault at the end names the end of the last line.
TEST(WordReader, LooksAheadWithoutTakingAndPlacesTheEnd) {
  MemorySource source("f 1 2\nv");
  WordReader reader(source);
  std::string_view word;
  ASSERT_TRUE(reader.nextLine());
  ASSERT_TRUE(reader.nextWord(word));
  EXPECT_FALSE(reader.atLineEnd());
  ASSERT_TRUE(reader.nextWord(word));
  EXPECT_EQ(word, "1");
  EXPECT_EQ(reader.wordColumn(), 3u);
  ASSERT_TRUE(reader.nextWord(word));
  EXPECT_TRUE(reader.atLineEnd());
  EXPECT_EQ(reader.columnHere(), 6u);
  ASSERT_TRUE(reader.nextLine());
  ASSERT_TRUE(reader.nextWord(word));
  EXPECT_FALSE(reader.nextLine());
  EXPECT_EQ(testing::messageOf<MeshSyntaxError>(
                [&] { reader.failAtEnd("expected a number, found the end of the file"); }, placed),
            "2:2: expected a number, found the end of the file");
}

}  // namespace
}  // namespace orbiform::formats
