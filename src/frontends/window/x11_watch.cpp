#include "frontends/window/x11_watch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace orbiform {

namespace {

// Xlib's error handler is one for the whole process and takes no context of its own: what it
// needs lives here, set while one window is watched (the module opens one window a run).
struct ErrorHandlerState {
  std::atomic<unsigned long> window{0};
  std::atomic<bool> gone{false};
  std::atomic<XErrorHandler> previous{nullptr};
  std::atomic<XIOErrorHandler> previousConnection{nullptr};
};

ErrorHandlerState& handlerState() {
  static ErrorHandlerState state;
  return state;
}

// Requests that name the watched window fail once another client has destroyed it, and more
// fail while the window's resources are let go: those are expected, not fatal.
int onError(Display* display, XErrorEvent* error) {
  ErrorHandlerState& state = handlerState();
  const unsigned long window = state.window.load();
  if (state.gone.load() || (window != 0 && error->resourceid == window)) {
    return 0;
  }
  const XErrorHandler previous = state.previous.load();
  return previous != nullptr ? previous(display, error) : 0;
}

// The message Xlib's own handler prints is replaced by the run's ending.
int onConnectionError(Display* /*display*/) {
  return 0;
}

}  // namespace

X11Watch::X11Watch() {
  ErrorHandlerState& state = handlerState();
  state.window = 0;
  state.gone = false;
  state.previous = XSetErrorHandler(onError);
}

X11Watch::~X11Watch() {
  ErrorHandlerState& state = handlerState();
  XSetErrorHandler(state.previous.load());
  if (m_watching) {
    XSetIOErrorHandler(state.previousConnection.load());
  }
  state.window = 0;
  state.gone = false;
}

void X11Watch::watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return;
  }
  ErrorHandlerState& state = handlerState();
  state.window = info.info.x11.window;
  state.gone = false;
  state.previousConnection = XSetIOErrorHandler(onConnectionError);
  XSetIOErrorExitHandler(
      info.info.x11.display, [](Display* display, void* watch) { connectionLost(display, watch); },
      this);
  // The window's destruction comes as an X event that SDL passes on only when asked.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  m_watching = true;
}

void X11Watch::connectionLost(void* /*display*/, void* watch) {
  static_cast<X11Watch*>(watch)->m_connectionLost = true;
  handlerState().gone = true;
}

bool X11Watch::destroyedBy(const SDL_Event& event) const {
  if (!m_watching || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  ErrorHandlerState& state = handlerState();
  if (x.type == DestroyNotify && x.xdestroywindow.window == state.window.load()) {
    state.gone = true;
    return true;
  }
  return false;
}

bool X11Watch::lost() const {
  return m_connectionLost || (m_watching && handlerState().gone.load());
}

}  // namespace orbiform
