// The window on a virtual X display, let go while an X error that names it is still unread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "frontends/window/sdl_window.h"
#include "support/machine_wants.h"
#include "support/polling.h"
#include "support/virtual_display.h"

// Last: Xlib's macros (None, Bool) would stand for words of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace orbiform {
namespace {

SDL_Window* theWindow() {
  for (Uint32 id = 1; id < 16; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) {
      return window;
    }
  }
  return nullptr;
}

// While the window is let go, each window event SDL sends makes a request that fails: it
// names the window as a pixmap. The last come after SDL's last read of the connection.
struct FailingRequests {
  Display* display = nullptr;
  Window window = 0;
  bool on = false;
};

int SDLCALL failLater(void* requests, SDL_Event* event) {
  const auto* failing = static_cast<FailingRequests*>(requests);
  if (failing->on && event->type == SDL_WINDOWEVENT) {
    XFreePixmap(failing->display, failing->window);
    XFlush(failing->display);
  }
  return 1;
}

// Opens the window on `display` and lets it go, the failing requests made meanwhile; exits
// with status 0 once it is gone.
[[noreturn]] void letGoWithErrorsUnread(const std::string& display) {
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("SDL_VIDEODRIVER");
  std::unique_ptr<SdlWindow> window = SdlWindow::open(true);
  SDL_Window* shown = theWindow();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || shown == nullptr || SDL_GetWindowWMInfo(shown, &info) != SDL_TRUE) {
    std::_Exit(3);
  }
  FailingRequests failing{info.info.x11.display, info.info.x11.window, true};
  SDL_AddEventWatch(failLater, &failing);
  window.reset();
  std::exit(0);
}

// SDL sends some requests on a connection of its own, read only as SDL quits; one that
// names the window after it is gone fails there. Such an error, as any that names the window
// and is read as the display closes, is expected: the run ends as it would have, not by
// Xlib's own handler, which prints the error and exits with status 1.
TEST(X11Watch, AnErrorReadAsTheDisplayClosesIsExpected) {
  if (!testing::findTool("Xvfb")) {
    ORBIFORM_SKIP_FOR_WANT_OF(std::string("Xvfb is missing: run scripts/setup with ") +
                              "ORBIFORM_SETUP_EXTRA=\"xvfb xdotool x11-apps libx11-dev\"");
  }
  const testing::VirtualDisplay display;
  EXPECT_EXIT(letGoWithErrorsUnread(display.name()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orbiform
