#include "system/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/file_error.h"
#include "system/interrupts.h"

namespace orbiform {
namespace {

constexpr std::string_view standardInputName = "standard input";

// A file in the temporary folder that no other process can open: unnamed where the file
// system allows, otherwise named and removed at once.
int makePrivateTemporary(std::string_view name) {
  const char* folder = std::getenv("TMPDIR");
  std::string directory = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    return fd;
  }
  std::string pattern = directory + "/wld-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    throw FileError::fromErrno("Cannot make a copy of", name, errno);
  }
  ::unlink(pattern.c_str());
  return fd;
}

void writeAll(int fd, const char* bytes, std::size_t size, std::string_view name) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) {
        throwIfInterrupted();
        continue;
      }
      throw FileError::fromErrno("Cannot make a copy of", name, errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

InputFile::InputFile(std::string name, int fd, bool owned)
    : m_name(std::move(name)), m_fd(fd), m_owned(owned) {
  struct stat status {};
  m_seekable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (m_seekable) {
    m_start = static_cast<long long>(::lseek(fd, 0, SEEK_CUR));
    m_seekable = m_start >= 0;
  }
}

std::unique_ptr<InputFile> InputFile::open(const std::string& name, Rereading rereading) {
  std::unique_ptr<InputFile> file;
  if (name == "-") {
    file.reset(new InputFile(std::string(standardInputName), 0, false));
  } else {
    int fd = -1;
    // A FIFO waits here for its writer; an interrupt ends the wait.
    while ((fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
      throwIfInterrupted();
    }
    if (fd < 0) {
      throw FileError::fromErrno("Cannot open", name, errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      ::close(fd);
      throw FileError::fromErrno("Cannot open", name, EISDIR);
    }
    file.reset(new InputFile(name, fd, true));
  }
  // A pipe, a FIFO or a device is read once: a second pass reads the copy made meanwhile.
  if (!file->m_seekable && rereading == Rereading::needed) {
    file->m_copyFd = makePrivateTemporary(file->m_name);
  }
  return file;
}

InputFile::~InputFile() {
  if (m_owned) {
    ::close(m_fd);
  }
  if (m_copyFd >= 0) {
    ::close(m_copyFd);
  }
}

std::size_t InputFile::read(std::span<char> bytes) {
  const int fd = m_readingCopy ? m_copyFd : m_fd;
  if (!m_seekable && !m_readingCopy) {
    // A pipe, FIFO or device may wait long for bytes; an interrupt ends the wait.
    waitForInput(m_fd);
  }
  for (;;) {
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    if (got < 0) {
      if (errno == EINTR) {
        throwIfInterrupted();
        continue;
      }
      throw FileError::fromErrno("Cannot read", m_name, errno);
    }
    const auto size = static_cast<std::size_t>(got);
    if (m_copyFd >= 0 && !m_readingCopy) {
      writeAll(m_copyFd, bytes.data(), size, m_name);
    }
    return size;
  }
}

std::optional<std::uint64_t> InputFile::knownSize() const {
  struct stat status {};
  if (m_seekable && ::fstat(m_fd, &status) == 0 && status.st_size >= m_start) {
    return static_cast<std::uint64_t>(status.st_size - m_start);
  }
  if (m_readingCopy && ::fstat(m_copyFd, &status) == 0 && status.st_size >= 0) {
    return static_cast<std::uint64_t>(status.st_size);
  }
  return std::nullopt;
}

void InputFile::rewind() {
  if (m_seekable) {
    if (::lseek(m_fd, static_cast<off_t>(m_start), SEEK_SET) < 0) {
      throw FileError::fromErrno("Cannot read again", m_name, errno);
    }
    return;
  }
  if (m_copyFd < 0) {
    throw FileError::fromErrno("Cannot read again", m_name, ESPIPE);
  }
  if (!m_readingCopy) {
    // The copy must hold all of the input, even what the last pass did not need.
    std::vector<char> rest(std::size_t{1} << 16);
    while (read(rest) > 0) {
    }
    m_readingCopy = true;
  }
  if (::lseek(m_copyFd, 0, SEEK_SET) < 0) {
    throw FileError::fromErrno("Cannot read again", m_name, errno);
  }
}

}  // namespace orbiform
