// The window front end under SDL's offscreen video driver: no display is needed.
#include "frontends/window/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/png_file.h"
#include "frontends/text_stream.h"
#include "run/parameter_entry.h"
#include "run/run_program.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "support/canvas_assertions.h"
#include "support/files.h"
#include "support/polling.h"
#include "support/recording_sinks.h"
#include "support/scratch_folder.h"
#include "system/interrupts.h"

namespace orbiform {
namespace {

using testing::RecordingSink;
using testing::ScratchFolder;
using testing::SinkRecord;

// One thing the user does in the window.
struct Key {
  // push() goes by this field alone: when it holds text, the event is a text input and key and
  // modifiers are ignored.
  std::string text;  // typed characters, as SDL hands them over; empty for a plain key
  SDL_Keycode key = SDLK_UNKNOWN;
  Uint16 modifiers = KMOD_NONE;
};

Key typed(std::string text) {
  return {std::move(text)};
}
Key pressed(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
  return {"", key, modifiers};
}
const Key enter = pressed(SDLK_RETURN);
const Key backspace = pressed(SDLK_BACKSPACE);

// Only queues the event; the window sees it when a later call reads SDL's queue, so a window must
// be open by then. A failed ASSERT returns from push() alone, and the calling test runs on.
void push(const Key& key) {
  SDL_Event event{};
  if (!key.text.empty()) {
    event.type = SDL_TEXTINPUT;
    // string::copy adds no terminator. The event was zeroed and the last byte is left out of the
    // copy, so the text always ends in a zero; anything longer is cut. The longest text in these
    // tests, 30 characters, fits.
    key.text.copy(event.text.text, sizeof event.text.text - 1);
  } else {
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key.key;
    event.key.keysym.mod = key.modifiers;
  }
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void pushAll(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    push(key);
  }
}

// Serves both ways of closing: SDL_WINDOWEVENT with its kind in `windowEvent`, and SDL_QUIT, for
// which the kind has no meaning and stays 0.
void pushWindowEvent(Uint32 type, Uint8 windowEvent = 0) {
  SDL_Event event{};
  event.type = type;
  event.window.event = windowEvent;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The answers as the text stream reads them from a pipe.
class StreamedAnswers {
 public:
  explicit StreamedAnswers(const std::vector<std::string>& answers) {
    int ends[2];
    if (::pipe(ends) != 0) {
      throw std::runtime_error("cannot make a pipe");
    }
    std::string input;
    for (const std::string& answer : answers) {
      input += answer + "\n";
    }
    // The whole input goes in before anything reads it, so it has to fit in the pipe's buffer, or
    // the write would block. The write end is closed next, so the stream meets the end of the
    // input after the last answer instead of waiting for more.
    if (::write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
      throw std::runtime_error("cannot fill the pipe");
    }
    ::close(ends[1]);
    m_input = ends[0];
    m_output = std::fopen("/dev/null", "w");
    m_stream = std::make_unique<TextStream>(m_input, m_output, false);
  }
  // The stream goes first, while the descriptor and the file it was given are still open; neither
  // is closed by the stream in this test's use of it.
  ~StreamedAnswers() {
    m_stream.reset();
    std::fclose(m_output);
    ::close(m_input);
  }
  StreamedAnswers(const StreamedAnswers&) = delete;
  StreamedAnswers& operator=(const StreamedAnswers&) = delete;

  TextStream& stream() { return *m_stream; }

 private:
  int m_input = -1;
  std::FILE* m_output = nullptr;
  std::unique_ptr<TextStream> m_stream;
};

// The canvas as the window should show it: each pixel through the palette, as a square of
// scale x scale pixels, centred in a black area of the given size.
std::vector<std::uint32_t> expectedPixels(const Canvas& canvas, int scale, int width, int height) {
  // Zero is black, so whatever the canvas does not cover is the border already. For a canvas of
  // 640 x 480 at scale 2 in 1400 x 1000, the picture is 1280 x 960 with left 60 and top 20. An odd
  // remainder rounds down: a width of 1919 gives left 319. The scaled canvas must fit in the area,
  // or the indices below leave the vector.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0);
  const int left = (width - Canvas::width * scale) / 2;
  const int top = (height - Canvas::height * scale) / 2;
  for (int y = 0; y < Canvas::height * scale; ++y) {
    for (int x = 0; x < Canvas::width * scale; ++x) {
      const Rgb& rgb = pcPalette[canvas.at(x / scale, y / scale)];
      // Dividing by the scale repeats each canvas pixel: at scale 2, x of 6 and 7 both read column
      // 3. The colour is packed as 0x00RRGGBB, so red 170, green 85, blue 0 becomes 0xAA5500.
      pixels[static_cast<std::size_t>((top + y) * width + left + x)] =
          std::uint32_t{rgb.red} << 16U | std::uint32_t{rgb.green} << 8U | rgb.blue;
    }
  }
  return pixels;
}

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    m_window = SdlWindow::open();
    ASSERT_NE(m_window, nullptr) << "the offscreen video driver must always open a window";
  }

