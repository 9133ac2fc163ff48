/*
 * Tells a person at the terminal why plain text is used.
 */
#include "frontends/text_stream_reason.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "system/safe_text.h"

namespace orbiform {

void sayWhyTextStream(std::string_view reason) {
  if (::isatty(STDERR_FILENO) != 1) {
    return;
  }
  // Only the reason is filtered, so the closing line break survives.
  const std::string line = "orbiform: using the text stream: " + safeText(reason) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace orbiform
