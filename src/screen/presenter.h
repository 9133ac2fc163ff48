#pragma once

namespace orbiform {

class Screen;

// A front end that shows the screen while the program works. The preview asks it at every
// point of the vertex pass whether a frame is due, and brings the screen up to date before
// it is shown.
class Presenter {
 public:
  virtual ~Presenter() = default;
  // Told right before the vertex pass how many points it will have (a huge count may be
  // rounded), so that a front end can pace what it shows.
  virtual void beginPass(double /*pointCount*/) {}
  // Must be cheap: it is asked once a point.
  virtual bool frameDue() = 0;
  // Shows the screen as it is now.
  virtual void present(const Screen& screen) = 0;
  // Asked now and then while the screen stands still (the polygon pass), so that the front
  // end can keep answering its user.
  virtual void keepResponsive(const Screen& /*screen*/) {}
  // Told once the vertex pass is over: the screen stands still until the file is saved.
  virtual void savingBegins() {}
};

}  // namespace orbiform
