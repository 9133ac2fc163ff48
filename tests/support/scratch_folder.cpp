/*
 * Makes a uniquely named folder for one test and takes it down again, optionally moving the whole
 * process into it in between.
 */
#include "support/scratch_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace orbiform::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(Use use) {
  std::string pattern = (fs::temp_directory_path() / "orbiform-test-XXXXXX").string();
  // mkdtemp replaces the X's inside the string itself, so pattern holds the real name only after
  // this succeeds.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a scratch folder");
  }
  m_path = pattern;
  // Readable by others, as a folder made by hand is: a test may run the program as another user.
  fs::permissions(m_path, fs::perms(0755));
  if (use == Use::asCurrentDirectory) {
    m_previous = fs::current_path();
    fs::current_path(m_path);
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Leaving comes before removal, so the process is not left in a deleted directory. The
  // error_code overloads report failures without throwing out of the destructor.
  if (!m_previous.empty()) {
    fs::current_path(m_previous, ignored);
  }
  fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(m_path, ignored);
}

std::string ScratchFolder::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, so sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const auto& name : names) {
    joined += name + "\n";
  }
  return joined;
}

}  // namespace orbiform::testing