  SdlWindow& window() { return *m_window; }

 private:
  // Declared before the window and so destroyed after it: the handlers stay in place for as long
  // as the window lives.
  InterruptHandlers m_interrupts;
  std::unique_ptr<SdlWindow> m_window;
};

// Both lists must lead to the same settings, canvas and cursor. A case that ends with a rejected
// value lists no answers after it.
struct EntryCase {
  const char* name;
  std::vector<Key> keys;             // what is typed into the window
  std::vector<std::string> answers;  // the same answers on the text stream
};

// In the backspace case, 19 is taken back whole before 2.5 is typed, 4x becomes 4, and a backspace
// on an empty line changes nothing. In the ASCII case the tab and the accented letter are dropped,
// which leaves 1, 0 and 0. In the last case the row is full when backspace comes, so one dash goes
// and the 1 takes its cell.
const EntryCase entryCases[] = {
    {"all defaults", {enter, enter, enter, enter}, {"", "", "", ""}},
    {"typed values",
     {typed("100"), enter, typed("3"), typed("1"), enter, typed("15"), enter, typed("2"), enter},
     {"100", "31", "15", "2"}},
    {"backspace takes back characters, not the prompt",
     {backspace, typed("19"), backspace, backspace, typed("2.5"), enter, typed("4x"), backspace,
      enter, backspace, enter, typed("3"), enter},
     {"2.5", "4", "", "3"}},
    {"only printable ASCII is typed",
     {typed("1\t0"), typed("\xc3\xa9"), typed("0"), enter, enter, enter, enter},
     {"100", "", "", ""}},
    {"a rejected value ends the entry", {typed("abc"), enter}, {"abc"}},
    // The first prompt takes 58 columns.
    {"an answer stops at the end of the row",
     {typed(std::string(30, '0')), enter},
     {std::string(Screen::columns - 58, '0')}},
    {"backspace at the end of the row",
     {typed(std::string(30, '-')), backspace, typed("1"), enter},
     {std::string(Screen::columns - 59, '-') + "1"}},
};

TEST_F(SdlWindowTest, TypedKeysEnterWhatTheTextStreamReads) {
  for (const EntryCase& entry : entryCases) {
    SCOPED_TRACE(entry.name);
    // All keys are queued before the first prompt; readSettings() then takes them line by line,
    // each Enter ending one answer.
    pushAll(entry.keys);
    Screen typedScreen;
    showStartScreen(typedScreen);
    const auto typedSettings = readSettings(typedScreen, window());

    StreamedAnswers streamed(entry.answers);
    Screen streamedScreen;
    showStartScreen(streamedScreen);
    const auto streamedSettings = readSettings(streamedScreen, streamed.stream());

    EXPECT_EQ(typedSettings, streamedSettings);
    expectCanvasesEqual(typedScreen.canvas(), streamedScreen.canvas());
    EXPECT_EQ(typedScreen.cursor(), streamedScreen.cursor());
    // With a null buffer, SDL_PEEKEVENT just counts what is queued. The cases share one window and
    // one queue, so a key left over would become input of the next case.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0)
        << "every key typed was read";
  }
}

// Passes the frames of the vertex pass on to the window and checks that each one shows the
// screen as it is at that moment.
class WatchingPresenter final : public Presenter {
 public:
  // Keeps a reference only, so the window must outlive the presenter. The pacing calls are passed
  // on unchanged, and the frames counted are those the window itself asked for.
  explicit WatchingPresenter(SdlWindow& window) : m_window(window) {}
  void beginPass(double pointCount) override { m_window.beginPass(pointCount); }
  bool frameDue() override { return m_window.frameDue(); }
  void present(const Screen& screen) override {
    m_window.present(screen);
    ++m_frames;
    int width = 0;
    int height = 0;
    // Read back after the window has drawn. readPixels() fills in width and height, which the
    // expected picture below is then built from.
    const auto pixels = m_window.readPixels(width, height);
    // Compared inside EXPECT_TRUE, so a failure prints the frame's number and not two vectors of
    // hundreds of thousands of pixels.
    EXPECT_TRUE(pixels == expectedPixels(screen.canvas(), m_window.scale(), width, height))
        << "frame " << m_frames;
  }
  int frames() const { return m_frames; }

