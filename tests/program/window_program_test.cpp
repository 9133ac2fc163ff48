// The built program in a window on a virtual X display, driven as a user drives it: answers
// typed with xdotool, screenshots taken with xwd, the window closed as a window manager does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frontends/png_file.h"
#include "run/run_program.h"
#include "screen/canvas.h"
#include "screen/palette.h"
#include "screen/screen.h"
#include "support/canvas_assertions.h"
#include "support/machine_wants.h"
#include "support/mesh_fixtures.h"
#include "support/polling.h"
#include "support/preload.h"
#include "support/program_runner.h"
#include "support/recording_sinks.h"
#include "support/scripted_console.h"
#include "support/tool_run.h"
#include "support/virtual_display.h"
#include "support/window_manager_close.h"
#include "worldfile/world_file_writer.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::findTool;
using Clock = std::chrono::steady_clock;
using testing::readFile;
using testing::ScratchFolder;
using testing::ToolRun;
using testing::VirtualDisplay;

// The built program, started in a directory with the display; killed if still running when
// the object dies.
class ProgramInWindow {
 public:
  ProgramInWindow(const fs::path& directory, const std::string& display,
                  std::vector<std::string> arguments = {}, const fs::path& home = {},
                  const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    std::vector<char*> argv{const_cast<char*>(ORBIFORM_BINARY)};
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    // The automatic choice takes the window only for answers from a terminal: a terminal of
    // the test's own, which is not the program's controlling one.
    m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0) {
      throw std::runtime_error("cannot make a terminal");
    }
    const std::string terminalName = ::ptsname(m_terminal);
    m_program = ::fork();
    if (m_program == 0) {
      const int devNull = ::open("/dev/null", O_RDWR);
      const int terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY);
      ::dup2(terminal, STDIN_FILENO);
      ::dup2(devNull, STDOUT_FILENO);
      if (::chdir(directory.c_str()) != 0) {
        ::_exit(127);
      }
      ::setenv("DISPLAY", display.c_str(), 1);
      ::unsetenv("WAYLAND_DISPLAY");
      if (!home.empty()) {
        ::setenv("HOME", home.c_str(), 1);
      }
      for (const auto& [name, value] : environment) {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
      ::execv(ORBIFORM_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~ProgramInWindow() {
    if (!m_status) {
      ::kill(m_program, SIGKILL);
      ::waitpid(m_program, nullptr, 0);
    }
    ::close(m_terminal);
  }
  ProgramInWindow(const ProgramInWindow&) = delete;
  ProgramInWindow& operator=(const ProgramInWindow&) = delete;

  bool running() {
    if (!m_status) {
      int status = 0;
      if (::waitpid(m_program, &status, WNOHANG) == m_program) {
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return !m_status;
  }
  // The exit status once it has ended, or no value at the deadline.
  std::optional<int> exitStatus() {
    eventually([this] { return !running(); });
    return m_status;
  }

 private:
  int m_terminal = -1;
  pid_t m_program = -1;
  std::optional<int> m_status;
};

// The window's pixels, through xwd.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
};

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = value << 8U | static_cast<unsigned char>(bytes.at(at + i));
  }
  return value;
}

// Reads xwd's ZPixmap of a true-colour window (the only kind a 24-bit Xvfb makes).
Screenshot takeScreenshot(const std::string& display, const std::string& window) {
  const ToolRun run = testing::runTool({"xwd", "-id", window, "-silent"}, {{"DISPLAY", display}});
  const std::string& xwd = run.output;
  if (run.status != 0 || xwd.size() < 100) {
    throw std::runtime_error("xwd took no screenshot");
  }
  const auto field = [&](int index) { return bigEndian(xwd, static_cast<std::size_t>(index) * 4); };
  const std::uint32_t headerSize = field(0);
  const bool lsbFirst = field(7) == 0;
  const std::uint32_t bitsPerPixel = field(11);
  const std::uint32_t bytesPerLine = field(12);
  const std::uint32_t masks[] = {field(14), field(15), field(16)};
  const std::uint32_t colours = field(19);
  if (field(2) != 2 || bitsPerPixel != 32) {
    throw std::runtime_error("xwd wrote an image of an unexpected kind");
  }
  Screenshot shot;
  shot.width = static_cast<int>(field(4));
  shot.height = static_cast<int>(field(5));
  const std::size_t data = headerSize + colours * 12;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::size_t at =
          data + static_cast<std::size_t>(y) * bytesPerLine + static_cast<std::size_t>(x) * 4;
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(xwd.at(at + (lsbFirst ? 3 - i : i)));
        value = value << 8U | byte;
      }
      std::uint32_t rgb = 0;
      for (const std::uint32_t mask : masks) {
        rgb = rgb << 8U | ((value & mask) >> std::countr_zero(mask));
      }
      shot.pixels.push_back(rgb);
    }
  }
  return shot;
}

