#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/frame_pacer.h"
#include "frontends/window/x11_watch.h"
#include "frontends/window_front_end.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace orbiform {

class Screen;

// The front end for a desktop: a window that shows the screen's canvas through the palette,
// scaled by a whole factor with nearest-neighbour pixels, and takes the answers typed into it.
class SdlWindow final : public WindowFrontEnd {
 public:
  // At most this many frames a second; a small pass is spread over about a second (FramePacer).
  static constexpr int framesPerSecond = 60;

  // No value when no window can be opened (no video driver, no display): the caller then
  // uses another front end. Prints nothing. realDisplayOnly: also none where SDL can only
  // fall back to a driver that shows nothing and reads no keys (anything but x11 or wayland).
  // documentPath, when given, follows the program's name in the title.
  static std::unique_ptr<SdlWindow> open(bool realDisplayOnly = false,
                                         std::string_view documentPath = {});

  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // The cursor blinks at this pace while an answer is typed: this long on, as long off.
  static constexpr std::chrono::milliseconds cursorBlink{300};

  // Printable ASCII is echoed at the cursor, as far as the row goes; Backspace takes the last
  // character back, Enter ends the line. Meanwhile the screen's cursor blinks, and is off
  // again once the line is read. Closing the window, or its being destroyed from outside, and
  // Ctrl-C request SIGINT; a display that no longer answers, SIGHUP. Either throws
  // Interrupted, here and while frames are shown.
  std::optional<std::string> readLine(Screen& screen) override;

  // The pass's number of points decides its pacing.
  void beginPass(double pointCount) override;
  bool frameDue() override;
  // Also handles what happened in the window since the last frame.
  void present(const Screen& screen) override;
  // A frame now and then after the pass, unpaced, so that a close or Ctrl-C is seen at once.
  void keepResponsive(const Screen& screen) override;

  // The title says the file is being saved, until the end screen's replaces it.
  void savingBegins() override;

  void waitForDismissal(const Screen& screen, std::string_view reason = {}) override;

  std::string title() const;
  // The whole factor the canvas is shown at in the window as it is now.
  int scale() const;
  // The window's pixels as last presented, 0xRRGGBB each, row by row from the top left.
  std::vector<std::uint32_t> readPixels(int& width, int& height) const;

 private:
  using Clock = std::chrono::steady_clock;
  // SDL's video, started and stopped with the window.
  struct Video {
    Video() = default;
    ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
  };
  struct Destroy {
    void operator()(SDL_Window* window) const;
    void operator()(SDL_Renderer* renderer) const;
    void operator()(SDL_Texture* texture) const;
  };

  SdlWindow() = default;

  void draw(const Screen& screen);
  // A frame of the pass: the events that came meanwhile, then the screen.
  void showPassFrame(const Screen& screen);
  // What an event asks of the one waiting for keys; F12 is handled here.
  enum class Request { none, endLine, erase, anyKey, close, hangUp, interrupt };
  static void endRunIfAsked(Request request);
  Request handle(const SDL_Event& event, const Screen& screen);
  // What ends the run when the window is gone from outside.
  Request lostWindow() const;
  // Waits for the next event, putting the title back when its moment is over and blinking
  // the cursor of `typing`, when given. False: an interrupt signal came instead.
  bool waitEvent(SDL_Event& event, Screen* typing = nullptr);
  // The cursor on, and on for a whole blink from now.
  void restartBlink(Screen& screen);
  void saveSnapshot(const Screen& screen);
  void setTitle(const std::string& title);
  void restoreTitleWhenDue();

  // Declared in the order of creation: destroyed in reverse, SDL last; the X errors that
  // closing the display may still bring are expected until then.
  X11Watch m_x11;
  std::unique_ptr<Video> m_video;
  std::unique_ptr<SDL_Window, Destroy> m_window;
  std::unique_ptr<SDL_Renderer, Destroy> m_renderer;
  std::unique_ptr<SDL_Texture, Destroy> m_texture;
  std::vector<std::uint32_t> m_frame;

  std::string m_title;
  std::optional<Clock::time_point> m_titleRestoreAt;
  Clock::time_point m_blinkAt;

  FramePacer m_pacer{framesPerSecond};
};

}  // namespace orbiform
