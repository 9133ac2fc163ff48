#include "frontends/progress_line.h"

#include <unistd.h>

#include <utility>

namespace orbiform {

namespace {

constexpr std::string_view clearToLineEnd = "\x1b[K";

}  // namespace

ProgressLine::ProgressLine(std::FILE* output, Clock clock)
    : m_output(output), m_clock(std::move(clock)) {}

ProgressLine::~ProgressLine() {
  erase();
}

std::unique_ptr<ProgressLine> ProgressLine::onStandardError() {
  if (::isatty(STDERR_FILENO) != 1) {
    return nullptr;
  }
  return std::make_unique<ProgressLine>(stderr);
}

bool ProgressLine::due() {
  return !m_shown || m_clock() - m_lastShown >= interval;
}

void ProgressLine::show(std::string_view text) {
  std::fputc('\r', m_output);
  std::fwrite(text.data(), 1, text.size(), m_output);
  std::fwrite(clearToLineEnd.data(), 1, clearToLineEnd.size(), m_output);
  std::fflush(m_output);
  m_lastShown = m_clock();
  m_shown = true;
}

void ProgressLine::erase() {
  if (!m_shown) {
    return;
  }
  std::fputc('\r', m_output);
  std::fwrite(clearToLineEnd.data(), 1, clearToLineEnd.size(), m_output);
  std::fflush(m_output);
  m_shown = false;
}

}  // namespace orbiform