// The canvas a screenshot shows: each block of scale x scale pixels one palette colour.
::testing::AssertionResult canvasOf(const Screenshot& shot, Canvas& canvas) {
  if (shot.width % Canvas::width != 0 ||
      shot.width / Canvas::width * Canvas::height != shot.height) {
    return ::testing::AssertionFailure()
           << "the window is " << shot.width << "x" << shot.height << ", not a whole scale";
  }
  const int scale = shot.width / Canvas::width;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const std::uint32_t rgb = shot.pixels[static_cast<std::size_t>(y * shot.width + x)];
      int colour = 0;
      while (colour < paletteSize &&
             (std::uint32_t{pcPalette[static_cast<std::size_t>(colour)].red} << 16U |
              std::uint32_t{pcPalette[static_cast<std::size_t>(colour)].green} << 8U |
              pcPalette[static_cast<std::size_t>(colour)].blue) != rgb) {
        ++colour;
      }
      if (colour == paletteSize) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is not a palette colour";
      }
      if (x % scale == 0 && y % scale == 0) {
        canvas.set(x / scale, y / scale, static_cast<std::uint8_t>(colour));
      } else if (canvas.at(x / scale, y / scale) != colour) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") differs from its block's";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The screen as the run leaves it with these answers.
Screen screenAfterRun(const std::vector<std::string>& answers) {
  Screen screen;
  testing::ScriptedKeyboard keyboard(answers);
  testing::SinkRecord file;
  runProgram(screen, keyboard, [&file] { return std::make_unique<testing::RecordingSink>(file); });
  return screen;
}

Canvas modelAfterRun(const std::vector<std::string>& answers) {
  return screenAfterRun(answers).canvas();
}

class WindowProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
      if (!findTool(tool)) {
        ORBIFORM_SKIP_FOR_WANT_OF(std::string(tool) +
                                  " is missing: run scripts/setup with "
                                  "ORBIFORM_SETUP_EXTRA=\"xvfb xdotool x11-apps libx11-dev\"");
      }
    }
    // The program takes the window only for answers from a terminal.
    if (const auto missing = testing::pseudoTerminalMissing()) {
      ORBIFORM_SKIP_FOR_WANT_OF(*missing + ": the window is not tested");
    }
    m_display = std::make_unique<VirtualDisplay>();
  }

  const std::string& display() const { return m_display->name(); }

  ToolRun xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    return testing::runTool(arguments, {{"DISPLAY", display()}});
  }

  // The program's window, once it is there and has the keyboard.
  std::string waitForWindow(ProgramInWindow& program) {
    std::string window;
    // Only a mapped window can take the focus: a busy machine may name it before it shows.
    const bool found = eventually([&] {
      const ToolRun search = xdotool({"search", "--onlyvisible", "--name", "^Orbiform"});
      window = search.output.substr(0, search.output.find('\n'));
      return !window.empty() || !program.running();
    });
    EXPECT_TRUE(found && !window.empty())
        << "no window appeared"
        << (program.running()
                ? ""
                : "; the program ended with " + std::to_string(*program.exitStatus()));
    if (!window.empty()) {
      const bool focused = eventually([&] {
        xdotool({"windowfocus", "--sync", window});
        return xdotool({"getwindowfocus"}).output == window + "\n";
      });
      EXPECT_TRUE(focused) << "the window never took the keyboard";
    }
    return window;
  }

  void typeAnswers(const std::vector<std::string>& answers) {
    for (const std::string& answer : answers) {
      if (!answer.empty()) {
        xdotool({"type", "--delay", "1", "--", answer});
      }
      xdotool({"key", "Return"});
    }
  }

  bool titleBecomes(const std::string& window, const std::string& title) {
    return eventually([&] { return xdotool({"getwindowname", window}).output == title + "\n"; });
  }

 private:
  std::unique_ptr<VirtualDisplay> m_display;
};

