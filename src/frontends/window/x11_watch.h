#pragma once

union SDL_Event;
struct SDL_Window;

namespace orbiform {

// Watches a window on an X display for what ends it from outside: the window destroyed by
// another client (xdotool windowclose, xkill of the window) or the display's connection lost
// (the server gone, the client killed). Either ends the run as a closed window does, never by
// Xlib's default handlers, which print and exit. Does nothing on other video drivers.
class X11Watch {
 public:
  // Takes Xlib's error handler from now on. Made before SDL starts: SDL puts back the handler
  // it found as it quits, before it closes the display, so the errors the closing still reads
  // (requests that named the window after it was gone) come here, not to Xlib's own handler.
  X11Watch();
  ~X11Watch();
  X11Watch(const X11Watch&) = delete;
  X11Watch& operator=(const X11Watch&) = delete;

  // Starts watching the window; before anything is drawn in it.
  void watch(SDL_Window* window);
  // True for the event that tells the window is gone.
  bool destroyedBy(const SDL_Event& event) const;
  // The window is gone or its display no longer answers.
  bool lost() const;
  // The display no longer answers: every further call on it would wait for ever.
  bool connectionLost() const { return m_connectionLost; }

 private:
  bool m_watching = false;
  bool m_connectionLost = false;

  static void connectionLost(void* display, void* watch);
};

}  // namespace orbiform
