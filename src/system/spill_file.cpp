#include "system/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "system/file_error.h"

namespace orbiform {

SpillFile SpillFile::create(const std::vector<std::string>& folders) {
  int error = ENOENT;
  std::string tried = "/tmp";
  for (const std::string& folder : folders) {
    if (folder.empty()) {
      continue;
    }
    tried = folder;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
      return SpillFile(fd, folder);
    }
    std::string pattern = folder + "/.wld-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
      ::unlink(pattern.c_str());
      return SpillFile(fd, folder);
    }
    error = errno;
  }
  throw FileError::fromErrno("Cannot make a temporary file in", tried, error);
}

SpillFile::~SpillFile() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

SpillFile::SpillFile(SpillFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_folder(std::move(other.m_folder)),
      m_size(other.m_size) {}

SpillFile& SpillFile::operator=(SpillFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    m_fd = std::exchange(other.m_fd, -1);
    m_folder = std::move(other.m_folder);
    m_size = other.m_size;
  }
  return *this;
}

void SpillFile::append(std::span<const char> bytes) {
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::pwrite(m_fd, at, left, static_cast<off_t>(m_size));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError::fromErrno("Cannot write the temporary file in", m_folder, errno);
    }
    if (written == 0) {
      throw FileError::fromErrno("Cannot write the temporary file in", m_folder, ENOSPC);
    }
    at += written;
    left -= static_cast<std::size_t>(written);
    m_size += static_cast<std::uint64_t>(written);
  }
}

void SpillFile::readAt(std::uint64_t offset, std::span<char> bytes) const {
  char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t got = ::pread(m_fd, at, left, static_cast<off_t>(offset));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError::fromErrno("Cannot read the temporary file in", m_folder, errno);
    }
    if (got == 0) {
      // Shorter than what was written: the file system lost it.
      throw FileError::fromErrno("Cannot read the temporary file in", m_folder, EIO);
    }
    at += got;
    left -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
}

}  // namespace orbiform
