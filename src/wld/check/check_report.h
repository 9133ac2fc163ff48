#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/shortest_text.h"
#include "wld/check/check.h"

namespace orbiform::wld {

// The short table a person reads, one field a line.
std::string formatCheckTable(std::string_view file, const CheckReport& report);
// One JSON object for scripts (shape in the README).
std::string formatCheckJson(std::string_view file, const CheckReport& report);
// The JSON of a file that could not be judged: "status" "unreadable" or "malformed"; line and
// column only for malformed text (0 leaves them out).
std::string formatErrorJson(std::string_view file, std::string_view status,
                            std::string_view message, std::uint64_t line, std::uint64_t column);

}  // namespace orbiform::wld
