// The screen after the vertex pass of a default run, against its golden picture. After an
// intended change to what the screen shows, ORBIFORM_UPDATE_GOLDEN=1 rewrites the picture
// from the current build instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frontends/png_file.h"
#include "preview/preview_fakes.h"
#include "support/canvas_assertions.h"
#include "support/files.h"

namespace orbiform {
namespace {

bool updatingGoldens() {
  const char* update = std::getenv("ORBIFORM_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

TEST(PreviewGolden, ScreenAfterTheDefaultVertexPass) {
  testing::ChosenFrames lastPoint({480});
  ASSERT_EQ(testing::runWatched(lastPoint).outcome, RunOutcome::saved);
  ASSERT_EQ(lastPoint.shown.size(), 1u);
  const Canvas& screen = lastPoint.shown.front().canvas;

  const std::string golden = testing::goldenPath("default-pass.png").string();
  if (updatingGoldens()) {
    savePng(screen, golden);
    GTEST_SKIP() << "rewrote " << golden << ": look at it before committing it";
  }
  EXPECT_TRUE(canvasesMatch(screen, loadPng(golden)));
}

}  // namespace
}  // namespace orbiform
