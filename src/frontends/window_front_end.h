#pragma once

#include <memory>

#include "screen/keyboard.h"
#include "screen/presenter.h"

namespace orbiform {

class Screen;

// A front end with a window: it takes the answers, shows the run as it goes, and keeps the
// last screen up until the user has read it.
class WindowFrontEnd : public Keyboard, public Presenter {
 public:
  // After the run: shows the screen until a key is pressed, the window is closed or an
  // interrupt signal comes.
  virtual void waitForDismissal(const Screen& screen) = 0;
};

// The window lives in a module of its own beside the program, so that a run without a display
// never loads the desktop's libraries. Loaded only from the program's own folder.
class WindowModule {
 public:
  // No value when the module is missing or no window can be opened: the caller then uses the
  // text stream. Prints nothing.
  static std::unique_ptr<WindowModule> open();
  ~WindowModule();

  WindowModule(const WindowModule&) = delete;
  WindowModule& operator=(const WindowModule&) = delete;

  WindowFrontEnd& window() { return *m_window; }

 private:
  WindowModule(void* handle, std::unique_ptr<WindowFrontEnd> window);

  void* m_handle;
  std::unique_ptr<WindowFrontEnd> m_window;  // destroyed before the module is let go
};

// The module's one entry point: a new window, or null when none can be opened.
extern "C" using OpenWindowFunction = WindowFrontEnd * ();
inline constexpr const char* openWindowSymbol = "orbiformOpenWindow";
inline constexpr const char* windowModuleName = "orbiform-window.so";

}  // namespace orbiform