TEST_F(WindowProgramTest, TypedRunSavesTheFileAndShowsTheModel) {
  const std::vector<std::string> answers = {"100", "", "", "2"};
  ScratchFolder streamed;
  testing::ProgramOptions streamedAnswers;
  streamedAnswers.input = "100\n\n\n2\n";
  const auto streamedRun = testing::runProgramIn(streamed.path(), streamedAnswers);
  ASSERT_EQ(streamedRun.exitStatus, 0);

  ScratchFolder directory;
  ProgramInWindow program(directory.path(), display());
  const std::string window = waitForWindow(program);
  ASSERT_FALSE(window.empty());
  typeAnswers(answers);
  ASSERT_TRUE(titleBecomes(window, "Orbiform - press any key to close"));

  EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"),
            readFile(streamed.path() / "DAZAZOVO.WLD"));
  const Canvas model = modelAfterRun(answers);
  const Screenshot shot = takeScreenshot(display(), window);
  EXPECT_EQ(shot.width, 2 * Canvas::width) << "the largest whole scale that fits 1280x1024";
  Canvas shown;
  ASSERT_TRUE(canvasOf(shot, shown));
  expectCanvasesEqual(shown, model);

  xdotool({"key", "F12"});
  ASSERT_TRUE(titleBecomes(window, "Orbiform - press any key to close - saved orbiform-001.png"));
  expectCanvasesEqual(loadPng((directory.path() / "orbiform-001.png").string()), model);

  xdotool({"key", "space"});
  EXPECT_EQ(program.exitStatus(), 0);
  EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\norbiform-001.png\n");
}

