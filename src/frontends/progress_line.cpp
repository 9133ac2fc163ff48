/*
 * Rewrites one terminal line in place and erases it at the end. The caller asks due() before
 * show(), which does not check the interval itself. m_shown tells whether a text stands on the
 * line, so erase() and the destructor write nothing when there is none.
 */
#include "frontends/progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

namespace orbiform {

namespace {

constexpr std::string_view clearToLineEnd = "\x1b[K";

std::size_t terminalColumns(std::FILE* output) {
  winsize size{};
  if (::ioctl(::fileno(output), TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

// The longest start of text that takes fewer than columns columns, a UTF-8 character counted
// as one column and never cut in two.
std::string_view fitted(std::string_view text, std::size_t columns) {
  if (columns == 0) {
    return text;
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    // Only a byte that starts a character counts. With 5 columns, "abcdef" is cut at i = 4, where
    // the fifth character starts, so 4 columns are filled.
    if (!continuation && ++characters == columns) {
      return text.substr(0, i);
    }
  }
  return text;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* output, Clock clock, Columns columns)
    : m_output(output), m_clock(std::move(clock)), m_columns(std::move(columns)) {
  if (!m_columns) {
    m_columns = [output] { return terminalColumns(output); };
  }
}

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
  text = fitted(text, m_columns());
  std::fputc('\r', m_output);
  std::fwrite(text.data(), 1, text.size(), m_output);
  std::fwrite(clearToLineEnd.data(), 1, clearToLineEnd.size(), m_output);
  std::fflush(m_output);
  // Taken after the flush, so that a slow terminal gets the whole interval before the next
  // showing.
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
  // due() is now true at once, without waiting out the interval.
  m_shown = false;
}

}  // namespace orbiform
