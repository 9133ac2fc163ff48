#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

#include "screen/keyboard.h"
#include "screen/screen.h"

namespace orbiform {

// The front end for pipes, scripts and terminals without a display: the texts written at the
// flowing cursor appear on the output as plain lines, and answers are read from the input.
class TextStream final : public ScreenObserver, public Keyboard {
 public:
  // inputIsTerminal: the terminal echoes typed answers itself, so they are not printed again.
  TextStream(int inputFd, std::FILE* output, bool inputIsTerminal);
  ~TextStream() override;

  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

  void flowingText(std::string_view text, LineEnd end) override;
  void rowPublished(std::string_view text) override;
  std::optional<std::string> readLine(Screen& screen) override;

  void flush();
  // The errno value of the first failed read of the input, or 0: the input then ends, and
  // the caller says why.
  int readError() const { return m_readError; }
  // The errno value of the first failure to write the output, or 0. The output is only a
  // transcript: its failure changes nothing else.
  int outputError() const { return m_outputError; }

 private:
  void print(std::string_view text);
  // The next byte of the input; no value at its end or on a read error (kept in m_readError).
  // Throws Interrupted when an interrupt comes while it waits or reads.
  std::optional<char> nextByte();
  // Returns once the input can be read without blocking.
  void waitForInput();

  int m_inputFd;
  std::FILE* m_output;
  bool m_inputIsTerminal;
  bool m_echoing = false;
  std::array<char, 4096> m_input{};
  std::size_t m_inputStart = 0;
  std::size_t m_inputEnd = 0;
  int m_readError = 0;
  int m_outputError = 0;
};

}  // namespace orbiform
