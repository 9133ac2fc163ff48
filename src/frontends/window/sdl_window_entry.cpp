// The window module's entry point, looked up by name when the program finds a display.
#include "frontends/window/sdl_window.h"
#include "frontends/window_front_end.h"

extern "C" orbiform::WindowFrontEnd* ORBIFORM_OPEN_WINDOW_NAME(ORBIFORM_BUILD_STAMP)(
    const char* documentPath) {
  return orbiform::SdlWindow::open(true, documentPath).release();
}
