/*
 * Opens its own connection to the named display, sends the window one client message built from
 * the window manager protocol atoms, and disconnects.
 */
#include "support/window_manager_close.h"

#include <X11/Xlib.h>

namespace orbiform::testing {

bool askWindowToClose(const std::string& displayName, unsigned long window) {
  Display* display = XOpenDisplay(displayName.c_str());
  if (display == nullptr) {
    return false;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // True means that Xlib could send the event, not that the window has closed.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XCloseDisplay(display);
  return sent;
}

}  // namespace orbiform::testing
