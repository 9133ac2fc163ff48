#pragma once

// What the window module and the program that loads it agree on: the module's entry point and
// the stamp of the build it belongs to.

#include "frontends/window_front_end.h"

namespace orbiform {

// The module's one entry point: a new window titled with the path the world file goes to, or
// null when none can be opened. Its name carries the build's stamp.
extern "C" using OpenWindowFunction = WindowFrontEnd * (const char* documentPath);
#define ORBIFORM_OPEN_WINDOW_NAME(stamp) ORBIFORM_OPEN_WINDOW_NAME_OF(stamp)
#define ORBIFORM_OPEN_WINDOW_NAME_OF(stamp) orbiformOpenWindow_##stamp
#define ORBIFORM_TEXT_OF(name) ORBIFORM_TEXT(name)
#define ORBIFORM_TEXT(name) #name
// The text a module of this build holds among its bytes (with its terminating null), found in
// the file before the module is loaded.
#define ORBIFORM_MODULE_STAMP_PREFIX "orbiform window module of build "
#define ORBIFORM_MODULE_STAMP_TEXT \
  ORBIFORM_MODULE_STAMP_PREFIX ORBIFORM_TEXT_OF(ORBIFORM_BUILD_STAMP)
inline constexpr const char* openWindowSymbol =
    ORBIFORM_TEXT_OF(ORBIFORM_OPEN_WINDOW_NAME(ORBIFORM_BUILD_STAMP));

}  // namespace orbiform
