#include <gtest/gtest.h>

#include <vector>

#include "support/option_abbreviations.h"
#include "wld/command_line.h"

namespace orbiform::wld {
namespace {

// Every abbreviation that resolves today keeps resolving to its option, whatever options come.
TEST(WldCommandLine, AbbreviationsKeepTheirOptions) {
  const struct {
    Command command;
    std::vector<testing::Abbreviation> abbreviations;
  } cases[] = {
      {Command::none, {{"help", "h"}, {"version", "v"}}},
      {Command::check, {{"json", "j"}, {"from", "f"}, {"help", "h"}, {"version", "v"}}},
      {Command::convert,
       {{"normals", "n"},
        {"binary", "b"},
        {"triangles", "tr"},
        {"up", "u"},
        {"to", "to"},
        {"from", "f"},
        {"help", "h"},
        {"version", "v"}}},
  };
  for (const auto& [command, abbreviations] : cases) {
    SCOPED_TRACE(static_cast<int>(command));
    testing::expectAbbreviationsResolve(optionsOf(command), abbreviations);
  }
}

}  // namespace
}  // namespace orbiform::wld
