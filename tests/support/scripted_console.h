#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/keyboard.h"
#include "screen/screen.h"

namespace orbiform::testing {

// Types the given answers, one line each, echoing them as a line reader does; after the
// last one the input has ended, by the failed read of readError when it is not 0.
class ScriptedKeyboard final : public Keyboard {
 public:
  explicit ScriptedKeyboard(std::vector<std::string> answers, int readError = 0)
      : m_answers(answers.begin(), answers.end()), m_readError(readError) {}

  std::optional<std::string> readLine(Screen& screen) override {
    if (m_answers.empty()) {
      return std::nullopt;
    }
    std::string answer = std::move(m_answers.front());
    m_answers.pop_front();
    screen.write(answer, LineEnd::end);
    ++m_linesRead;
    return answer;
  }

  int linesRead() const { return m_linesRead; }
  int readError() const override { return m_answers.empty() ? m_readError : 0; }

 private:
  std::deque<std::string> m_answers;
  int m_readError;
  int m_linesRead = 0;
};

// What a text front end would print: flowing texts and published rows, as lines.
class Transcript final : public ScreenObserver {
 public:
  void flowingText(std::string_view text, LineEnd end) override {
    m_text += text;
    if (end == LineEnd::end) {
      m_text += '\n';
    }
  }
  void rowPublished(std::string_view text) override {
    m_text += text;
    m_text += '\n';
  }
  const std::string& text() const { return m_text; }

 private:
  std::string m_text;
};

}  // namespace orbiform::testing