// Answers from a pipe or a file mean the text stream, even with a display there.
TEST_F(WindowProgramTest, PipedAnswersUseTheTextStreamOnADesktop) {
  ScratchFolder directory;
  testing::ProgramOptions options;
  options.input = "\n\n\n\n";
  options.withDisplay = true;
  const std::string shown = display();
  options.inChild = [shown] {
    ::setenv("DISPLAY", shown.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
  };
  const auto run = testing::runProgramIn(directory.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_NE(run.output.find("    File saved as DAZAZOVO.WLD!\n"), std::string::npos);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(xdotool({"search", "--name", "^Orbiform"}).output, "");
  EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"),
            readFile(testing::goldenPath("default.wld")));
}

// The window's pixel at a canvas position, in a shot taken at the given scale.
std::uint32_t shownAt(const Screenshot& shot, int scale, int x, int y) {
  return shot.pixels.at(static_cast<std::size_t>(y * scale) * static_cast<std::size_t>(shot.width) +
                        static_cast<std::size_t>(x * scale));
}

std::uint32_t rgbOf(std::uint8_t colour) {
  const Rgb& rgb = pcPalette[colour];
  return std::uint32_t{rgb.red} << 16U | std::uint32_t{rgb.green} << 8U | rgb.blue;
}

// Where the first answer is typed, a cursor blinks: an underscore in the answers' colour that
// comes and goes while the window waits.
TEST_F(WindowProgramTest, ACursorBlinksWhereTheAnswerIsTyped) {
  ScratchFolder directory;
  ProgramInWindow program(directory.path(), display());
  const std::string window = waitForWindow(program);
  ASSERT_FALSE(window.empty());
  // The first prompt takes 58 columns of row 3; the underscore is its cell's last two rows.
  const int x = 58 * 8 + 3;
  const int y = 3 * 8 - 1;
  const std::uint32_t answerColour = rgbOf(11);
  const auto cursorIs = [&](std::uint32_t colour) {
    return eventually(
        [&] { return shownAt(takeScreenshot(display(), window), 2, x, y) == colour; });
  };
  EXPECT_TRUE(cursorIs(answerColour)) << "the cursor never showed";
  EXPECT_TRUE(cursorIs(rgbOf(0))) << "the cursor never went off";
  EXPECT_TRUE(cursorIs(answerColour)) << "the cursor did not come back";
  // Typed characters push it on; the cell left behind keeps no underscore.
  xdotool({"type", "--delay", "1", "5"});
  EXPECT_TRUE(eventually(
      [&] { return shownAt(takeScreenshot(display(), window), 2, x + 8, y) == answerColour; }));
  EXPECT_NE(shownAt(takeScreenshot(display(), window), 2, x, y), answerColour);
}

// A refused answer: the reason stands in the title as on standard error, and in the window
// under "Program aborted!", over the model's canvas (which stays as it is, for F12), in lines
// broken at blanks; the window waits for a key before the run ends with the refusal's status.
TEST_F(WindowProgramTest, ARefusalSaysWhyInTheTitleAndTheWindowAndWaitsForAKey) {
  ScratchFolder directory;
  ProgramInWindow program(directory.path(), display());
  const std::string window = waitForWindow(program);
  ASSERT_FALSE(window.empty());
  const std::vector<std::string> answers = {"", "31", ""};
  typeAnswers(answers);
  EXPECT_TRUE(titleBecomes(window,
                           "Orbiform - lines of latitude must be a whole number, 1 or more; the "
                           "offered default 15.5 (half of 31 lines of longitude) is not, so type "
                           "a whole number - press any key to close"))
      << xdotool({"getwindowname", window}).output;
  EXPECT_TRUE(program.running());

  const Screen model = screenAfterRun(answers);
  int aborted = 1;
  while (aborted < model.rows() && model.rowText(aborted) != "Program aborted!") {
    ++aborted;
  }
  ASSERT_EQ(model.rowText(aborted), "Program aborted!");
  // The model with two lines written after it by the screen's own text path: what the window
  // must show, every pixel outside those rows the model's.
  Screen expected = model;
  expected.placeCursor(aborted + 1, 1);
  expected.write("lines of latitude must be a whole number, 1 or more; the offered default 15.5");
  expected.placeCursor(aborted + 2, 1);
  expected.write("(half of 31 lines of longitude) is not, so type a whole number");
  Canvas shown;
  ASSERT_TRUE(canvasOf(takeScreenshot(display(), window), shown));
  expectCanvasesEqual(shown, expected.canvas());
  xdotool({"key", "F12"});
  ASSERT_TRUE(titleBecomes(window,
                           "Orbiform - lines of latitude must be a whole number, 1 "
                           "or more; the offered default 15.5 (half of 31 lines of "
                           "longitude) is not, so type a whole number - press any "
                           "key to close - saved orbiform-001.png"));
  expectCanvasesEqual(loadPng((directory.path() / "orbiform-001.png").string()), model.canvas());
  fs::remove(directory.path() / "orbiform-001.png");
  xdotool({"key", "space"});
  EXPECT_EQ(program.exitStatus(), 1);
  EXPECT_EQ(directory.listing(), "");
}

// From the end of the vertex pass until the file is saved, the title says "saving": here the
// file is a FIFO whose reader holds the save back until the title has been seen.
TEST_F(WindowProgramTest, TheTitleSaysSavingUntilTheFileIsSaved) {
  const std::vector<std::string> answers = {"", "200", "200", ""};
  ScratchFolder streamed;
  testing::ProgramOptions streamedAnswers;
  streamedAnswers.input = "\n200\n200\n\n";
  ASSERT_EQ(testing::runProgramIn(streamed.path(), streamedAnswers).exitStatus, 0);
  const std::string expected = readFile(streamed.path() / "DAZAZOVO.WLD");

  ScratchFolder directory;
  const fs::path fifo = directory.path() / "mesh.wld";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The vertices fit the pipe, however the program writes them, and the polygons take the file
  // past it and the writer's buffer: the pass ends, and the save waits for the reader.
  ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
  const auto capacity = static_cast<std::size_t>(::fcntl(reader, F_GETPIPE_SZ));
  ASSERT_LT(expected.find("\r\n 40000 ,\r\n"), capacity);
  ASSERT_GT(expected.size(), capacity + WorldFileWriter::defaultBufferSize);
  ProgramInWindow program(directory.path(), display(), {"--output=" + fifo.string()});
  const std::string window = waitForWindow(program);
  ASSERT_FALSE(window.empty());
  typeAnswers(answers);
  EXPECT_TRUE(titleBecomes(window, "Orbiform - " + fifo.string() + " - saving"))
      << xdotool({"getwindowname", window}).output;

  ::fcntl(reader, F_SETFL, 0);
  std::string received;
  char buffer[65536];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) {
      continue;
    }
    ASSERT_GT(got, 0);
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(reader);
  EXPECT_TRUE(received == expected) << "the FIFO got " << received.size() << " bytes";
  EXPECT_TRUE(titleBecomes(window, "Orbiform - press any key to close"));
  xdotool({"key", "space"});
  EXPECT_EQ(program.exitStatus(), 0);
}

