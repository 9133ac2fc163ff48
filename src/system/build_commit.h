#pragma once

#include <string>
#include <string_view>

namespace orbiform {

// The commit the program was built from ("-modified" after it when the tree had changes), or
// empty when it was built outside a git checkout.
const char* buildCommit();
// The version of the package the program belongs to, as the package names it.
const char* packageVersion();

// What --version prints, each line ended: the program, its package (when the program's name
// is not the package's) and its version, GNU style ("wld (orbiform) 1.1"); where it was built
// from (`commit`, empty outside git); the copyright and the licence.
std::string versionText(std::string_view program, std::string_view commit = buildCommit());

}  // namespace orbiform