 private:
  SdlWindow& m_window;
  int m_frames = 0;
};

TEST_F(SdlWindowTest, WholeRunMatchesTheTextStream) {
  pushAll({typed("50"), enter, typed("12"), enter, enter, typed("2"), enter});
  Screen typedScreen;
  SinkRecord typedFile;
  WatchingPresenter presenter(window());
  // The factory makes the sink, but the record belongs to the test, so the bytes can still be
  // compared when the sink is gone.
  const RunOutcome typedOutcome = runProgram(
      typedScreen, window(), [&typedFile] { return std::make_unique<RecordingSink>(typedFile); },
      {.presenter = &presenter});
  EXPECT_EQ(presenter.frames(), 60) << "a small pass is shown in about sixty frames";

  StreamedAnswers streamed({"50", "12", "", "2"});
  Screen streamedScreen;
  SinkRecord streamedFile;
  // This run is given no presenter, so equal bytes and canvases also show that presenting frames
  // changes nothing in the result.
  const RunOutcome streamedOutcome = runProgram(streamedScreen, streamed.stream(), [&] {
    return std::make_unique<RecordingSink>(streamedFile);
  });

  EXPECT_EQ(typedOutcome, RunOutcome::saved);
  EXPECT_EQ(typedOutcome, streamedOutcome);
  EXPECT_EQ(typedFile.bytes, streamedFile.bytes);
  expectCanvasesEqual(typedScreen.canvas(), streamedScreen.canvas());
}

// Runs the step and returns the signal number it was interrupted with, or nothing if it came back
// normally. Any other exception passes through and fails the test.
std::optional<int> interruptedBy(const std::function<void()>& step) {
  const InterruptHandlers handlers;  // forgets the interrupt again when done
  try {
    step();
  } catch (const Interrupted& interrupt) {
    // Has to be asked here, while `handlers` still exists, since its end clears the pending
    // interrupt.
    EXPECT_EQ(pendingInterrupt(), interrupt.signalNumber()) << "the program's status follows it";
    return interrupt.signalNumber();
  }
  return std::nullopt;
}

TEST_F(SdlWindowTest, ClosingOrCtrlCInterrupts) {
  struct Case {
    const char* name;
    void (*push)();
    int signalNumber;
  };
  const Case cases[] = {
      {"window closed", [] { pushWindowEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE); }, SIGINT},
      {"quit", [] { pushWindowEvent(SDL_QUIT); }, SIGINT},
      {"left Ctrl-C", [] { push(pressed(SDLK_c, KMOD_LCTRL)); }, SIGINT},
      {"right Ctrl-C", [] { push(pressed(SDLK_c, KMOD_RCTRL)); }, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // The interrupt stands between the typed text and Enter. If the window missed it, Enter would
    // end the line and the result would be empty, so the test would fail rather than hang.
    EXPECT_EQ(interruptedBy([&] {
                push(typed("12"));
                c.push();
                push(enter);
                window().readLine(screen);
              }),
              c.signalNumber)
        << "while a line is read";
    // Drops what the interrupted call left in the queue, such as the Enter, so that the next step
    // starts with its own event.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    EXPECT_EQ(interruptedBy([&] {
                c.push();
                window().present(screen);
              }),
              c.signalNumber)
        << "during the pass";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // The polygon pass gives the window a word now and then; it answers once a frame is due.
    EXPECT_EQ(interruptedBy([&] {
                c.push();
                // The loop has no exit of its own: only the exception thrown from keepResponsive()
                // ends it.
                for (;;) {
                  window().keepResponsive(screen);
                }
              }),
              c.signalNumber)
        << "during the polygons";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

