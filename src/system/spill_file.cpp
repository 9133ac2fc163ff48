/*
 * Keeps bytes in a private temporary file that grows only at its end. create tries the folders in
 * order, append writes at m_size, and SpillSource reads from its own position up to that size.
 */
#include "system/spill_file.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "system/file_error.h"
#include "system/private_temporary.h"

namespace orbiform {

SpillFile SpillFile::create(const std::vector<std::string>& folders) {
  // What the error reports when no folder is given or all are empty.
  int error = ENOENT;
  std::string tried = "/tmp";
  for (const std::string& folder : folders) {
    if (folder.empty()) {
      continue;
    }
    tried = folder;
    Descriptor file = makePrivateTemporary(folder, ".wld-");
    if (file.isOpen()) {
      return SpillFile(std::move(file), folder);
    }
    error = errno;
  }
  throw FileError::fromErrno("Cannot make a temporary file in", tried, error);
}

void SpillFile::append(std::span<const char> bytes) {
  if (const int error = writeAllAt(m_file.get(), bytes, m_size); error != 0) {
    throw FileError::fromErrno("Cannot write the temporary file in", m_folder, error);
  }
  // Moved only after a full write, so a failed append leaves the size as it was.
  m_size += bytes.size();
}

void SpillFile::readAt(std::uint64_t offset, std::span<char> bytes) const {
  // EIO where it is shorter than what was written: the file system lost it.
  if (const int error = readAllAt(m_file.get(), bytes, offset); error != 0) {
    throw FileError::fromErrno("Cannot read the temporary file in", m_folder, error);
  }
}

std::size_t SpillSource::read(std::span<char> bytes) {
  // With 100 bytes held and m_at at 90, a request for 64 gives 10, and the next gives 0.
  const auto size =
      static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_file.size() - m_at));
  m_file.readAt(m_at, bytes.first(size));
  m_at += size;
  return size;
}

}  // namespace orbiform
