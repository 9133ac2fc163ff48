#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orbiform::testing {

// What a tool run to its end gave: its standard output, and its exit status (-1 when a signal
// ended it, 127 when it could not be started).
struct ToolRun {
  int status = -1;
  std::string output;
};

// Runs a tool found on PATH to its end, its standard input and standard error /dev/null, with
// `environment` set for it.
ToolRun runTool(const std::vector<std::string>& arguments,
                const std::vector<std::pair<std::string, std::string>>& environment = {});

}  // namespace orbiform::testing
