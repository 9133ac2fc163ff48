/*
 * Chooses the folder for temporary files and opens one there, unnamed by O_TMPFILE first, else by
 * mkostemp.
 */
#include "system/private_temporary.h"

#include <fcntl.h>

#include <cstdlib>

namespace orbiform {

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

Descriptor makePrivateTemporary(const std::string& folder, const char* prefix) {
  Descriptor file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (file.isOpen()) {
    return file;
  }
  std::string pattern = folder + "/" + prefix + "XXXXXX";
  // mkostemp writes the chosen name over the X's in pattern, which the unlink then needs.
  file.reset(::mkostemp(pattern.data(), O_CLOEXEC));
  if (file.isOpen()) {
    ::unlink(pattern.c_str());
  }
  return file;
}

}  // namespace orbiform
