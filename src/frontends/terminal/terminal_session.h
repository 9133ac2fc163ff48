#pragma once

#include <termios.h>

#include "frontends/terminal/answer_editor.h"
#include "frontends/terminal/terminal_output.h"

namespace orbiform {

// The terminal as the program found it, and what the terminal front end changes while it
// runs: the alternate screen, the cursor's visibility, colours, and how typed keys are taken.
// Everything is put back by leave(), which the destructor calls, so every way out of the run
// restores it; an interrupt unwinds the run to here. While alive it also takes the signals
// that concern a full-screen program (a resize, Ctrl-Z, a resume) through a descriptor, so
// that they are handled at the front end's own moments rather than in a signal handler.
class TerminalSession {
 public:
  // How typed keys are taken: one by one, for the program to edit and echo the answers (the
  // terminal's own line buffer would cut a long one), with Ctrl-C and Ctrl-Z still signals; or
  // ignored (while the views are drawn).
  enum class Keys { lineEditing, ignored };

  // Saves the settings, enters the alternate screen and takes the keys with line editing.
  // Throws std::runtime_error, saying why, when the terminal's settings cannot be read.
  TerminalSession(int inputFd, int outputFd, ColourUse colours);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  void setKeys(Keys keys);
  // The editing keys the terminal's settings name, as the user has them at a shell prompt.
  EditingKeys editingKeys() const;
  void setCursorShown(bool shown);
  // Back as found: the normal screen, attributes reset, the cursor shown, the saved settings
  // (keys typed while they were ignored are dropped), the last unless the shell has put its
  // own in place already. Again is harmless.
  enum class Modes { restored, theShells };
  void leave(Modes modes = Modes::restored);

  // Readable when a signal waits for handleSignals().
  int signalFd() const { return m_signalFd; }
  // Handles the signals that came: Ctrl-Z restores the terminal, stops the program, and on
  // resuming sets the terminal up again. True when the screen must be drawn again from
  // scratch (a resize, a resume).
  bool handleSignals();

 private:
  void enter();
  void applyKeys(int when);
  void suspend();
  void send(const char* text) const;

  int m_inputFd;
  int m_outputFd;
  ColourUse m_colours;
  termios m_saved{};
  sigset_t m_previousMask{};
  int m_signalFd = -1;
  Keys m_keys = Keys::lineEditing;
  bool m_cursorShown = true;
  bool m_entered = false;
};

// Writes all of `bytes` to a terminal, going on after a signal, unless an interrupt came:
// then the rest is dropped, so that the run ends at once. False when not all was written.
bool writeToTerminal(int fd, std::string_view bytes);

}  // namespace orbiform
