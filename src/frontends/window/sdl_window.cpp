#include "frontends/window/sdl_window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "frontends/png_file.h"
#include "screen/canvas.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "system/file_error.h"
#include "system/interrupts.h"

namespace orbiform {

namespace {

constexpr const char* runTitle = "Orbiform";
constexpr const char* dismissRequest = "press any key to close";
constexpr const char* savingNote = " - saving";
constexpr auto notedTitleTime = std::chrono::seconds(2);

// The palette as the texture's pixels: opaque 0xAARRGGBB.
constexpr std::array<std::uint32_t, paletteSize> texturePalette = [] {
  std::array<std::uint32_t, paletteSize> colours{};
  for (std::size_t index = 0; index < colours.size(); ++index) {
    const Rgb& rgb = pcPalette[index];
    colours[index] = 0xFF000000U | std::uint32_t{rgb.red} << 16U | std::uint32_t{rgb.green} << 8U |
                     std::uint32_t{rgb.blue};
  }
  return colours;
}();

// The largest whole factor at which the canvas fits the area; 1 when even that does not fit.
int wholeFactor(int width, int height) {
  return std::max(1, std::min(width / Canvas::width, height / Canvas::height));
}

int desktopFactor() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    return 1;
  }
  return wholeFactor(usable.w, usable.h);
}

bool isPrintable(char character) {
  return character >= ' ' && character <= '~';
}

bool isModifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
      return true;
    default:
      return false;
  }
}

// The next free name orbiform-001.png, orbiform-002.png, ..., created here and now so that
// no other file is ever replaced. Returns the name and the descriptor open on it.
std::pair<std::string, int> createSnapshotFile() {
  for (int number = 1; number < 100'000; ++number) {
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "orbiform-%03d.png", number);
    const int fd = ::open(name.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      return {name.data(), fd};
    }
    if (errno != EEXIST) {
      throw FileError::fromErrno("Cannot create", name.data(), errno);
    }
  }
  throw FileError("Cannot create orbiform-NNN.png: every name is taken");
}

}  // namespace

SdlWindow::Video::~Video() {
  SDL_Quit();
}

void SdlWindow::Destroy::operator()(SDL_Window* window) const {
  SDL_DestroyWindow(window);
}
void SdlWindow::Destroy::operator()(SDL_Renderer* renderer) const {
  SDL_DestroyRenderer(renderer);
}
void SdlWindow::Destroy::operator()(SDL_Texture* texture) const {
  SDL_DestroyTexture(texture);
}

