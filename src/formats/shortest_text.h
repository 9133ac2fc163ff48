#pragma once

#include <string>

namespace orbiform::formats {

// The shortest text that reads back as the same value.
std::string shortestText(double value);

}  // namespace orbiform::formats
