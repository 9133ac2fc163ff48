#pragma once

#include <string>

namespace orbiform {

// What --help and --version print on standard output, each ending with a line end.
std::string helpText();
std::string versionText();

}  // namespace orbiform
