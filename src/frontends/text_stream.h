#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "frontends/descriptor_input.h"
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
  int readError() const override { return m_input.readError(); }
  // The errno value of the first failure to write the output, or 0. The output is only a
  // transcript: its failure changes nothing else.
  int outputError() const { return m_outputError; }

 private:
  void print(std::string_view text);

  DescriptorInput m_input;
  std::FILE* m_output;
  bool m_inputIsTerminal;
  bool m_echoing = false;
  int m_outputError = 0;
};

}  // namespace orbiform
