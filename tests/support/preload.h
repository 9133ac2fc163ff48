#pragma once

#include <string>

namespace orbiform::testing {

// The LD_PRELOAD that puts `shim` between a built program and the C library. A program built
// with the address sanitizer loads the sanitizer's runtime before every other library, so it
// comes first there.
inline std::string preloading(const std::string& shim) {
#if defined(__SANITIZE_ADDRESS__)
  return std::string(ORBIFORM_SANITIZER_RUNTIME) + ":" + shim;
#else
  return shim;
#endif
}

}  // namespace orbiform::testing
