#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "screen/keyboard.h"
#include "screen/presenter.h"

namespace orbiform {

class Screen;

// A front end with a window: it takes the answers, shows the run as it goes, and keeps the
// last screen up until the user has read it.
class WindowFrontEnd : public Keyboard, public Presenter {
 public:
  // After the run: shows the screen until a key is pressed, the window is closed or an
  // interrupt signal comes. reason, when given, says in the title why the run ended.
  virtual void waitForDismissal(const Screen& screen, std::string_view reason = {}) = 0;
};

// The window lives in a module of its own, so that a run without a display never loads the
// desktop's libraries. The program finds it from its own file: where the install puts it
// (../lib/<multiarch>/orbiform/ from the program's folder), else beside the program, where a
// build makes it. Nothing else (the environment, the current directory) can choose it.
class WindowModule {
 public:
  // No value when the module is missing, not trusted, of another build, or no window can be
  // opened: the caller then uses another front end. whyNot then says why (empty when the
  // module loaded but no window opened). Prints nothing. documentPath: where the world file
  // goes, for the title.
  static std::unique_ptr<WindowModule> open(const std::string& documentPath, std::string& whyNot);
  // Why open() would find no module to load (missing, not trusted, of another build); empty
  // when it would. Loads nothing and opens no window.
  static std::string refusal();
  // Loads the module at `path` once it is found trusted (TrustedFile) and of this build by the
  // stamp in its bytes; until then none of its code runs. Null with the reason otherwise.
  static void* load(const std::string& path, std::string& whyNot);
  ~WindowModule();

  WindowModule(const WindowModule&) = delete;
  WindowModule& operator=(const WindowModule&) = delete;

  WindowFrontEnd& window() { return *m_window; }

 private:
  WindowModule(void* handle, std::unique_ptr<WindowFrontEnd> window);

  void* m_handle;
  std::unique_ptr<WindowFrontEnd> m_window;  // destroyed before the module is let go
};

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
