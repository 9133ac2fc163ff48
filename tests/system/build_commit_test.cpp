#include "system/build_commit.h"

#include <gtest/gtest.h>

namespace orbiform {
namespace {

// The package's version for both programs, and a build outside git said so in words.
TEST(VersionText, NamesThePackageAndWhereTheBuildCameFrom) {
  const std::string version = packageVersion();
  ASSERT_FALSE(version.empty());
  const std::string licence =
      "Copyright 2026 The Orbiform developers.\nFree software under the MIT (Expat) licence.\n";
  EXPECT_EQ(versionText("orbiform", "0123456789ab"),
            "orbiform " + version + "\nBuilt from commit 0123456789ab.\n" + licence);
  EXPECT_EQ(versionText("wld", ""), "wld (orbiform) " + version +
                                        "\nBuilt outside a git checkout, so no commit is "
                                        "recorded.\n" +
                                        licence);
}

}  // namespace
}  // namespace orbiform