TEST_F(SdlWindowTest, ASignalEndsTheWaitForKeys) {
  Screen screen;
  // raise() returns after the handler has run, so the signal is already pending when the wait
  // begins. No key is queued, and nothing but the signal can end the wait.
  EXPECT_EQ(interruptedBy([&] {
              std::raise(SIGTERM);
              window().readLine(screen);
            }),
            SIGTERM);
  EXPECT_EQ(interruptedBy([&] {
              std::raise(SIGTERM);
              window().waitForDismissal(screen);
              // Turns a signal that waitForDismissal() merely returned on into the exception that
              // interruptedBy() looks for.
              throwIfInterrupted();
            }),
            SIGTERM);
}

// Here closing is an answer and not an interrupt: an Interrupted thrown out of waitForDismissal()
// would fail the test, unlike in readLine(), where the same event must throw.
TEST_F(SdlWindowTest, ClosingDismissesTheEndScreen) {
  Screen screen;
  pushWindowEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
  window().waitForDismissal(screen);
  EXPECT_EQ(window().title(), "Orbiform - press any key to close");
}

// The title says what the window waits for: the file's save, or a key, after a refusal with
// its reason. A note of F12's gives the title back as it was.
TEST_F(SdlWindowTest, TheTitleSaysWhatTheWindowWaitsFor) {
  // F12 saves under a relative name, so the current directory has to be one where orbiform-001.png
  // is still free.
  ScratchFolder directory{ScratchFolder::Use::asCurrentDirectory};
  Screen screen;
  window().savingBegins();
  EXPECT_EQ(window().title(), "Orbiform - saving");
  push(pressed(SDLK_F12));
  // present() also handles the queued events, which is how F12 takes effect without a line being
  // read.
  window().present(screen);
  EXPECT_EQ(window().title(), "Orbiform - saving - saved orbiform-001.png");
  // No further event is pushed: the note has to go by itself while the window is given its turns.
  EXPECT_TRUE(testing::eventually([&] {
    window().keepResponsive(screen);
    return window().title() == "Orbiform - saving";
  }));

  const std::string reason = "the output type must be 1, 2, 3 or 4; 5 was given";
  pushWindowEvent(SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE);
  // The close event is already queued, so the call returns at once and the title it set can be
  // read. The reason takes the place of "saving".
  window().waitForDismissal(screen, reason);
  EXPECT_EQ(window().title(), "Orbiform - " + reason + " - press any key to close");
}

// The cursor shows only while a line is read: the canvas never holds it, and a screen that
// has been read from shows the canvas alone.
TEST_F(SdlWindowTest, TheCursorIsOffOnceTheLineIsRead) {
  Screen screen;
  screen.write("Enter: ");
  pushAll({typed("12"), enter});
  EXPECT_EQ(window().readLine(screen), "12");
  EXPECT_FALSE(screen.cursorShown());
  // The same text written in one go, with the line end that Enter gives, is what the typed line
  // must look like.
  Screen typedByHand;
  typedByHand.write("Enter: 12", LineEnd::end);
  expectCanvasesEqual(screen.canvas(), typedByHand.canvas());

  // Ctrl-C comes with the line half typed, so readLine() is left by the exception and not by its
  // normal return.
  EXPECT_TRUE(interruptedBy([&] {
    pushAll({typed("1"), pressed(SDLK_c, KMOD_LCTRL)});
    window().readLine(screen);
  }));
  EXPECT_FALSE(screen.cursorShown()) << "an interrupted line leaves the cursor off too";
  window().present(screen);
  int width = 0;
  int height = 0;
  const auto pixels = window().readPixels(width, height);
  // A cursor still drawn in the window would differ here, although the canvas does not hold it.
  EXPECT_TRUE(pixels == expectedPixels(screen.canvas(), window().scale(), width, height));
}

// The one window open.
SDL_Window* theSdlWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) {
      return window;
    }
  }
  throw std::runtime_error("no window is open");
}

// A screen with every colour on it, in cells and single pixels.
Screen colourfulScreen() {
  Screen screen;
  for (std::uint8_t colour = 0; colour < paletteSize; ++colour) {
    screen.setTextColour(colour);
    screen.write("Orbiform #" + std::to_string(colour), LineEnd::end);
    screen.setPixel(static_cast<float>(600 + colour), 479.0f, colour);
    screen.drawRectangle(300.0f + colour * 4.0f, 200.0f, 302.0f + colour * 4.0f, 300.0f, colour);
  }
  return screen;
}

