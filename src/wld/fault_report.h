#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "wld/command_line.h"

namespace orbiform::wld {

// What wld says of a fault that kept a command from its end: the lines for standard error,
// and for a report in JSON its status ("malformed" or "unreadable"), its message and its
// place (0 where none is known).
struct FaultReport {
  std::vector<std::string> lines;
  std::string_view status;
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// The report of `fault`, met reading FILE (shown as `name`, in the format `input`) or writing
// the output; any other fault (an interrupt, a want of memory) is thrown again.
FaultReport reportOf(const std::string& name, const InputFormat& input,
                     const std::exception_ptr& fault);

}  // namespace orbiform::wld
