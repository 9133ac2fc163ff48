// The window module's entry point, looked up by name when the program finds a display.
#include "frontends/window/sdl_window.h"
#include "frontends/window_module_entry.h"

extern "C" orbiform::WindowFrontEnd* ORBIFORM_OPEN_WINDOW_NAME(ORBIFORM_BUILD_STAMP)(
    const char* documentPath) {
  return orbiform::SdlWindow::open(true, documentPath).release();
}

// Read from the module's file by the program before it loads it: a module of another build
// is never loaded.
extern "C" [[gnu::used]] const char orbiformWindowModuleStamp[] = ORBIFORM_MODULE_STAMP_TEXT;
