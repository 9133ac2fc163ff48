#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frontends/progress_line.h"

namespace orbiform::wld {

// Shows "wld: WHAT NAME: 45% (line 1234)" on a progress line; with a pass, "wld: WHAT NAME:
// pass 2 of 9: 45%". The share never goes back within a pass.
class Progress {
 public:
  // On standard error when it is a terminal; shows nothing otherwise.
  explicit Progress(const std::string& what) : Progress(what, ProgressLine::onStandardError()) {}
  // On `line`; none shows nothing.
  Progress(const std::string& what, std::unique_ptr<ProgressLine> line);

  // `done` of `total` (0: not known); `pass` shown after the name (empty: none), a new
  // passNumber starting the share again; `lines`: `done` counts lines, and is shown.
  void show(std::uint64_t done, std::uint64_t total, std::string_view pass,
            std::uint64_t passNumber, bool lines);
  void erase();

 private:
  std::unique_ptr<ProgressLine> m_line;
  std::string m_what;
  std::uint64_t m_pass = 0;
  std::uint64_t m_percent = 0;
};

}  // namespace orbiform::wld