std::unique_ptr<SdlWindow> SdlWindow::open(bool realDisplayOnly, std::string_view documentPath) {
  // Its X11 watch first, which takes Xlib's errors before SDL starts.
  std::unique_ptr<SdlWindow> window(new SdlWindow);
  // Interrupt signals stay the program's own business.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return nullptr;
  }
  window->m_video = std::make_unique<Video>();
  // Where no display answers, SDL falls back to drivers that show nothing and read no keys:
  // only a real display counts, otherwise the text stream takes over.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (realDisplayOnly && (driver == nullptr || (std::strcmp(driver, "x11") != 0 &&
                                                std::strcmp(driver, "wayland") != 0))) {
    return nullptr;
  }

  // The title says where the file goes: the folder a desktop started the program in is
  // nowhere else to be seen.
  std::string title = runTitle;
  if (!documentPath.empty()) {
    title += " - " + std::string(documentPath);
  }
  const int factor = desktopFactor();
  window->m_window.reset(SDL_CreateWindow(
      title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Canvas::width * factor,
      Canvas::height * factor, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
  if (!window->m_window) {
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window->m_window.get(), Canvas::width, Canvas::height);
  window->m_renderer.reset(SDL_CreateRenderer(window->m_window.get(), -1, 0));
  if (!window->m_renderer) {
    window->m_renderer.reset(SDL_CreateRenderer(window->m_window.get(), -1, SDL_RENDERER_SOFTWARE));
  }
  if (!window->m_renderer) {
    return nullptr;
  }
  window->m_texture.reset(SDL_CreateTexture(window->m_renderer.get(), SDL_PIXELFORMAT_ARGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, Canvas::width,
                                            Canvas::height));
  if (!window->m_texture) {
    return nullptr;
  }
  SDL_SetTextureScaleMode(window->m_texture.get(), SDL_ScaleModeNearest);
  // The window SDL keeps once the renderer is made: one destroyed from outside ends the run.
  window->m_x11.watch(window->m_window.get());
  // Shown only now: a renderer that needs another kind of window makes SDL replace the first
  // one, which the desktop (and a user's focus) would otherwise see come and go.
  SDL_ShowWindow(window->m_window.get());
  window->m_frame.resize(static_cast<std::size_t>(Canvas::width * Canvas::height));
  window->m_title = title;
  SDL_StartTextInput();
  return window;
}

SdlWindow::~SdlWindow() {
  if (m_x11.lost()) {
    // Letting go of a window that another client destroyed fails request by request, and on
    // a display that no longer answers it waits for ever: it is all left as it is, for the
    // end of the process, which comes next.
    static_cast<void>(m_texture.release());
    static_cast<void>(m_renderer.release());
    static_cast<void>(m_window.release());
    static_cast<void>(m_video.release());
  }
}

int SdlWindow::scale() const {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(m_renderer.get(), &width, &height);
  return wholeFactor(width, height);
}

void SdlWindow::draw(const Screen& screen) {
  // An overlay goes over a copy: the canvas, and so F12's pictures, stay without it.
  std::optional<Canvas> overlaid;
  if (screen.overlay()) {
    overlaid.emplace(screen.canvas());
    screen.drawOverlay(*overlaid);
  }
  const Canvas& shown = overlaid ? *overlaid : screen.canvas();
  const auto pixels = shown.pixels();
  std::transform(pixels.begin(), pixels.end(), m_frame.begin(),
                 [](std::uint8_t colour) { return texturePalette[colour & 0x0FU]; });
  if (screen.cursorShown()) {
    const CursorMark mark = screen.cursorMark();
    for (int y = mark.y; y < mark.y + mark.height; ++y) {
      const auto row = m_frame.begin() + y * Canvas::width;
      std::fill(row + mark.x, row + mark.x + mark.width, texturePalette[mark.colour & 0x0FU]);
    }
  }
  SDL_UpdateTexture(m_texture.get(), nullptr, m_frame.data(),
                    Canvas::width * static_cast<int>(sizeof(std::uint32_t)));

  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(m_renderer.get(), &width, &height);
  const int factor = wholeFactor(width, height);
  const SDL_Rect target{(width - Canvas::width * factor) / 2,
                        (height - Canvas::height * factor) / 2, Canvas::width * factor,
                        Canvas::height * factor};
  SDL_SetRenderDrawColor(m_renderer.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(m_renderer.get());
  SDL_RenderCopy(m_renderer.get(), m_texture.get(), nullptr, &target);
  SDL_RenderPresent(m_renderer.get());
}

std::vector<std::uint32_t> SdlWindow::readPixels(int& width, int& height) const {
  SDL_GetRendererOutputSize(m_renderer.get(), &width, &height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                    static_cast<std::size_t>(height));
  SDL_RenderReadPixels(m_renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                       width * static_cast<int>(sizeof(std::uint32_t)));
  for (std::uint32_t& pixel : pixels) {
    pixel &= 0x00FFFFFFU;
  }
  return pixels;
}

std::string SdlWindow::title() const {
  return SDL_GetWindowTitle(m_window.get());
}

void SdlWindow::setTitle(const std::string& title) {
  SDL_SetWindowTitle(m_window.get(), title.c_str());
}

void SdlWindow::restoreTitleWhenDue() {
  if (m_titleRestoreAt && Clock::now() >= *m_titleRestoreAt) {
    m_titleRestoreAt.reset();
    setTitle(m_title);
  }
}

void SdlWindow::saveSnapshot(const Screen& screen) {
  std::string note;
  try {
    const auto [name, fd] = createSnapshotFile();
    // Into the file just created under its new name: no other file can take its place.
    try {
      savePng(screen.canvas(), fd, name);
    } catch (const ImageError&) {
      ::close(fd);
      ::unlink(name.c_str());
      throw;
    }
    if (::close(fd) != 0) {
      const int error = errno;
      ::unlink(name.c_str());
      throw FileError::fromErrno("Cannot write", name, error);
    }
    note = "saved " + name;
  } catch (const std::runtime_error& error) {
    note = error.what();
  }
  setTitle(m_title + " - " + note);
  m_titleRestoreAt = Clock::now() + notedTitleTime;
}

void SdlWindow::restartBlink(Screen& screen) {
  screen.showCursor(true);
  m_blinkAt = Clock::now() + cursorBlink;
}

bool SdlWindow::waitEvent(SDL_Event& event, Screen* typing) {
  // SDL's wait does not wake for a signal, so it waits in short steps and looks in between.
  constexpr std::chrono::milliseconds signalCheckInterval(100);
  const auto until = [](Clock::time_point moment, std::chrono::milliseconds longest) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(moment - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), longest);
  };
  while (!interruptPending()) {
    // A window gone from outside, or a display that no longer answers, ends the wait as a
    // quit does; handle() tells which of the two it was.
    if (m_x11.lost()) {
      event.type = SDL_QUIT;
      return true;
    }
    restoreTitleWhenDue();
    auto timeout = signalCheckInterval;
    if (m_titleRestoreAt) {
      timeout = until(*m_titleRestoreAt, timeout);
    }
    if (typing != nullptr) {
      if (Clock::now() >= m_blinkAt) {
        typing->showCursor(!typing->cursorShown());
        m_blinkAt = Clock::now() + cursorBlink;
        draw(*typing);
      }
      timeout = until(m_blinkAt, timeout);
    }
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout.count())) != 0) {
      return true;
    }
  }
  return false;
}

