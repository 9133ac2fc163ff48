// The world file's records read on a thread of their own, against the same read inline.
#include "wld/check/parsed_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_source.h"
#include "support/world_file_bytes.h"

namespace orbiform::wld {
namespace {

using testing::MemorySource;

// Every record as text, or the error where the text failed.
std::string recordsOf(const std::string& bytes, bool ownThread) {
  MemorySource source(bytes, 4096);
  std::string out;
  try {
    ParsedText text(source, ownThread);
    text.forEach([&](const WorldFileRecord& r) {
      out += std::to_string(static_cast<int>(r.kind)) + " " + std::to_string(r.line) + " " +
             std::to_string(r.index) + " " + std::to_string(r.vertex.x) + " " +
             std::to_string(r.vertex.z);
      for (const std::uint64_t corner : r.corners) {
        out += " " + std::to_string(corner);
      }
      out += "\n";
    });
    out += std::to_string(text.lineFeedOnlyLines());
  } catch (const WorldFileSyntaxError& error) {
    out +=
        std::to_string(error.line()) + ":" + std::to_string(error.column()) + ": " + error.what();
  }
  return out;
}

TEST(ParsedText, OnItsOwnThreadTheSameRecordsAndErrorsAsInline) {
  const std::string sphere = testing::worldFileBytes(testing::sphereSettings(127, 60, 40, 2));
  const std::string cut = sphere.substr(0, sphere.size() * 2 / 3);
  std::string lineFeeds = sphere;
  lineFeeds.erase(lineFeeds.find("\r\n"), 1);
  const std::string* files[] = {&sphere, &cut, &lineFeeds};
  for (const std::string* bytes : files) {
    EXPECT_EQ(recordsOf(*bytes, true), recordsOf(*bytes, false));
  }
  EXPECT_EQ(recordsOf(sphere, true).substr(0, 2), "0 ");
  EXPECT_NE(recordsOf(cut, true).find("found the end of the file"), std::string::npos);
  EXPECT_EQ(recordsOf(lineFeeds, true).back(), '1');
}

}  // namespace
}  // namespace orbiform::wld
