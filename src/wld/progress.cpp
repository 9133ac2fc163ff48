/*
 * Keeps the share of the work done and hands a text to the ProgressLine when one is due; without a
 * line, calls only update the share.
 */
#include "wld/progress.h"

#include <algorithm>

#include "system/safe_text.h"

namespace orbiform::wld {

Progress::Progress(const std::string& what, std::unique_ptr<ProgressLine> line)
    : m_line(std::move(line)), m_what(safeText(what)) {}

void Progress::show(std::uint64_t done, std::uint64_t total, std::string_view pass,
                    std::uint64_t passNumber, bool lines) {
  if (passNumber != m_pass) {
    m_pass = passNumber;
    m_percent = 0;
  }
  if (total > 0) {
    const double share = static_cast<double>(done) / static_cast<double>(total) * 100;
    // min caps a done beyond total at 100; max keeps 45 when a total that grew would give 30.
    m_percent = std::max(m_percent, static_cast<std::uint64_t>(std::min(share, 100.0)));
  }
  // Tested after the share is updated, so that calls which show nothing still count.
  if (!m_line || !m_line->due()) {
    return;
  }
  std::string text = "wld: " + m_what;
  if (!pass.empty()) {
    text += ": ";
    text += pass;
  }
  if (total > 0) {
    text += ": " + std::to_string(m_percent) + "%";
  }
  if (lines) {
    text += " (line " + std::to_string(done) + ")";
  }
  m_line->show(text);
}

void Progress::erase() {
  if (m_line) {
    m_line->erase();
  }
}

}  // namespace orbiform::wld
