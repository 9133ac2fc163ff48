#pragma once

namespace orbiform {

class Screen;

// A front end that shows the screen while the program works. The preview asks it at every
// point of the vertex pass whether a frame is due, and brings the screen up to date before
// it is shown.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Must be cheap: it is asked once a point.
  virtual bool frameDue() = 0;
  // Shows the screen as it is now.
  virtual void present(const Screen& screen) = 0;
};

}  // namespace orbiform
