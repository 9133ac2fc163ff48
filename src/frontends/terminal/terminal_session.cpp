#include "frontends/terminal/terminal_session.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "system/descriptor.h"
#include "system/interrupts.h"

namespace orbiform {

namespace {

constexpr const char* enterAlternateScreen = "\x1b[?1049h";
constexpr const char* leaveAlternateScreen = "\x1b[?1049l";
constexpr const char* showCursor = "\x1b[?25h";
constexpr const char* hideCursor = "\x1b[?25l";
constexpr const char* resetAttributes = "\x1b[0m";

sigset_t sessionSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signalNumber : {SIGWINCH, SIGTSTP, SIGCONT}) {
    sigaddset(&set, signalNumber);
  }
  return set;
}

}  // namespace

bool writeToTerminal(int fd, std::string_view bytes) {
  return writeAll(fd, {bytes.data(), bytes.size()}, OnInterrupt::stop) == 0;
}

TerminalSession::TerminalSession(int inputFd, int outputFd, ColourUse colours)
    : m_inputFd(inputFd), m_outputFd(outputFd), m_colours(colours) {
  if (::tcgetattr(inputFd, &m_saved) != 0) {
    throw std::runtime_error(std::string("the terminal's settings cannot be read: ") +
                             std::strerror(errno));
  }
  const sigset_t set = sessionSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &m_previousMask);
  m_signalFd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (m_signalFd < 0) {
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    throw std::runtime_error(std::string("cannot watch the terminal's signals: ") +
                             std::strerror(error));
  }
  enter();
}

TerminalSession::~TerminalSession() {
  leave();
  // What came meanwhile is taken here, so that nothing (a late Ctrl-Z above all) acts on a
  // program that is no longer drawing.
  signalfd_siginfo info{};
  while (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  ::close(m_signalFd);
  ::pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

void TerminalSession::send(const char* text) const {
  writeToTerminal(m_outputFd, text);
}

void TerminalSession::enter() {
  send(enterAlternateScreen);
  send(m_cursorShown ? showCursor : hideCursor);
  applyKeys(TCSANOW);
  m_entered = true;
}

void TerminalSession::leave(Modes modes) {
  if (!m_entered) {
    return;
  }
  m_entered = false;
  if (m_colours == ColourUse::colours) {
    send(resetAttributes);
  }
  send(showCursor);
  send(leaveAlternateScreen);
  if (modes == Modes::theShells) {
    return;
  }
  // Keys typed while the views were drawn answer nothing: they must not reach the shell.
  ::tcsetattr(m_inputFd, m_keys == Keys::ignored ? TCSAFLUSH : TCSADRAIN, &m_saved);
}

void TerminalSession::applyKeys(int when) {
  // Each key as it comes, echoed by no one but the program; Ctrl-C, Ctrl-Z and their like still
  // signal. The same for both: the keys of the pass are ignored by not being read, and dropped
  // when the session ends.
  termios modes = m_saved;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  ::tcsetattr(m_inputFd, when, &modes);
}

EditingKeys TerminalSession::editingKeys() const {
  const auto key = [this](int index) {
    const cc_t value = m_saved.c_cc[index];
    return value == _POSIX_VDISABLE ? '\0' : static_cast<char>(value);
  };
  return {key(VERASE), key(VKILL), key(VWERASE), key(VEOF)};
}

void TerminalSession::setKeys(Keys keys) {
  if (keys == m_keys) {
    return;
  }
  m_keys = keys;
  if (m_entered) {
    applyKeys(TCSADRAIN);
  }
}

void TerminalSession::setCursorShown(bool shown) {
  if (shown == m_cursorShown) {
    return;
  }
  m_cursorShown = shown;
  if (m_entered) {
    send(shown ? showCursor : hideCursor);
  }
}

void TerminalSession::suspend() {
  // Started by a script that is the shell's job, the program may find the script stopped
  // already and the shell holding the terminal, with its own modes: then only the screen is
  // given back. SIGTTOU waits meanwhile, or a write from the background would stop the program
  // half way, and a resumed program would stop again at once.
  const bool shellHoldsTerminal = ::tcgetpgrp(m_inputFd) != ::getpgrp();
  sigset_t backgroundStop;
  sigemptyset(&backgroundStop);
  sigaddset(&backgroundStop, SIGTTOU);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &backgroundStop, &before);
  leave(shellHoldsTerminal ? Modes::theShells : Modes::restored);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  // The stop comes as Ctrl-Z's own, so the shell reports the job as stopped by it; it is
  // taken the moment SIGTSTP is let through, and the program goes on from there when resumed.
  ::raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  ::pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  enter();
}

bool TerminalSession::handleSignals() {
  bool redraw = false;
  signalfd_siginfo info{};
  while (::read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    const auto signalNumber = static_cast<int>(info.ssi_signo);
    if (signalNumber == SIGTSTP) {
      suspend();
    } else if (signalNumber == SIGCONT && m_entered) {
      // Whoever stopped the program may have changed the terminal meanwhile.
      enter();
    }
    redraw = true;
  }
  return redraw;
}

}  // namespace orbiform
