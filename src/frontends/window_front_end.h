#pragma once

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

}  // namespace orbiform