TEST(SdlWindow, ShowsTheCanvasScaledAndLetterboxed) {
  const Screen screen = colourfulScreen();
  struct Case {
    const char* renderer;  // as SDL_RENDER_DRIVER names it; empty for SDL's own choice
    int windowWidth;
    int windowHeight;
    // The largest whole factor that fits both ways: 1919 x 1441 has room for three canvases in
    // height but not quite in width, so it is 2, and 700 x 1000 stays at 1.
    int scale;
  };
  // The offscreen driver's OpenGL surface keeps the size the window was made with, so only
  // the software renderer can show a resized window there.
  const Case cases[] = {{"", 640, 480, 1},           {"software", 640, 480, 1},
                        {"software", 1400, 1000, 2}, {"software", 2000, 1500, 3},
                        {"software", 700, 1000, 1},  {"software", 1919, 1441, 2}};
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.renderer) + " " + std::to_string(c.windowWidth) + "x" +
                 std::to_string(c.windowHeight));
    ::setenv("SDL_RENDER_DRIVER", c.renderer, 1);
    // The renderer is chosen while the window opens, so the variable is set just before and
    // removed right after, and each case needs a window of its own.
    const auto window = SdlWindow::open();
    ::unsetenv("SDL_RENDER_DRIVER");
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(theSdlWindow(), c.windowWidth, c.windowHeight);
    // Collects the events of the resize and throws them away, so present() has to draw for the new
    // size without reading them from the queue.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    window->present(screen);
    EXPECT_EQ(window->scale(), c.scale);
    int width = 0;
    int height = 0;
    const auto pixels = window->readPixels(width, height);
    // The sizes must be right before the comparison: in an area smaller than the scaled canvas,
    // expectedPixels() would write outside its vector.
    ASSERT_EQ(width, c.windowWidth);
    ASSERT_EQ(height, c.windowHeight);
    const auto expected = expectedPixels(screen.canvas(), c.scale, width, height);
    const auto differing = std::mismatch(pixels.begin(), pixels.end(), expected.begin());
    if (differing.first != pixels.end()) {
      // Turns the index back into a position: in a window 1400 wide, index 2805 is pixel (5, 2).
      // Only the first difference is reported.
      const auto at = differing.first - pixels.begin();
      ADD_FAILURE() << "pixel (" << at % width << ", " << at / width << ") is " << std::hex
                    << *differing.first << ", expected " << *differing.second;
    }
  }
}

TEST_F(SdlWindowTest, F12SavesTheScreenUnderAFreeName) {
  ScratchFolder directory{ScratchFolder::Use::asCurrentDirectory};
  // Takes the second name in advance, so the second save has to pass over it to 003 and leave this
  // file as it is.
  testing::writeFile("orbiform-002.png", "someone else's");
  Screen screen;
  screen.write("before");
  pushAll({pressed(SDLK_F12), typed("x"), pressed(SDLK_F12), enter});
  // A copy, taken before readLine() puts the x on the screen; the first F12 comes before that key.
  const Canvas shownFirst = screen.canvas();
  window().readLine(screen);

  const Canvas first = loadPng("orbiform-001.png");
  // The picture was saved while a line was being read, yet it equals the bare canvas: the cursor
  // is not saved with it.
  expectCanvasesEqual(first, shownFirst);
  EXPECT_EQ(testing::readFile("orbiform-002.png"), "someone else's");
  Screen afterX;
  afterX.write("beforex");
  expectCanvasesEqual(loadPng("orbiform-003.png"), afterX.canvas());
  EXPECT_EQ(window().title(), "Orbiform - saved orbiform-003.png");
}

TEST_F(SdlWindowTest, F12ReportsAScreenThatCannotBeSaved) {
  ScratchFolder directory{ScratchFolder::Use::asCurrentDirectory};
  // A current directory that is gone takes no file, whoever the user is.
  std::filesystem::remove(directory.path());
  Screen screen;
  // The Enter after F12 shows that a failed save neither throws nor ends the line: reading goes
  // on, and the failure is told in the title alone.
  pushAll({pressed(SDLK_F12), enter});
  window().readLine(screen);
  EXPECT_EQ(window().title(),
            "Orbiform - Cannot create orbiform-001.png: No such file or directory");
}

}  // namespace
}  // namespace orbiform
