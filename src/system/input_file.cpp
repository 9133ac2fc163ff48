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
#include "system/private_temporary.h"

namespace orbiform {
namespace {

constexpr std::string_view standardInputName = "standard input";

// The copy goes to the temporary folder.
Descriptor makeCopy(std::string_view name) {
  Descriptor copy = makePrivateTemporary(temporaryFolder(), "wld-");
  if (!copy.isOpen()) {
    throw FileError::fromErrno("Cannot make a copy of", name, errno);
  }
  return copy;
}

}  // namespace

InputFile::InputFile(std::string name, Descriptor owned, int fd)
    : m_name(std::move(name)), m_owned(std::move(owned)), m_fd(fd) {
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
    file.reset(new InputFile(std::string(standardInputName), Descriptor(), STDIN_FILENO));
  } else {
    // A FIFO waits here for its writer; an interrupt ends the wait.
    Descriptor opened(retryInterrupted([&] { return ::open(name.c_str(), O_RDONLY | O_CLOEXEC); },
                                       OnInterrupt::endRun));
    if (!opened.isOpen()) {
      throw FileError::fromErrno("Cannot open", name, errno);
    }
    struct stat status {};
    if (::fstat(opened.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
      throw FileError::fromErrno("Cannot open", name, EISDIR);
    }
    const int fd = opened.get();
    file.reset(new InputFile(name, std::move(opened), fd));
  }
  // A pipe, a FIFO or a device is read once: a second pass reads the copy made meanwhile.
  if (!file->m_seekable && rereading == Rereading::needed) {
    file->m_copy = makeCopy(file->m_name);
  }
  return file;
}

InputFile::~InputFile() = default;

std::size_t InputFile::read(std::span<char> bytes) {
  const int fd = m_readingCopy ? m_copy.get() : m_fd;
  if (!m_seekable && !m_readingCopy) {
    // A pipe, FIFO or device may wait long for bytes; an interrupt ends the wait, and so does
    // an owner that stops reading.
    if (waitForInput(m_fd, m_wakeFd) == InputWait::woken) {
      throw Interrupted(pendingInterrupt());
    }
  }
  const ssize_t got =
      retryInterrupted([&] { return ::read(fd, bytes.data(), bytes.size()); }, OnInterrupt::endRun);
  if (got < 0) {
    throw FileError::fromErrno("Cannot read", m_name, errno);
  }
  const auto size = static_cast<std::size_t>(got);
  if (m_copy.isOpen() && !m_readingCopy) {
    if (const int error = writeAll(m_copy.get(), bytes.first(size), OnInterrupt::endRun);
        error != 0) {
      throw FileError::fromErrno("Cannot make a copy of", m_name, error);
    }
  }
  return size;
}

std::optional<std::uint64_t> InputFile::knownSize() const {
  struct stat status {};
  if (m_seekable && ::fstat(m_fd, &status) == 0 && status.st_size >= m_start) {
    return static_cast<std::uint64_t>(status.st_size - m_start);
  }
  if (m_readingCopy && ::fstat(m_copy.get(), &status) == 0 && status.st_size >= 0) {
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
  if (!m_copy.isOpen()) {
    throw FileError::fromErrno("Cannot read again", m_name, ESPIPE);
  }
  if (!m_readingCopy) {
    // The copy must hold all of the input, even what the last pass did not need.
    std::vector<char> rest(std::size_t{1} << 16);
    while (read(rest) > 0) {
    }
    m_readingCopy = true;
  }
  if (::lseek(m_copy.get(), 0, SEEK_SET) < 0) {
    throw FileError::fromErrno("Cannot read again", m_name, errno);
  }
}

}  // namespace orbiform
