#pragma once

namespace orbiform {

// The commit the program was built from ("-modified" after it when the tree had changes), or
// "unknown" when it was built outside git.
const char* buildCommit();

}  // namespace orbiform
