#include "run/run_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontends/progress_line.h"
#include "run/run_program.h"
#include "screen/screen.h"
#include "support/recording_sinks.h"
#include "support/scripted_console.h"

namespace orbiform {
namespace {

using std::chrono::milliseconds;

// A terminal in memory, and a clock that moves on by a fixed step whenever it is read.
class FakeTerminal {
 public:
  explicit FakeTerminal(milliseconds step) : m_stream(open_memstream(&m_buffer, &m_size)) {
    line = std::make_unique<ProgressLine>(m_stream, [this, step] {
      m_now += step;
      return m_now;
    });
  }
  ~FakeTerminal() {
    line.reset();
    std::fclose(m_stream);
    std::free(m_buffer);
  }
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  std::string text() {
    std::fflush(m_stream);
    return {m_buffer, m_size};
  }
  // The texts shown, in order; an erase shows as an empty text.
  std::vector<std::string> shown() {
    std::vector<std::string> texts;
    const std::string all = text();
    for (std::size_t start = 0; start < all.size();) {
      EXPECT_EQ(all[start], '\r');
      const std::size_t end = all.find("\x1b[K", start);
      EXPECT_NE(end, std::string::npos);
      texts.push_back(all.substr(start + 1, end - start - 1));
      start = end + 3;
    }
    return texts;
  }
  std::unique_ptr<ProgressLine> line;

 private:
  char* m_buffer = nullptr;
  std::size_t m_size = 0;
  std::FILE* m_stream;
  std::chrono::steady_clock::time_point m_now{};
};

struct ProgressRun {
  RunOutcome outcome;
  std::string transcript;
};

// n = L = 200: 39802 vertex lines and 40000 polygon lines.
ProgressRun runWithProgress(FakeTerminal& terminal, std::size_t failAfterBytes = 0) {
  Screen screen;
  testing::Transcript transcript;
  screen.setObserver(&transcript);
  testing::ScriptedKeyboard keyboard({"127", "200", "200", "1"});
  testing::SinkRecord file;
  if (failAfterBytes > 0) {
    file.failAfter = failAfterBytes;
  }
  const RunOutcome outcome = runProgram(
      screen, keyboard, [&] { return std::make_unique<testing::RecordingSink>(file); },
      RunFrontEnd{nullptr, terminal.line.get()});
  screen.setObserver(nullptr);
  return {outcome, transcript.text()};
}

// The form of wld's lines: program, what it does to which file, the share, then the detail.
TEST(RunProgress, TextGivesTheShareOfAllLinesThenBothPasses) {
  EXPECT_EQ(progressText("DAZAZOVO.WLD", 1200, WholeCount(3998002), 0, WholeCount(4000000)),
            "orbiform: writing DAZAZOVO.WLD: 0% (vertices 1200 of 3998002, polygons 0 of 4000000)");
  EXPECT_EQ(progressText("ball\n.wld", 3998002, WholeCount(3998002), 2001998, WholeCount(4000000)),
            "orbiform: writing ball?.wld: 75% (vertices 3998002 of 3998002, polygons 2001998 of "
            "4000000)");
}

TEST(RunProgress, LineIsRewrittenInPlaceDuringBothPassesThenErased) {
  FakeTerminal terminal(milliseconds(40));
  const ProgressRun run = runWithProgress(terminal);
  ASSERT_EQ(run.outcome, RunOutcome::saved);
  const std::vector<std::string> shown = terminal.shown();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.back(), "");
  EXPECT_EQ(shown.front(),
            "orbiform: writing DAZAZOVO.WLD: 5% (vertices 4096 of 39802, polygons 0 of 40000)");
  bool polygonPass = false;
  int erasedBetween = 0;
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    // Erased once between the passes, where the preview's rows go to the text stream.
    if (shown[i].empty()) {
      ++erasedBetween;
      EXPECT_NE(shown[i - 1].find(", polygons 0 of"), std::string::npos) << shown[i - 1];
      continue;
    }
    EXPECT_EQ(shown[i].rfind("orbiform: writing DAZAZOVO.WLD: ", 0), 0u) << shown[i];
    polygonPass =
        polygonPass || (shown[i].find("(vertices 39802 of 39802, polygons ") != std::string::npos &&
                        shown[i].find(", polygons 0 of") == std::string::npos);
  }
  EXPECT_TRUE(polygonPass);
  EXPECT_EQ(erasedBetween, 1);
  // The clock is read at every check and again at every show, 40 ms a read: a show is due
  // at every third check at most.
  const int checks = (39802 + 40000) / 4096;
  EXPECT_LE(static_cast<int>(shown.size() - 2), checks / 3 + 1);
  EXPECT_EQ(run.transcript.find("orbiform: writing"), std::string::npos);
}

TEST(RunProgress, LineIsErasedBeforeAFileError) {
  FakeTerminal terminal(milliseconds(40));
  const ProgressRun run = runWithProgress(terminal, 600000);
  ASSERT_EQ(run.outcome, RunOutcome::fileError);
  const std::vector<std::string> shown = terminal.shown();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.back(), "");
}

}  // namespace
}  // namespace orbiform
