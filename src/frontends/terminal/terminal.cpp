#include "frontends/terminal/terminal.h"

#include <algorithm>

#include "frontends/terminal/terminal_fit.h"
#include "frontends/terminal/terminal_session.h"

namespace orbiform {

namespace {

constexpr const char* clearScreen = "\x1b[H\x1b[2J";

}  // namespace

Terminal::Terminal(const Screen& screen, const TerminalViews& views, const Setup& setup)
    : m_screen(screen),
      m_views(views),
      m_setup(setup),
      m_size(setup.size),
      m_input(setup.inputFd, setup.session != nullptr ? setup.session->signalFd() : -1),
      m_editor(setup.session != nullptr ? setup.session->editingKeys() : EditingKeys{}) {
  if (m_setup.session != nullptr) {
    m_size = terminalSize(m_setup.outputFd).value_or(m_size);
  }
}

void Terminal::handleSignals() {
  if (m_setup.session != nullptr && m_setup.session->handleSignals()) {
    m_size = terminalSize(m_setup.outputFd).value_or(m_size);
    m_clearFirst = true;
  }
}

void Terminal::send() {
  if (!writeToTerminal(m_setup.outputFd, m_out)) {
    // What the terminal shows is no longer known.
    m_clearFirst = true;
  }
  m_out.clear();
}

void Terminal::draw() {
  handleSignals();
  m_back = CellGrid(m_size);
  if (m_phase == Phase::views) {
    composeViews();
  } else {
    composeEntry();
  }
  if (m_clearFirst || m_front.size() != m_size) {
    m_clearFirst = false;
    // Cleared on the background, which then stays for every cell written and every answer
    // the terminal echoes (nothing else sets the background or resets the attributes).
    m_out += backgroundSequence(m_setup.background);
    m_out += clearScreen;
    m_front = CellGrid(m_size);
  }
  appendChanges(m_back, m_front, m_setup.colours, m_out);
  send();
}

// The screen's rows from the top, or as far down as keeps the cursor's row on the terminal.
void Terminal::composeEntry() {
  int last = m_screen.cursor().row;
  for (int row = m_screen.rows(); row > last; --row) {
    if (!m_screen.rowText(row).empty()) {
      last = row;
      break;
    }
  }
  m_entryTop = std::max(1, last - m_size.rows + 1);
  for (int row = m_entryTop; row <= std::min(last, m_entryTop + m_size.rows - 1); ++row) {
    drawTextRow(m_screen, row, row - m_entryTop, m_back);
  }
}

void Terminal::composeViews() {
  const ViewLayout layout = layoutViews(m_size, m_setup.dots, m_views);
  for (std::size_t view = 0; view < layout.boxes.size(); ++view) {
    drawView(m_screen.canvas(), m_views.frames[view], layout.boxes[view], layout.dots, m_setup.dots,
             m_back);
  }
  for (int row = m_views.firstRowUnder; row <= std::min(m_views.lastRowUnder, m_screen.rows());
       ++row) {
    drawTextRow(m_screen, row, layout.firstTextRow + row - m_views.firstRowUnder, m_back);
  }
}

void Terminal::placeAnswerCursor() {
  const CursorPosition cursor = m_screen.cursor();
  m_out += "\x1b[" + std::to_string(cursor.row - m_entryTop + 1) + ";" +
           std::to_string(cursor.column) + "H";
  // The terminal echoes the answer in the screen's text colour.
  if (m_setup.colours == ColourUse::colours) {
    m_out += foregroundSequence(m_screen.textColour());
  }
  send();
}

std::optional<std::string> Terminal::readLine(Screen& screen) {
  if (m_setup.session != nullptr) {
    m_setup.session->setKeys(TerminalSession::Keys::lineEditing);
    m_setup.session->setCursorShown(true);
  }
  ReadResult result = ReadResult::redraw;
  while (result == ReadResult::redraw) {
    draw();
    placeAnswerCursor();
    // What was typed before the screen was drawn again.
    m_out += m_editor.shown();
    send();
    result = readAnswer();
  }
  // The echo went where the screen's rows go; they are drawn again from the model.
  m_clearFirst = true;
  std::string line = m_editor.takeLine();
  if (result == ReadResult::endOfInput) {
    return std::nullopt;
  }
  screen.write(line, LineEnd::end);
  return line;
}

Terminal::ReadResult Terminal::readAnswer() {
  for (;;) {
    const DescriptorInput::Next got = m_input.next();
    if (got.event == DescriptorInput::Event::woken) {
      send();
      handleSignals();
      return ReadResult::redraw;
    }
    if (got.event == DescriptorInput::Event::endOfInput) {
      send();
      // The end after some of a line ends that line, as at a shell prompt.
      return m_editor.line().empty() ? ReadResult::endOfInput : ReadResult::line;
    }
    switch (m_editor.take(got.byte, m_out)) {
      case AnswerEditor::State::editing:
        // Echoed once what has come is taken: a pasted answer is one write, not one a byte.
        if (!m_input.buffered()) {
          send();
        }
        break;
      case AnswerEditor::State::endOfInput:
        send();
        return ReadResult::endOfInput;
      case AnswerEditor::State::ended:
      case AnswerEditor::State::cut:
        send();
        return ReadResult::line;
    }
  }
}

void Terminal::beginPass(double pointCount) {
  m_phase = Phase::views;
  if (m_setup.session != nullptr) {
    m_setup.session->setKeys(TerminalSession::Keys::ignored);
    m_setup.session->setCursorShown(false);
  }
  m_pacer.beginPass(pointCount);
  m_clearFirst = true;
  m_pacer.showFrame([this] { draw(); });
}

void Terminal::present(const Screen&) {
  m_pacer.showFrame([this] { draw(); });
}

void Terminal::keepResponsive(const Screen&) {
  m_pacer.showStillFrame([this] { draw(); });
}

void Terminal::rowPublished(std::string_view) {
  if (m_phase == Phase::views) {
    draw();
  }
}

void Terminal::finish(LastScreen last) {
  if (m_setup.session != nullptr) {
    m_setup.session->leave();
  }
  if (last == LastScreen::dropped) {
    return;
  }
  if (m_screen.rows() == 25) {
    m_out += clearScreen;
  }
  for (int row = 1; row < m_screen.cursor().row; ++row) {
    CellGrid line({Screen::columns, 1});
    drawTextRow(m_screen, row, 0, line);
    appendLine(line, 0, m_setup.colours, m_out, m_setup.background);
    m_out += "\r\n";
  }
  send();
}

}  // namespace orbiform
