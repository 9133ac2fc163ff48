/*
 * Assembles the version text from the program's name, the package version and the commit; an empty
 * commit selects the sentence that says none is recorded.
 */
#include "system/build_commit.h"

namespace orbiform {

std::string versionText(std::string_view program, std::string_view commit) {
  std::string text(program);
  if (program != "orbiform") {
    text += " (orbiform)";
  }
  text += " ";
  text += packageVersion();
  text += "\n";
  if (commit.empty()) {
    text += "Built outside a git checkout, so no commit is recorded.\n";
  } else {
    text += "Built from commit ";
    text += commit;
    text += ".\n";
  }
  text +=
      "Copyright 2026 The Orbiform developers.\n"
      "Free software under the MIT (Expat) licence.\n";
  return text;
}

}  // namespace orbiform
