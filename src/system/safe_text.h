#pragma once

#include <string>
#include <string_view>

namespace orbiform {

// The text with every control character shown as '?': C0, DEL and C1 (U+0080 to U+009F),
// whether written as UTF-8 or as lone bytes that are not part of a UTF-8 character, so that
// nothing a user typed or named reaches a terminal as a command. Every other byte stays.
std::string safeText(std::string_view text);

}  // namespace orbiform
