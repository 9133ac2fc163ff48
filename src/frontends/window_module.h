#pragma once

#include <memory>
#include <string>

#include "frontends/window_front_end.h"

namespace orbiform {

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

}  // namespace orbiform
