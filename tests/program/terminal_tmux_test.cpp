// The built program on a terminal, driven as a person drives it: Debian's tmux runs it in a
// pane, send-keys types the answers, capture-pane -p -e reads back the characters and their
// colours. Every test has a tmux server of its own on a private socket, killed at its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "frontends/terminal/terminal.h"
#include "frontends/terminal/terminal_cells.h"
#include "frontends/terminal/terminal_output.h"
#include "preview/preview_screen.h"
#include "run/run_program.h"
#include "screen/screen.h"
#include "support/machine_wants.h"
#include "support/polling.h"
#include "support/preload.h"
#include "support/program_runner.h"
#include "support/recording_sinks.h"
#include "support/scratch_folder.h"
#include "support/scripted_console.h"
#include "support/terminal_bytes.h"
#include "support/tool_run.h"
#include "system/answer_length.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;
using testing::eventually;
using testing::findTool;
using Clock = std::chrono::steady_clock;
using testing::hasColourSequence;
using testing::readFile;
using testing::ScratchFolder;
using testing::writeFile;

const TerminalViews programViews{{PreviewScreen::leftFrame, PreviewScreen::rightFrame},
                                 PreviewScreen::statusRow,
                                 PreviewScreen::totalsRow + 1};

// A tmux server of the test's own, with one session "run" whose pane runs a shell command in
// `directory`.
class Tmux {
 public:
  Tmux(const fs::path& directory, TerminalSize size, const std::string& command)
      : m_socket("orbiform-test-" + std::to_string(::getpid()) + "-" +
                 std::to_string(nextNumber++)) {
    // A session that cannot start fails the test now, not after every wait for its pane.
    const testing::ToolRun started =
        run({"-f", "/dev/null", "new-session", "-d", "-c", directory.string(), "-x",
             std::to_string(size.columns), "-y", std::to_string(size.rows), "-s", "run", command});
    if (started.status != 0) {
      throw std::runtime_error("tmux cannot start a session (status " +
                               std::to_string(started.status) + ")");
    }
    tmux({"set-option", "-t", "run", "remain-on-exit", "on"});
  }
  ~Tmux() { tmux({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  std::string tmux(std::vector<std::string> arguments) const { return run(arguments).output; }
  testing::ToolRun run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"tmux", "-L", m_socket});
    return testing::runTool(arguments);
  }
  std::string capture(const std::string& target = "run") const {
    return tmux({"capture-pane", "-p", "-e", "-t", target});
  }
  std::string plainCapture(const std::string& target = "run") const {
    return tmux({"capture-pane", "-p", "-t", target});
  }
  void type(const std::string& keys) const { tmux({"send-keys", "-t", "run", "-l", keys}); }
  void press(const std::string& key) const { tmux({"send-keys", "-t", "run", key}); }
  std::string show(const std::string& format) const {
    std::string value = tmux({"display-message", "-p", "-t", "run", format});
    while (!value.empty() && value.back() == '\n') {
      value.pop_back();
    }
    return value;
  }
  bool waitForText(const std::string& text, const std::string& target = "run") const {
    return eventually([&] { return plainCapture(target).find(text) != std::string::npos; });
  }
  // Waits until the program shows `typed` as the answer at `prompt`. It echoes a key once it
  // has read it, so a key pressed after finds the answer in the program, not in the terminal's
  // queue, which a signalling key (Ctrl-C, Ctrl-Z) empties.
  bool waitForAnswer(const std::string& prompt, const std::string& typed) const {
    return eventually([&] {
      std::istringstream lines(plainCapture());
      for (std::string line; std::getline(lines, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.find(prompt) != std::string::npos && line.ends_with("): " + typed)) {
          return true;
        }
      }
      return false;
    });
  }
  // The program run by the pane's shell: the child of the pane's process.
  pid_t programPid() const {
    const std::string shell = show("#{pane_pid}");
    pid_t found = -1;
    eventually([&] {
      for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, parent;
        if (stat >> pid >> name >> state >> parent && parent == shell) {
          found = std::stoi(pid);
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  static inline std::atomic<int> nextNumber{0};
  std::string m_socket;
};

// The program in a pane under a shell that records the terminal's settings before and after
// it, and its exit status; Ctrl-C is the program's, the shell only waits it out.
std::string programCommand(const std::string& environment, const std::string& arguments = "") {
  return "trap : INT; stty -g > stty-before; env -u DISPLAY -u WAYLAND_DISPLAY -u NO_COLOR "
         "LANG=C.UTF-8 LC_ALL=C.UTF-8 " +
         environment + " " + ORBIFORM_BINARY + " " + arguments +
         "; echo $? > status; stty -g > stty-after; exec cat";
}

// One cell as tmux reads it back: a character and its ANSI colour (-1 the default).
struct ShownCell {
  char32_t glyph = U' ';
  int colour = -1;
  int background = -1;  // the 256-colour number; -1 the default
};

// capture-pane -p -e, parsed into rows of cells.
std::vector<std::vector<ShownCell>> parseCapture(const std::string& capture) {
  std::vector<std::vector<ShownCell>> rows(1);
  int colour = -1;
  int background = -1;
  for (std::size_t i = 0; i < capture.size();) {
    const auto byte = static_cast<unsigned char>(capture[i]);
    if (byte == '\n') {
      rows.emplace_back();
      ++i;
    } else if (byte == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find_first_of("ABCDHJKm", i + 2);
      if (capture[end] == 'm') {
        std::stringstream parameters(capture.substr(i + 2, end - i - 2));
        std::vector<int> codes;
        for (std::string code; std::getline(parameters, code, ';');) {
          codes.push_back(code.empty() ? 0 : std::stoi(code));
        }
        if (codes.empty()) {
          codes.push_back(0);
        }
        for (std::size_t k = 0; k < codes.size(); ++k) {
          const int code = codes[k];
          if (code == 0) {
            colour = -1;
            background = -1;
          } else if (code == 39) {
            colour = -1;
          } else if (code == 49) {
            background = -1;
          } else if (code >= 40 && code <= 47) {
            background = code - 40;
          } else if (code == 48 && k + 2 < codes.size() && codes[k + 1] == 5) {
            background = codes[k + 2];
            k += 2;
          } else if (code >= 30 && code <= 37) {
            colour = code - 30;
          } else if (code >= 90 && code <= 97) {
            colour = code - 90 + 8;
          } else if (code == 38 && k + 2 < codes.size() && codes[k + 1] == 5) {
            colour = codes[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
    } else {
      // UTF-8 to a character.
      int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t glyph = length == 1 ? byte : byte & (0x3FU >> (length - 1));
      for (int k = 1; k < length; ++k) {
        glyph = glyph << 6 |
                (static_cast<unsigned char>(capture[i + static_cast<std::size_t>(k)]) & 0x3F);
      }
      rows.back().push_back({glyph, glyph == U' ' ? -1 : colour, background});
      i += static_cast<std::size_t>(length);
    }
  }
  return rows;
}

ShownCell shownAt(const std::vector<std::vector<ShownCell>>& rows, int column, int row) {
  const auto r = static_cast<std::size_t>(row);
  const auto c = static_cast<std::size_t>(column);
  return r < rows.size() && c < rows[r].size() ? rows[r][c] : ShownCell{};
}

// The cells where what tmux shows differs from what the model's terminal would show; the
// first few are described in `report`.
int differences(const std::vector<std::vector<ShownCell>>& shown, const CellGrid& expected,
                std::string* report = nullptr) {
  int count = 0;
  for (int row = 0; row < expected.size().rows; ++row) {
    for (int column = 0; column < expected.size().columns; ++column) {
      const Cell want = expected.at(column, row);
      const ShownCell got = shownAt(shown, column, row);
      const int wantColour = want.colour == Cell::noColour ? -1 : ansiColour(want.colour);
      if (got.glyph == want.glyph && (want.glyph == U' ' || got.colour == wantColour)) {
        continue;
      }
      if (++count <= 5 && report != nullptr) {
        std::ostringstream line;
        line << "cell " << column << "," << row << ": shown U+" << std::hex
             << static_cast<std::uint32_t>(got.glyph) << " colour " << std::dec << got.colour
             << ", model U+" << std::hex << static_cast<std::uint32_t>(want.glyph) << " colour "
             << std::dec << wantColour << "\n";
        *report += line.str();
      }
    }
  }
  return count;
}

// Waits until tmux shows what the model holds; fails with the differences otherwise.
void expectShown(const Tmux& tmux, const std::string& target, const CellGrid& expected) {
  eventually([&] { return differences(parseCapture(tmux.capture(target)), expected) == 0; });
  std::string report;
  EXPECT_EQ(differences(parseCapture(tmux.capture(target)), expected, &report), 0)
      << report << tmux.plainCapture(target);
}

// The model of a default run, as the terminal front end draws it on 80x24: the last frame of
// the views, and the end screen's rows.
struct ModelRun {
  CellGrid views;
  CellGrid endScreen;
};

ModelRun defaultRunModel() {
  Screen screen;
  Terminal terminal(screen, programViews,
                    {-1,
                     ::open("/dev/null", O_WRONLY | O_CLOEXEC),
                     DotStyle::braille,
                     ColourUse::colours,
                     {80, 24},
                     nullptr});
  screen.setObserver(&terminal);
  testing::ScriptedKeyboard keyboard({"", "", "", ""});
  testing::SinkRecord file;
  runProgram(screen, keyboard, [&file] { return std::make_unique<testing::RecordingSink>(file); },
             {.presenter = &terminal});
  screen.setObserver(nullptr);
  ModelRun model{terminal.cells(), CellGrid({80, 24})};
  for (int row = 1; row < screen.cursor().row; ++row) {
    drawTextRow(screen, row, row - 1, model.endScreen);
  }
  return model;
}

class TerminalProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!findTool("tmux")) {
      ORBIFORM_SKIP_FOR_WANT_OF(
          "tmux is not installed (Debian package tmux): the terminal is not tested");
    }
    // tmux gives its pane one: without, no pane would ever show a prompt.
    if (const auto missing = testing::pseudoTerminalMissing()) {
      ORBIFORM_SKIP_FOR_WANT_OF(*missing + ": the terminal is not tested");
    }
  }

  // Answers each prompt once it is on the screen.
  static void answer(const Tmux& tmux, const std::vector<std::string>& answers) {
    const char* prompts[] = {"Enter precision value", "Enter lines of longitude",
                             "Enter lines of latitude", "Enter output type"};
    for (std::size_t i = 0; i < answers.size(); ++i) {
      ASSERT_TRUE(tmux.waitForText(prompts[i])) << tmux.plainCapture();
      tmux.type(answers[i]);
      tmux.press("Enter");
    }
  }

  std::string statusOf(const Tmux& tmux) const { return statusIn(tmux, directory.path()); }
  // The exit status the pane's shell wrote in `folder`, once it has.
  static std::string statusIn(const Tmux& tmux, const fs::path& folder) {
    EXPECT_TRUE(eventually([&] { return fs::exists(folder / "status"); })) << tmux.plainCapture();
    std::string status;
    eventually([&] {
      status = readFile(folder / "status");
      return status.find('\n') != std::string::npos;
    });
    return status.substr(0, status.find('\n'));
  }

  void expectTerminalRestored(const Tmux& tmux) {
    ASSERT_TRUE(eventually([&] { return fs::exists(directory.path() / "stty-after"); }));
    eventually([&] { return !readFile(directory.path() / "stty-after").empty(); });
    EXPECT_EQ(readFile(directory.path() / "stty-after"),
              readFile(directory.path() / "stty-before"));
    // tmux reads the pane's bytes in its own time, maybe after the shell has written its files.
    const auto modes = [&] { return tmux.show("#{cursor_flag} #{alternate_on}"); };
    EXPECT_TRUE(eventually([&] { return modes() == "1 0"; })) << modes();
  }

  // The environment that holds the program at its first write of the new file (the stall
  // shim), in the pass, until stopInThePass lets it go.
  std::string heldInThePass() const {
    return "LD_PRELOAD=" + testing::preloading(STALL_SHIM) +
           " WLD_STALL_AT=save WLD_STALL_SAVE=" + fs::canonical(directory.path()).string() +
           " WLD_STALL_DIR=" + stall.path().string();
  }

  // Waits until the views are on the terminal and the program is held in the pass, and stops
  // it there; the hold is let go, to go on once the program is continued.
  pid_t stopInThePass(const Tmux& tmux) const {
    EXPECT_TRUE(tmux.waitForText("┌")) << tmux.plainCapture();
    EXPECT_TRUE(eventually([&] { return fs::exists(stall.path() / "held"); }))
        << tmux.plainCapture();
    const pid_t program = tmux.programPid();
    EXPECT_GT(program, 0);
    ::kill(program, SIGSTOP);
    EXPECT_TRUE(eventually([&] {
      std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
      std::string pid, name, state;
      return stat >> pid >> name >> state && state == "T";
    }));
    writeFile(stall.path() / "go", "");
    return program;
  }

  // Whether `signalNumber` waits for the stopped program `program`.
  static bool signalWaits(pid_t program, int signalNumber) {
    std::ifstream status("/proc/" + std::to_string(program) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
        if ((std::stoull(line.substr(8), nullptr, 16) & (1ULL << (signalNumber - 1))) != 0) {
          return true;
        }
      }
    }
    return false;
  }

  ScratchFolder directory;
  ScratchFolder stall;
};

TEST_F(TerminalProgram, DefaultRunShowsWhatTheModelHolds) {
  Tmux tmux(directory.path(), {80, 24}, "read go; " + programCommand(""));
  // Everything the program sends, to be shown again up to the moment it leaves its screen.
  tmux.tmux({"pipe-pane", "-t", "run", "-o", "cat > " + (directory.path() / "sent").string()});
  tmux.press("Enter");
  answer(tmux, {"", "", "", ""});
  ASSERT_TRUE(tmux.waitForText("File saved as DAZAZOVO.WLD!")) << tmux.plainCapture();
  EXPECT_EQ(statusOf(tmux), "0");
  expectTerminalRestored(tmux);

  const ModelRun model = defaultRunModel();
  // The end screen stays on the normal screen, cleared, in its colours.
  expectShown(tmux, "run", model.endScreen);

  // The views as the pass left them, shown again on a fresh pane from the bytes sent.
  const std::string leave = "\x1b[?1049l";
  ASSERT_TRUE(eventually(
      [&] { return readFile(directory.path() / "sent").find(leave) != std::string::npos; }));
  const std::string sent = readFile(directory.path() / "sent");
  writeFile(directory.path() / "frames", sent.substr(0, sent.find(leave)));
  tmux.tmux({"new-session", "-d", "-c", directory.path().string(), "-x", "80", "-y", "24", "-s",
             "replay", "cat frames; exec cat"});
  expectShown(tmux, "replay", model.views);
  const auto shown = parseCapture(tmux.capture("replay"));

  // Known points, worked out by hand. The south pole (0, 0, -127) is pixel (160, 240) on the
  // left view and (480, 140) on the right: inside pixels (127, 127) and (127, 27) of 255,
  // which at 68 dots are dots (34, 34) and (34, 7); cells (17, 8) dot (0, 2) and (17, 1) dot
  // (0, 3); the insides start at columns 3 and 43, row 1. In the preview colour 13, bright
  // magenta, ANSI 13.
  const ShownCell left = shownAt(shown, 3 + 17, 1 + 8);
  const ShownCell right = shownAt(shown, 43 + 17, 1 + 1);
  for (const auto& [cell, dot] : {std::pair{left, 0x04U}, std::pair{right, 0x40U}}) {
    ASSERT_GE(cell.glyph, U'\u2800');
    ASSERT_LE(cell.glyph, U'\u28FF');
    EXPECT_NE((static_cast<unsigned>(cell.glyph) - 0x2800U) & dot, 0U);
    EXPECT_EQ(cell.colour, 13);
  }
}

TEST_F(TerminalProgram, InterruptedPassRestoresTheTerminalAndKeepsTheEarlierFile) {
  writeFile(directory.path() / "DAZAZOVO.WLD", "earlier\r\n");
  Tmux tmux(directory.path(), {80, 24}, programCommand(heldInThePass()));
  answer(tmux, {"", "700", "700", ""});
  // Stopped in the pass, Ctrl-C waits for it; resumed, it ends the run.
  const pid_t program = stopInThePass(tmux);
  tmux.press("C-c");
  EXPECT_TRUE(eventually([&] { return signalWaits(program, SIGINT); }));
  ::kill(program, SIGCONT);
  EXPECT_EQ(statusOf(tmux), "130");
  expectTerminalRestored(tmux);
  EXPECT_EQ(readFile(directory.path() / "DAZAZOVO.WLD"), "earlier\r\n");
  EXPECT_EQ(directory.listing(), "DAZAZOVO.WLD\nstatus\nstty-after\nstty-before\n");
}

// Black behind every cell the run draws, whatever the terminal's own background: colour 16 of
// 256 where the terminal announces them, else ANSI black; the terminal's own colours after.
TEST_F(TerminalProgram, TheRunPaintsItsOwnBlackBehindEveryCell) {
  struct Case {
    std::string environment;
    std::string background;  // the sequence
    int shown;               // as tmux reads it back
  };
  const Case cases[] = {
      {"TERM=screen", "\x1b[40m", 0},
      {"TERM=screen-256color", "\x1b[48;5;16m", 16},
      {"TERM=screen COLORTERM=truecolor", "\x1b[48;5;16m", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    ScratchFolder folder;
    Tmux tmux(folder.path(), {80, 24}, "read go; " + programCommand(c.environment));
    // A light terminal: its own background is white.
    tmux.tmux({"set-option", "-t", "run", "window-style", "bg=white,fg=black"});
    tmux.tmux({"pipe-pane", "-t", "run", "-o", "cat > " + (folder.path() / "sent").string()});
    tmux.press("Enter");
    answer(tmux, {"", "", "", ""});
    ASSERT_TRUE(tmux.waitForText("File saved as DAZAZOVO.WLD!")) << tmux.plainCapture();
    // The end screen's five rows, each reset after it.
    const auto resetsAfterLeaving = [&] {
      const std::string sent = readFile(folder.path() / "sent");
      const std::size_t leave = sent.find("\x1b[?1049l");
      int resets = 0;
      for (std::size_t at = sent.find("\x1b[0m", leave);
           leave != std::string::npos && at != std::string::npos;
           at = sent.find("\x1b[0m", at + 1)) {
        ++resets;
      }
      return resets;
    };
    EXPECT_TRUE(eventually([&] { return resetsAfterLeaving() == 5; })) << resetsAfterLeaving();
    const std::string sent = readFile(folder.path() / "sent");
    const std::size_t enter = sent.find("\x1b[?1049h");
    const std::size_t leave = sent.find("\x1b[?1049l");
    ASSERT_NE(enter, std::string::npos);
    ASSERT_NE(leave, std::string::npos);
    // On the alternate screen every clear is on the background, which nothing resets.
    const std::string alternate = sent.substr(enter, leave - enter);
    int clears = 0;
    for (std::size_t at = alternate.find("\x1b[H\x1b[2J"); at != std::string::npos;
         at = alternate.find("\x1b[H\x1b[2J", at + 1)) {
      ++clears;
      EXPECT_EQ(alternate.substr(0, at).ends_with(c.background), true) << "clear " << clears;
    }
    EXPECT_GT(clears, 0);
    // Only the leaving resets the attributes.
    EXPECT_TRUE(alternate.ends_with("\x1b[0m\x1b[?25h"));
    for (const char* reset : {"\x1b[0m", "\x1b[m", "\x1b[49m"}) {
      EXPECT_GE(alternate.find(reset), alternate.size() - 10) << ::testing::PrintToString(reset);
    }
    // The end screen's rows, each on the background, the attributes reset after each.
    const auto shown = parseCapture(tmux.capture());
    int rowsDrawn = 0;
    for (const auto& row : shown) {
      if (row.empty()) {
        continue;
      }
      ++rowsDrawn;
      for (const ShownCell& cell : row) {
        EXPECT_EQ(cell.background, c.shown);
      }
    }
    EXPECT_EQ(rowsDrawn, 2);
  }
}

// The reason comes once the terminal is back, under the answers and "Program aborted!".
TEST_F(TerminalProgram, ARejectedAnswerSaysWhyUnderTheAnswers) {
  Tmux tmux(directory.path(), {80, 24}, programCommand(""));
  answer(tmux, {"", "31", ""});
  EXPECT_EQ(statusOf(tmux), "1");
  expectTerminalRestored(tmux);
  // The rows the run drew keep their background to the last column: their blanks go.
  const auto shown = [&] {
    std::string rows;
    std::istringstream lines(tmux.tmux({"capture-pane", "-p", "-J", "-t", "run"}));
    for (std::string line; std::getline(lines, line);) {
      rows += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return rows;
  };
  const std::string reason =
      "Program aborted!\norbiform: lines of latitude must be a whole number, 1 or more; the "
      "offered default 15.5 (half of 31 lines of longitude) is not, so type a whole number\n";
  EXPECT_TRUE(eventually([&] { return shown().find(reason) != std::string::npos; })) << shown();
  EXPECT_EQ(directory.listing(), "status\nstty-after\nstty-before\n");
}

TEST_F(TerminalProgram, ResizedDuringThePassIsDrawnAgainToTheNewSize) {
  Tmux tmux(directory.path(), {80, 24}, "read go; " + programCommand(heldInThePass()));
  // Everything the program sends, shown again once it has ended.
  tmux.tmux({"pipe-pane", "-t", "run", "-o", "cat > " + (directory.path() / "sent").string()});
  tmux.press("Enter");
  answer(tmux, {"", "700", "700", ""});
  const pid_t program = stopInThePass(tmux);
  tmux.tmux({"resize-window", "-t", "run", "-x", "120", "-y", "40"});
  // The new size is the program's to find when it goes on.
  EXPECT_TRUE(eventually([&] { return signalWaits(program, SIGWINCH); }));
  ::kill(program, SIGCONT);
  ASSERT_TRUE(tmux.waitForText("File saved as DAZAZOVO.WLD!")) << tmux.plainCapture();
  EXPECT_EQ(statusOf(tmux), "0");
  expectTerminalRestored(tmux);

  // The views as the pass left them, on a fresh pane of the new size: at 120x40 the boxes are
  // 58 columns wide, at columns 1 and 61 of row 2.
  const std::string leave = "\x1b[?1049l";
  ASSERT_TRUE(eventually(
      [&] { return readFile(directory.path() / "sent").find(leave) != std::string::npos; }));
  const std::string sent = readFile(directory.path() / "sent");
  writeFile(directory.path() / "frames", sent.substr(0, sent.find(leave)));
  tmux.tmux({"new-session", "-d", "-c", directory.path().string(), "-x", "120", "-y", "40", "-s",
             "replay", "cat frames; exec cat"});
  const ViewLayout layout = layoutViews({120, 40}, DotStyle::braille, programViews);
  ASSERT_EQ(layout.boxes[1].column, 61);
  ASSERT_EQ(layout.boxes[1].row, 2);
  EXPECT_TRUE(eventually([&] {
    const auto shown = parseCapture(tmux.capture("replay"));
    const CellRect& box = layout.boxes[1];
    return shownAt(shown, box.column, box.row).glyph == U'┌' &&
           shownAt(shown, box.column + box.columns - 1, box.row + box.rows - 1).glyph == U'┘';
  })) << tmux.plainCapture("replay");
}

TEST_F(TerminalProgram, NoColourDrawsTheViewsWithoutColourSequences) {
  Tmux tmux(directory.path(), {80, 24}, "read go; " + programCommand("NO_COLOR=1"));
  tmux.tmux({"pipe-pane", "-t", "run", "-o", "cat > " + (directory.path() / "sent").string()});
  tmux.press("Enter");
  answer(tmux, {"", "", "", ""});
  ASSERT_TRUE(tmux.waitForText("File saved as DAZAZOVO.WLD!")) << tmux.plainCapture();
  EXPECT_EQ(statusOf(tmux), "0");
  ASSERT_TRUE(eventually([&] {
    return readFile(directory.path() / "sent").find("\x1b[?1049l") != std::string::npos;
  }));
  const std::string sent = readFile(directory.path() / "sent");
  EXPECT_FALSE(hasColourSequence(sent));
  EXPECT_NE(sent.find("┌"), std::string::npos);
  // Braille, U+2800-U+28FF: the byte E2, then A0 to A3.
  bool braille = false;
  for (std::size_t at = sent.find('\xE2'); at != std::string::npos && at + 1 < sent.size();
       at = sent.find('\xE2', at + 1)) {
    const auto next = static_cast<unsigned char>(sent[at + 1]);
    braille = braille || (next >= 0xA0 && next <= 0xA3);
  }
  EXPECT_TRUE(braille);
  expectTerminalRestored(tmux);
}

// A terminal that cannot show the screen: the text stream, and a line that says why.
TEST_F(TerminalProgram, UnfitTerminalKeepsTheTextStreamAndSaysWhy) {
  struct Case {
    TerminalSize size;
    std::string environment;
    std::string reason;
  };
  const Case cases[] = {
      {{60, 20}, "", "the terminal is 60x20, smaller than 80x24"},
      {{80, 24}, "LANG=C LC_ALL=C", "the locale is not UTF-8"},
      {{60, 20},
       "DISPLAY=:4711",
       "no window can be opened on the display :4711; the terminal is 60x20, smaller than 80x24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ScratchFolder folder;
    Tmux tmux(folder.path(), c.size, "read go; " + programCommand(c.environment));
    tmux.tmux({"pipe-pane", "-t", "run", "-o", "cat > " + (folder.path() / "sent").string()});
    tmux.press("Enter");
    ASSERT_TRUE(tmux.waitForText("Enter precision value")) << tmux.plainCapture();
    // The line comes just before the banner (-J: a line the pane wrapped reads as one).
    const std::string capture = tmux.tmux({"capture-pane", "-p", "-J", "-t", "run"});
    EXPECT_NE(capture.find("\norbiform: using the text stream: " + c.reason + "\nOrbiform - v1.0"),
              std::string::npos)
        << capture;
    answer(tmux, {"", "", "", ""});
    ASSERT_TRUE(tmux.waitForText("File saved as DAZAZOVO.WLD!")) << tmux.plainCapture();
    // The text stream's lines: the prompts as typed, the final status line once, no screen.
    // The pane's pipe may be behind what the pane shows.
    ASSERT_TRUE(eventually([&] {
      return readFile(folder.path() / "sent").find("File saved as DAZAZOVO.WLD!") !=
             std::string::npos;
    }));
    const std::string sent = readFile(folder.path() / "sent");
    EXPECT_EQ(sent.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(sent.find("    Vertex:  X"), std::string::npos);
  }
}

TEST_F(TerminalProgram, TerminalAskedForTooSmallSaysWhyAndWritesNothing) {
  Tmux tmux(directory.path(), {60, 20}, programCommand("", "--terminal 2> errors"));
  EXPECT_EQ(statusOf(tmux), "2");
  EXPECT_EQ(tmux.plainCapture().find("Orbiform"), std::string::npos);
  EXPECT_EQ(readFile(directory.path() / "errors"),
            "orbiform: cannot use the terminal: the terminal is 60x20, smaller than 80x24\n");
  EXPECT_FALSE(fs::exists(directory.path() / "DAZAZOVO.WLD"));
}

TEST_F(TerminalProgram, PipedOutputKeepsTheTextStream) {
  Tmux tmux(directory.path(), {80, 24}, programCommand("", "| cat > transcript"));
  tmux.press("Enter");
  tmux.press("Enter");
  tmux.press("Enter");
  tmux.press("Enter");
  // The pipeline's status comes once cat has written the whole transcript.
  EXPECT_EQ(statusOf(tmux), "0");
  // The terminal echoes the answers; the program prints its texts only.
  const std::string transcript = readFile(directory.path() / "transcript");
  EXPECT_EQ(transcript.rfind("Orbiform - v1.0 / August 1997 - Written by Tallowmere\n\n", 0), 0U);
  EXPECT_NE(transcript.find("Enter output type [ 1 ]"), std::string::npos);
  EXPECT_TRUE(transcript.ends_with("\n    File saved as DAZAZOVO.WLD!\n\n\n")) << transcript;
  EXPECT_EQ(transcript.find('\x1b'), std::string::npos);
}

// What the text stream saves for these answers: what each terminal run must save too.
std::string savedByTheTextStream(const std::string& input) {
  ScratchFolder folder;
  testing::ProgramOptions options;
  options.input = input;
  const testing::ProgramRun run = testing::runProgramIn(folder.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  return readFile(folder.path() / "DAZAZOVO.WLD");
}

// The terminal's own line buffer holds 4095 bytes: the program reads the keys itself, so an
// answer of the longest length is taken whole, and one longer is refused as the text stream
// refuses it.
TEST_F(TerminalProgram, AnAnswerIsNeverCutByTheTerminal) {
  const std::string forty = savedByTheTextStream("\n40\n\n\n");
  const struct {
    std::size_t blanks;
    const char* status;
  } cases[] = {{maxAnswerLength - 2, "0"}, {maxAnswerLength - 1, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blanks + 2);
    ScratchFolder folder;
    Tmux tmux(folder.path(), {80, 24}, programCommand("", "2> errors"));
    const bool taken = std::string(c.status) == "0";
    answer(tmux, taken ? std::vector<std::string>{"", std::string(c.blanks, ' ') + "40", "", ""}
                       : std::vector<std::string>{"", std::string(c.blanks, ' ') + "40"});
    EXPECT_EQ(statusIn(tmux, folder.path()), c.status);
    if (taken) {
      EXPECT_TRUE(readFile(folder.path() / "DAZAZOVO.WLD") == forty);
      EXPECT_EQ(readFile(folder.path() / "errors"), "");
    } else {
      EXPECT_FALSE(fs::exists(folder.path() / "DAZAZOVO.WLD"));
      EXPECT_EQ(readFile(folder.path() / "errors"),
                "orbiform: lines of longitude must be a whole number, 3 or more; an answer of "
                "more than 4096 characters was given\n");
    }
  }
}

// Typed at the prompt for lines of longitude, each way of editing leaves 40.
TEST_F(TerminalProgram, TheAnswersAreEditedAsAtAShellPrompt) {
  const std::string forty = savedByTheTextStream("\n40\n\n\n");
  const struct {
    const char* what;
    std::vector<std::pair<bool, std::string>> keys;  // typed literally, or a key pressed
  } cases[] = {
      {"Backspace erases a whole UTF-8 character", {{true, "40\u00e9"}, {false, "BSpace"}}},
      {"Ctrl-U erases the line", {{true, "999"}, {false, "C-u"}, {true, "40"}}},
      {"Ctrl-W erases the last word", {{true, "40 99"}, {false, "C-w"}}},
      {"Ctrl-D after some text does nothing", {{true, "4"}, {false, "C-d"}, {true, "0"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder folder;
    Tmux tmux(folder.path(), {80, 24}, programCommand(""));
    answer(tmux, {""});
    ASSERT_TRUE(tmux.waitForText("Enter lines of longitude")) << tmux.plainCapture();
    for (const auto& [literal, key] : c.keys) {
      literal ? tmux.type(key) : tmux.press(key);
    }
    tmux.press("Enter");
    ASSERT_TRUE(tmux.waitForText("Enter lines of latitude")) << tmux.plainCapture();
    tmux.press("Enter");
    ASSERT_TRUE(tmux.waitForText("Enter output type")) << tmux.plainCapture();
    tmux.press("Enter");
    EXPECT_EQ(statusIn(tmux, folder.path()), "0") << tmux.plainCapture();
    EXPECT_TRUE(readFile(folder.path() / "DAZAZOVO.WLD") == forty);
  }
}

// Ctrl-D on an empty line ends the input; Ctrl-C and Ctrl-Z still signal.
TEST_F(TerminalProgram, TheControlKeysStillEndOrStopTheRun) {
  {
    SCOPED_TRACE("Ctrl-D");
    Tmux tmux(directory.path(), {80, 24}, programCommand("", "2> errors"));
    ASSERT_TRUE(tmux.waitForText("Enter precision value")) << tmux.plainCapture();
    tmux.press("C-d");
    EXPECT_EQ(statusOf(tmux), "1");
    expectTerminalRestored(tmux);
    EXPECT_EQ(readFile(directory.path() / "errors"),
              "orbiform: standard input ended at the prompt for the precision value\n");
  }
  {
    SCOPED_TRACE("Ctrl-C");
    ScratchFolder folder;
    Tmux tmux(folder.path(), {80, 24}, programCommand(""));
    ASSERT_TRUE(tmux.waitForText("Enter precision value")) << tmux.plainCapture();
    tmux.type("12");
    ASSERT_TRUE(tmux.waitForAnswer("Enter precision value", "12")) << tmux.plainCapture();
    tmux.press("C-c");
    EXPECT_EQ(statusIn(tmux, folder.path()), "130");
    EXPECT_FALSE(fs::exists(folder.path() / "DAZAZOVO.WLD"));
  }
  {
    SCOPED_TRACE("Ctrl-Z");
    // Under a shell with job control, as a person's is: the stopped program is its job, and
    // fg resumes it once the test has written a line to the FIFO "resume".
    ScratchFolder folder;
    ASSERT_EQ(::mkfifo((folder.path() / "resume").c_str(), 0600), 0) << std::strerror(errno);
    Tmux tmux(folder.path(), {80, 24},
              "bash --norc --noprofile -c 'set -m; env -u DISPLAY -u WAYLAND_DISPLAY -u "
              "NO_COLOR LANG=C.UTF-8 LC_ALL=C.UTF-8 " ORBIFORM_BINARY
              "; echo $? > stopped; read -r _ < resume; fg; echo $? > status; exec cat'");
    ASSERT_TRUE(tmux.waitForText("Enter precision value")) << tmux.plainCapture();
    tmux.type("12");
    ASSERT_TRUE(tmux.waitForAnswer("Enter precision value", "12")) << tmux.plainCapture();
    tmux.press("C-z");
    // 128 + SIGTSTP: stopped by Ctrl-Z's own signal, the screen given back.
    ASSERT_TRUE(eventually([&] { return fs::exists(folder.path() / "stopped"); }));
    ASSERT_TRUE(eventually([&] { return !readFile(folder.path() / "stopped").empty(); }));
    EXPECT_EQ(readFile(folder.path() / "stopped"), std::to_string(128 + SIGTSTP) + "\n");
    EXPECT_TRUE(eventually([&] { return tmux.show("#{alternate_on}") == "0"; }));
    writeFile(folder.path() / "resume", "\n");
    // Resumed, the program draws its screen again with the answer typed so far; 127, the
    // default, once completed.
    ASSERT_TRUE(tmux.waitForAnswer("Enter precision value", "12")) << tmux.plainCapture();
    tmux.type("7");
    tmux.press("Enter");
    for (const char* prompt :
         {"Enter lines of longitude", "Enter lines of latitude", "Enter output type"}) {
      ASSERT_TRUE(tmux.waitForText(prompt)) << tmux.plainCapture();
      tmux.press("Enter");
    }
    EXPECT_EQ(statusIn(tmux, folder.path()), "0");
    EXPECT_TRUE(readFile(folder.path() / "DAZAZOVO.WLD") == savedByTheTextStream("\n\n\n\n"));
  }
}

}  // namespace
}  // namespace orbiform
