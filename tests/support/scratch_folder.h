#pragma once

#include <filesystem>
#include <string>

namespace orbiform::testing {

// A fresh empty folder under the temp folder, removed with everything in it when the object
// goes (made writable first, for tests that took the rights away). Entered, it is the current
// directory while it lives, and the one before comes back at the end.
class ScratchFolder {
 public:
  enum class Use { aside, asCurrentDirectory };

  explicit ScratchFolder(Use use = Use::aside);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // The names of the folder's entries, sorted, one a line.
  std::string listing() const;

 private:
  std::filesystem::path m_path;
  std::filesystem::path m_previous;  // empty unless entered
};

}  // namespace orbiform::testing
