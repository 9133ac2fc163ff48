#pragma once

#include <string_view>

namespace orbiform {

// Says why the run goes to the text stream when the user could have expected another front
// end: one line on standard error, "orbiform: using the text stream: <reason>", control
// characters shown as '?'. Only when standard error is a terminal, where a person reads it.
void sayWhyTextStream(std::string_view reason);

}  // namespace orbiform
