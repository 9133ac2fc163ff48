#include "frontends/progress_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orbiform {
namespace {

// What a line of that many columns writes for text, read back from a memory stream.
std::string shownOn(std::size_t columns, const std::string& text) {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* stream = ::open_memstream(&bytes, &size);
  {
    ProgressLine line(stream, std::chrono::steady_clock::now, [columns] { return columns; });
    line.show(text);
  }
  std::fclose(stream);
  std::string written(bytes, size);
  std::free(bytes);
  return written;
}

// A line wider than the terminal wraps, and "\r" then rewrites only its last row: each
// showing would leave a row behind. So the text is cut to one column less than the width.
TEST(ProgressLine, TextIsCutToFitTheTerminal) {
  struct Case {
    std::size_t columns;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {0, "orbiform: writing DAZAZOVO.WLD: 42%", "orbiform: writing DAZAZOVO.WLD: 42%"},
      {80, "wld: checking big.wld: 5%", "wld: checking big.wld: 5%"},
      {26, "wld: checking big.wld: 5%", "wld: checking big.wld: 5%"},
      {25, "wld: checking big.wld: 5%", "wld: checking big.wld: 5"},
      {10, "orbiform: writing ball.ply: 54%", "orbiform:"},
      // A character of several bytes is one column and is never cut in two.
      {5, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {1, "abc", ""},
  };
  for (const Case& c : cases) {
    // Shown, then erased by the line's end: "\r", the text, clear; "\r", clear.
    EXPECT_EQ(shownOn(c.columns, c.text), "\r" + c.shown + "\x1b[K\r\x1b[K")
        << c.columns << " columns";
  }
}

}  // namespace
}  // namespace orbiform
