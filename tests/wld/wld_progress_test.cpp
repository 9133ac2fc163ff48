/*
 * Checks the text a Progress puts on its line. shownFor plays a list of steps into a ProgressLine
 * over a memory stream, with a clock that makes each showing due, then cuts the written bytes back
 * into texts, which the table compares with the expected ones.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "wld/progress.h"

namespace orbiform::wld {
namespace {

// Holds the arguments of one show call, in its order. A total of 0 means none is known, so no
// share is shown; lines decides whether done also appears as a line number.
struct Step {
  std::uint64_t done;
  std::uint64_t total;
  std::string pass;
  std::uint64_t passNumber;
  bool lines;
};

// What the progress writes for the steps, on a line that is always due, read back from a
// memory stream; each showing is "\r", the text and a clear to the end of the line.
std::vector<std::string> shownFor(const std::vector<Step>& steps) {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* stream = ::open_memstream(&bytes, &size);
  {
    // Each reading of the clock moves it on by a second. The lambda refers to now, so now has to
    // outlive the line.
    auto now = std::chrono::steady_clock::time_point{};
    auto line = std::make_unique<ProgressLine>(
        stream, [&now] { return now += std::chrono::seconds(1); }, [] { return 0; });
    Progress progress("checking big.wld", std::move(line));
    for (const Step& step : steps) {
      progress.show(step.done, step.total, step.pass, step.passNumber, step.lines);
    }
  }
  // Closing brings bytes and size up to date; before it they may lag behind what was written. The
  // block above ends first, so the progress is gone before its stream.
  std::fclose(stream);
  const std::string written(bytes, size);
  std::free(bytes);
  std::vector<std::string> texts;
  for (std::size_t at = written.find('\r'); at != std::string::npos;
       at = written.find('\r', at + 1)) {
    const std::size_t end = written.find("\x1b[K", at);
    // A showing with no text only clears the line and is left out.
    if (end > at + 1) {
      texts.push_back(written.substr(at + 1, end - at - 1));
    }
  }
  return texts;
}

// A share held back still makes a showing: 40 of 100 after 50 gives 50% a second time.
TEST(WldProgress, ShowsTheShareThePassAndTheLine) {
  const struct {
    std::string what;
    std::vector<Step> steps;
    std::vector<std::string> shown;
  } cases[] = {
      {"a share and the line",
       {{450, 1000, "", 1, true}},
       {"wld: checking big.wld: 45% (line 450)"}},
      {"no total known yet", {{7, 0, "", 1, true}}, {"wld: checking big.wld (line 7)"}},
      {"a pass, no line",
       {{45, 100, "pass 3 of 10", 3, false}},
       {"wld: checking big.wld: pass 3 of 10: 45%"}},
      {"the share never goes back within a pass",
       {{50, 100, "pass 1 of 2", 1, false}, {40, 100, "pass 1 of 2", 1, false}},
       {"wld: checking big.wld: pass 1 of 2: 50%", "wld: checking big.wld: pass 1 of 2: 50%"}},
      {"and starts again with the next",
       {{50, 100, "pass 1 of 2", 1, false}, {10, 100, "pass 2 of 2", 2, false}},
       {"wld: checking big.wld: pass 1 of 2: 50%", "wld: checking big.wld: pass 2 of 2: 10%"}},
      {"never past 100%", {{120, 100, "", 1, false}}, {"wld: checking big.wld: 100%"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shownFor(c.steps), c.shown);
  }
}

}  // namespace
}  // namespace orbiform::wld
