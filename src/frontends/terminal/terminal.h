#pragma once

#include <optional>
#include <string>

#include "frontends/descriptor_input.h"
#include "frontends/frame_pacer.h"
#include "frontends/terminal/answer_editor.h"
#include "frontends/terminal/terminal_cells.h"
#include "frontends/terminal/terminal_output.h"
#include "screen/keyboard.h"
#include "screen/presenter.h"
#include "screen/screen.h"

namespace orbiform {

class TerminalSession;

// The front end for a terminal: the screen's texts in their colours, the two views drawn with
// braille dots (or half blocks) in box-drawing frames, the status and totals lines under them
// changing in place, and the answers typed with the program's own line editing. It draws
// only what the screen model holds, into a back buffer of cells compared with a front one,
// so that only the cells that changed are sent.
class Terminal final : public Keyboard, public Presenter, public ScreenObserver {
 public:
  // At most this many frames a second; a small pass is spread over about a second (FramePacer).
  static constexpr int framesPerSecond = 30;

  struct Setup {
    int inputFd;
    int outputFd;
    DotStyle dots;
    ColourUse colours;
    // Without a session (benchmarks): this size, and no modes or signals to handle.
    TerminalSize size;
    TerminalSession* session;
    // Behind every cell drawn, on the alternate screen and in the rows left after the run.
    Background background = Background::none;
  };

  // screen and session must outlive the terminal.
  Terminal(const Screen& screen, const TerminalViews& views, const Setup& setup);

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Draws the screen, puts the cursor where the screen's is and reads a line, edited and
  // echoed as it is typed; then the line is written on the screen. Throws Interrupted when an
  // interrupt comes while it waits.
  std::optional<std::string> readLine(Screen& screen) override;

  // From here on the views are shown, and typed keys are ignored.
  void beginPass(double pointCount) override;
  bool frameDue() override { return m_pacer.frameDue(); }
  void present(const Screen& screen) override;
  void keepResponsive(const Screen& screen) override;

  // The texts are drawn from the model at the next frame.
  void flowingText(std::string_view, LineEnd) override {}
  // A row's final contents after the pass: drawn at once, so they are exact.
  void rowPublished(std::string_view) override;

  // After the run, on the normal screen: unless it was interrupted, the rows of the last
  // screen above the cursor (the end screen, a file error, or the answers and the message
  // that ended the run) in their colours, cleared first when it is the end screen's grid.
  enum class LastScreen { shown, dropped };
  void finish(LastScreen last);

  // The errno value of the first failed read of the input, or 0: the input then ends, and
  // the caller says why.
  int readError() const override { return m_input.readError(); }

  // What the terminal shows now, as the last frame left it.
  const CellGrid& cells() const { return m_front; }

 private:
  enum class Phase { entry, views };
  // An answer, the end of input, or nothing yet because the screen had to be drawn again.
  enum class ReadResult { line, endOfInput, redraw };

  void draw();
  void composeEntry();
  void composeViews();
  void placeAnswerCursor();
  void handleSignals();
  void send();
  ReadResult readAnswer();

  const Screen& m_screen;
  TerminalViews m_views;
  Setup m_setup;
  TerminalSize m_size;
  DescriptorInput m_input;
  Phase m_phase = Phase::entry;
  CellGrid m_back;
  CellGrid m_front;
  bool m_clearFirst = true;
  std::string m_out;
  int m_entryTop = 1;  // the screen row on the terminal's first row while answers are typed

  AnswerEditor m_editor;  // what has come of the answer so far

  FramePacer m_pacer{framesPerSecond};
};

}  // namespace orbiform