SdlWindow::Request SdlWindow::handle(const SDL_Event& event, const Screen& screen) {
  switch (event.type) {
    case SDL_QUIT:
      return lostWindow();
    case SDL_WINDOWEVENT:
      return event.window.event == SDL_WINDOWEVENT_CLOSE ? Request::close : Request::none;
    case SDL_SYSWMEVENT:
      return m_x11.destroyedBy(event) ? Request::close : Request::none;
    case SDL_KEYDOWN: {
      const SDL_Keycode key = event.key.keysym.sym;
      if (key == SDLK_c && (event.key.keysym.mod & KMOD_CTRL) != 0) {
        return Request::interrupt;
      }
      if (key == SDLK_F12) {
        if (event.key.repeat == 0) {
          saveSnapshot(screen);
        }
        return Request::none;
      }
      if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        return Request::endLine;
      }
      if (key == SDLK_BACKSPACE) {
        return Request::erase;
      }
      return event.key.repeat == 0 && !isModifier(key) ? Request::anyKey : Request::none;
    }
    default:
      return Request::none;
  }
}

namespace {

// Ends the run the way the signal would.
[[noreturn]] void interruptWith(int signalNumber) {
  requestInterrupt(signalNumber);
  throwIfInterrupted();
  throw Interrupted(signalNumber);
}

}  // namespace

SdlWindow::Request SdlWindow::lostWindow() const {
  return m_x11.connectionLost() ? Request::hangUp : Request::close;
}

// A user who closes the window means what Ctrl-C means, and the shell then says nothing; only
// a display that went away is a hang-up. Other requests go on.
void SdlWindow::endRunIfAsked(Request request) {
  if (request == Request::close || request == Request::interrupt) {
    interruptWith(SIGINT);
  }
  if (request == Request::hangUp) {
    interruptWith(SIGHUP);
  }
}

namespace {

// The cursor shows only while a line is read, however the reading ends.
class CursorOffAfter {
 public:
  explicit CursorOffAfter(Screen& screen) : m_screen(screen) {}
  ~CursorOffAfter() { m_screen.showCursor(false); }
  CursorOffAfter(const CursorOffAfter&) = delete;
  CursorOffAfter& operator=(const CursorOffAfter&) = delete;

 private:
  Screen& m_screen;
};

}  // namespace

std::optional<std::string> SdlWindow::readLine(Screen& screen) {
  std::string line;
  // The characters fit up to the last column of the row they start on.
  const auto room = static_cast<std::size_t>(Screen::columns - screen.cursor().column + 1);
  const CursorOffAfter cursorOff(screen);
  restartBlink(screen);
  draw(screen);
  while (true) {
    SDL_Event event;
    if (!waitEvent(event, &screen)) {
      throwIfInterrupted();
    }
    do {
      if (event.type == SDL_TEXTINPUT) {
        for (const char* typed = event.text.text; *typed != '\0'; ++typed) {
          if (isPrintable(*typed) && line.size() < room) {
            screen.write(std::string_view(typed, 1));
            line.push_back(*typed);
          }
        }
        restartBlink(screen);
        continue;
      }
      const Request request = handle(event, screen);
      switch (request) {
        case Request::endLine:
          screen.showCursor(false);
          screen.write("", LineEnd::end);
          return line;
        case Request::erase:
          if (!line.empty()) {
            line.pop_back();
            screen.eraseBack();
          }
          restartBlink(screen);
          break;
        default:
          endRunIfAsked(request);
          break;
      }
    } while (SDL_PollEvent(&event) != 0);
    draw(screen);
  }
}

void SdlWindow::beginPass(double pointCount) {
  m_pacer.beginPass(pointCount);
}

bool SdlWindow::frameDue() {
  return m_pacer.frameDue();
}

void SdlWindow::present(const Screen& screen) {
  m_pacer.showFrame([&] { showPassFrame(screen); });
}

void SdlWindow::keepResponsive(const Screen& screen) {
  m_pacer.showStillFrame([&] { showPassFrame(screen); });
}

void SdlWindow::showPassFrame(const Screen& screen) {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    // Keys typed during the pass answer nothing; only the interrupts and F12 count.
    endRunIfAsked(handle(event, screen));
  }
  if (m_x11.lost()) {
    endRunIfAsked(lostWindow());
  }
  restoreTitleWhenDue();
  draw(screen);
}

void SdlWindow::savingBegins() {
  m_title += savingNote;
  if (!m_titleRestoreAt) {
    setTitle(m_title);
  }
}

void SdlWindow::waitForDismissal(const Screen& screen, std::string_view reason) {
  // Keys typed before the end screen was there must not dismiss it unseen.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  // The end screen first, then the title that asks for a key: whoever reads the title sees it.
  draw(screen);
  m_title = std::string(runTitle) + " - ";
  if (!reason.empty()) {
    m_title += std::string(reason) + " - ";
  }
  m_title += dismissRequest;
  if (!m_titleRestoreAt) {
    setTitle(m_title);
  }
  while (true) {
    SDL_Event event;
    if (!waitEvent(event)) {
      return;
    }
    switch (handle(event, screen)) {
      case Request::anyKey:
      case Request::endLine:
      case Request::erase:
      case Request::interrupt:
      case Request::close:
      case Request::hangUp:
        return;
      case Request::none:
        break;
    }
    if (event.type == SDL_WINDOWEVENT) {
      draw(screen);
    }
  }
}

}  // namespace orbiform
