#pragma once

#include <string>

namespace orbiform::wld {

// What wld --help prints on standard output, its formats from the format table, ending with a
// line end.
std::string helpText();

}  // namespace orbiform::wld
