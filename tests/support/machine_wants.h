#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

// What a test needs of the machine beyond the build (a pseudo-terminal, a display server, a
// tool), found out before the test starts, so that it is skipped at once with the reason
// rather than waiting for what cannot come. Under ORBIFORM_NO_SKIP=1, which continuous
// integration sets where everything is installed, such a skip is a failure instead.
namespace orbiform::testing {

inline bool skipsForWantAllowed() {
  const char* value = std::getenv("ORBIFORM_NO_SKIP");
  return value == nullptr || std::string(value) != "1";
}

// Why no pseudo-terminal can be made here (no /dev/ptmx, or no /dev/pts to open its other
// end from), or nothing.
inline std::optional<std::string> pseudoTerminalMissing() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    return "no pseudo-terminal can be made here (/dev/ptmx: " + std::string(std::strerror(errno)) +
           ")";
  }
  std::optional<std::string> missing;
  const char* name =
      ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
  const int other = name != nullptr ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (other < 0) {
    missing = "no pseudo-terminal can be made here (" +
              std::string(name != nullptr ? name : "/dev/pts") + ": " + std::strerror(errno) + ")";
  } else {
    ::close(other);
  }
  ::close(master);
  return missing;
}

}  // namespace orbiform::testing

// Skips the test for want of `reason` (a std::string), or fails it under ORBIFORM_NO_SKIP=1.
#define ORBIFORM_SKIP_FOR_WANT_OF(reason)                                         \
  do {                                                                            \
    const std::string orbiformWant = (reason);                                    \
    if (::orbiform::testing::skipsForWantAllowed()) {                             \
      GTEST_SKIP() << orbiformWant;                                               \
    }                                                                             \
    FAIL() << orbiformWant << " (ORBIFORM_NO_SKIP=1: this machine must have it)"; \
  } while (false)
