#pragma once

#include <string>

namespace orbiform::testing {

// Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW); false
// when the display cannot be reached. Xlib stays in its own file: its macros clash with
// GoogleTest's names.
bool askWindowToClose(const std::string& displayName, unsigned long window);

}  // namespace orbiform::testing