// Started from the desktop's menu: the run works in the home folder, and the title says so.
TEST_F(WindowProgramTest, FromTheDesktopTheTitleNamesWhereTheFileGoes) {
  ScratchFolder started;
  ScratchFolder home;
  ProgramInWindow program(started.path(), display(),
                          {"--desktop", "--precision=", "--longitude=", "--latitude="},
                          home.path());
  const std::string window = waitForWindow(program);
  ASSERT_FALSE(window.empty());
  EXPECT_TRUE(
      titleBecomes(window, "Orbiform - " + fs::canonical(home.path()).string() + "/DAZAZOVO.WLD"))
      << xdotool({"getwindowname", window}).output;
  typeAnswers({""});
  ASSERT_TRUE(titleBecomes(window, "Orbiform - press any key to close"));
  xdotool({"key", "space"});
  EXPECT_EQ(program.exitStatus(), 0);
  EXPECT_EQ(readFile(home.path() / "DAZAZOVO.WLD"), readFile(testing::goldenPath("default.wld")));
  EXPECT_EQ(started.listing(), "");
}

// The desktop entry's actions, each an Exec line of its own after the entry's.
struct DesktopAction {
  std::string name;
  std::vector<std::string> arguments;  // after the program's name
};

std::vector<DesktopAction> desktopActions() {
  std::istringstream entry(readFile(DESKTOP_ENTRY));
  std::vector<DesktopAction> actions;
  bool inAction = false;
  for (std::string line; std::getline(entry, line);) {
    if (line.starts_with("[")) {
      inAction = line.starts_with("[Desktop Action ");
      if (inAction) {
        actions.push_back({line.substr(16, line.size() - 17), {}});
      }
    } else if (inAction && line.starts_with("Exec=orbiform ")) {
      std::istringstream words(line.substr(14));
      for (std::string word; words >> word;) {
        actions.back().arguments.push_back(word);
      }
    }
  }
  return actions;
}

// The menu's actions make their files in the home folder, each under the next free number
// (an earlier one is never replaced), as the same options make them outside the window; the
// title says where the file goes.
TEST_F(WindowProgramTest, TheDesktopEntrysActionsMakeTheirFilesAtHome) {
  const std::vector<DesktopAction> actions = desktopActions();
  ASSERT_EQ(actions.size(), 3u);
  for (const DesktopAction& action : actions) {
    SCOPED_TRACE(action.name);
    ASSERT_FALSE(action.arguments.empty());
    ASSERT_EQ(action.arguments.front(), "--desktop");
    const std::string output = action.arguments.back();
    ASSERT_TRUE(output.starts_with("--output=sphere.")) << output;
    const std::string extension = output.substr(output.find('.'));
    const std::string first = "sphere-001" + extension;
    const std::string second = "sphere-002" + extension;

    ScratchFolder outside;
    testing::ProgramOptions streamed;
    streamed.arguments.assign(action.arguments.begin() + 1, action.arguments.end() - 1);
    streamed.arguments.push_back("--output=made" + extension);
    streamed.input = "\n\n\n";
    ASSERT_EQ(testing::runProgramIn(outside.path(), streamed).exitStatus, 0);

    ScratchFolder started;
    ScratchFolder home;
    testing::writeFile(home.path() / first, "earlier");
    ProgramInWindow program(started.path(), display(), action.arguments, home.path());
    const std::string window = waitForWindow(program);
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(
        titleBecomes(window, "Orbiform - " + fs::canonical(home.path()).string() + "/" + second))
        << xdotool({"getwindowname", window}).output;
    typeAnswers({"", "", ""});
    ASSERT_TRUE(titleBecomes(window, "Orbiform - press any key to close"));
    xdotool({"key", "space"});
    EXPECT_EQ(program.exitStatus(), 0);
    EXPECT_EQ(readFile(home.path() / first), "earlier");
    EXPECT_TRUE(readFile(home.path() / second) == readFile(outside.path() / ("made" + extension)));
    EXPECT_EQ(home.listing(), first + "\n" + second + "\n");
    EXPECT_EQ(started.listing(), "");
  }
}

