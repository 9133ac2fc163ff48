#pragma once

#include <string>
#include <string_view>

namespace orbiform {

// The text with every control character shown as '?': C0, DEL and C1 (U+0080 to U+009F),
// whether written as UTF-8 or as lone bytes that are not part of a UTF-8 character, so that
// nothing a user typed or named reaches a terminal as a command. Every other byte stays.
std::string safeText(std::string_view text);

// The text as one JSON string, quotes included: '"' and '\' escaped, C0 controls and DEL as
// \u00XX, and every byte that is not part of well-formed UTF-8 as U+FFFD, so that the result
// is valid JSON whatever the bytes.
std::string jsonString(std::string_view text);

}  // namespace orbiform
