// A module planted where the program might load it: its constructor leaves the file named by
// ORBIFORM_PLANTED_MARKER, so a test sees whether any of its code ran. It holds this build's
// stamp, or another build's when built with PLANTED_OTHER_BUILD.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "frontends/window_module_entry.h"

namespace {

[[gnu::constructor]] void leaveMarker() {
  const char* marker = std::getenv("ORBIFORM_PLANTED_MARKER");
  if (marker != nullptr) {
    const int fd = ::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

}  // namespace

#ifdef PLANTED_OTHER_BUILD
extern "C" [[gnu::used]] const char plantedStamp[] = ORBIFORM_MODULE_STAMP_PREFIX "0000000000000";
#else
extern "C" [[gnu::used]] const char plantedStamp[] = ORBIFORM_MODULE_STAMP_TEXT;
#endif