TEST(DesktopEntry, IsValid) {
  if (!findTool("desktop-file-validate")) {
    ORBIFORM_SKIP_FOR_WANT_OF(
        std::string("desktop-file-validate is missing: run scripts/setup "
                    "with ORBIFORM_SETUP_EXTRA=desktop-file-utils"));
  }
  const ToolRun check = testing::runTool({"desktop-file-validate", DESKTOP_ENTRY}, {});
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output, "");
}

// Closed by the window manager, destroyed by another client, or Ctrl-C: the run ends at once
// as Ctrl-C ends it, and nothing is saved. Cut off from the display with its client killed, it
// ends as a hang-up does.
TEST_F(WindowProgramTest, ClosingOrCtrlCEndsTheRunAndKeepsTheEarlierFile) {
  enum class Ending { close, destroy, killClient, ctrlC };
  struct Case {
    const char* name;
    bool duringPass;  // else while the first answer is typed
    Ending ending;
    int exitStatus;
  };
  const Case cases[] = {
      {"window closed mid-pass", true, Ending::close, 128 + SIGINT},
      {"Ctrl-C mid-pass", true, Ending::ctrlC, 128 + SIGINT},
      {"window closed during the entry", false, Ending::close, 128 + SIGINT},
      {"Ctrl-C during the entry", false, Ending::ctrlC, 128 + SIGINT},
      {"window destroyed mid-pass", true, Ending::destroy, 128 + SIGINT},
      {"window destroyed during the entry", false, Ending::destroy, 128 + SIGINT},
      {"client killed mid-pass", true, Ending::killClient, 128 + SIGHUP},
      {"client killed during the entry", false, Ending::killClient, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder directory;
    ScratchFolder stall;
    testing::writeFile(directory.path() / "DAZAZOVO.WLD", testing::earlierMesh);
    // Mid-pass, the program is held at its first write of the new file until the ending has
    // been sent: the pass cannot end first. The ending then waits in the window's events for
    // the pass's next frame.
    std::vector<std::pair<std::string, std::string>> held;
    if (c.duringPass) {
      held = {{"LD_PRELOAD", testing::preloading(STALL_SHIM)},
              {"WLD_STALL_AT", "save"},
              {"WLD_STALL_SAVE", fs::canonical(directory.path()).string()},
              {"WLD_STALL_DIR", stall.path().string()}};
    }
    ProgramInWindow program(directory.path(), display(), {}, {}, held);
    const std::string window = waitForWindow(program);
    ASSERT_FALSE(window.empty());
    if (c.duringPass) {
      typeAnswers({"", "3000", "3000", ""});
      // The pass is running, and held, once the new file is first written.
      ASSERT_TRUE(eventually([&] { return fs::exists(stall.path() / "held"); }));
    } else {
      xdotool({"type", "--delay", "1", "12"});
    }
    switch (c.ending) {
      case Ending::close:
        EXPECT_TRUE(testing::askWindowToClose(display(), std::stoul(window)));
        break;
      case Ending::destroy:
        xdotool({"windowclose", window});
        break;
      case Ending::killClient:
        xdotool({"windowkill", window});
        break;
      case Ending::ctrlC:
        xdotool({"key", "ctrl+c"});
        break;
    }
    testing::writeFile(stall.path() / "go", "");
    EXPECT_EQ(program.exitStatus(), c.exitStatus);
    EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\n");
    EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), testing::earlierMesh);
  }
}

}  // namespace
}  // namespace orbiform
