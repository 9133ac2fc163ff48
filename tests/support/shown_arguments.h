#pragma once

#include <span>
#include <string>

namespace orbiform::testing {

// A command line for a test's trace, each word bracketed so that empty and spaced ones show:
// "[--type] [] ".
inline std::string shownArguments(std::span<const std::string> arguments) {
  std::string text;
  for (const std::string& argument : arguments) {
    text += "[" + argument + "] ";
  }
  return text;
}

}  // namespace orbiform::testing
