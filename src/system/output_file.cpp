#include "system/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string_view>
#include <utility>

#include "system/file_error.h"
#include "system/interrupts.h"

namespace orbiform {
namespace {

std::string directoryOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
}

// "dir/.NAME." for "dir/NAME": hidden, and plainly the temporary of NAME.
std::string temporaryPrefix(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto baseStart = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, baseStart) + "." + name.substr(baseStart) + ".";
}

// The process's file creation mask, read without setting it (umask() can only swap it).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  constexpr std::string_view key = "Umask:";
  while (std::getline(status, line)) {
    if (line.starts_with(key)) {
      const auto first = line.find_first_not_of(" \t", key.size());
      unsigned mask = 0;
      if (first != std::string::npos &&
          std::from_chars(line.data() + first, line.data() + line.size(), mask, 8).ec ==
              std::errc{}) {
        return static_cast<mode_t>(mask);
      }
      break;
    }
  }
  return 022;
}

int syncData(int fd) {
  int result;
  do {
    result = ::fdatasync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Returns 0 or an errno value.
int syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  int error = 0;
  if (::fsync(fd) != 0 && errno != EINVAL) {  // EINVAL: directories cannot be synced there
    error = errno;
  }
  ::close(fd);
  return error;
}

std::string randomSuffix(std::random_device& device) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string suffix(6, ' ');
  for (char& c : suffix) {
    c = alphabet[pick(device)];
  }
  return suffix;
}

}  // namespace

OutputFile::OutputFile(std::string name, int fd, std::string tempName)
    : m_name(std::move(name)), m_fd(fd), m_tempName(std::move(tempName)) {}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& name, TemporaryKind kind) {
  if (kind == TemporaryKind::unnamedWhereSupported) {
    const int fd = ::open(directoryOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::unique_ptr<OutputFile> file(new OutputFile(name, fd, {}));
      // Commit names the file through /proc; without it, use a named temporary instead.
      struct stat procEntry;
      if (::lstat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &procEntry) == 0) {
        return file;
      }
    }
    // Any failure falls through to a named temporary: file systems without unnamed files say
    // so in several ways, and where creation cannot work at all, the error of an ordinary
    // create is the one that explains it (a removed directory refuses unnamed files with
    // EPERM, named ones with ENOENT).
  }
  std::string tempName = temporaryPrefix(name) + "XXXXXX";
  const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
  if (fd < 0) {
    throw FileError::fromErrno("Cannot create", name, errno);
  }
  std::unique_ptr<OutputFile> file(new OutputFile(name, fd, std::move(tempName)));
  // mkstemp makes the file private; give it the mode of any newly created file.
  if (::fchmod(fd, 0666 & ~currentUmask()) != 0) {
    const int error = errno;
    throw FileError::fromErrno("Cannot create", name, error);
  }
  return file;
}

OutputFile::~OutputFile() {
  discard();
}

void OutputFile::write(std::span<const char> bytes) {
  assert(m_fd >= 0 && !m_committed);
  const char* data = bytes.data();
  std::size_t remaining = bytes.size();
  while (remaining > 0) {
    const ssize_t written = ::write(m_fd, data, remaining);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError::fromErrno("Cannot write", m_name, errno);
    }
    if (written == 0) {
      // No progress on a regular file: there is no room left.
      throw FileError::fromErrno("Cannot write", m_name, ENOSPC);
    }
    data += written;
    remaining -= static_cast<std::size_t>(written);
    m_written += written;
  }
  pushWriteback();
}

void OutputFile::pushWriteback() {
  // Writeback is a hint: where the file system cannot take it, commit's sync does it all.
  constexpr off_t startStep = off_t{1} << 20;
  constexpr off_t waitDistance = off_t{16} << 20;
  if (m_written - m_writebackStarted >= startStep) {
    ::sync_file_range(m_fd, m_writebackStarted, m_written - m_writebackStarted,
                      SYNC_FILE_RANGE_WRITE);
    m_writebackStarted = m_written;
  }
  if (m_writebackStarted - m_writebackWaited >= waitDistance + startStep) {
    const off_t until = m_writebackStarted - waitDistance;
    ::sync_file_range(
        m_fd, m_writebackWaited, until - m_writebackWaited,
        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    m_writebackWaited = until;
  }
}

void OutputFile::commit() {
  assert(m_fd >= 0 && !m_committed);
  if (syncData(m_fd) != 0) {
    failSave(errno);
  }
  {
    // From here to the rename the file is named whole or not at all: an interrupt either
    // came before (the run ends and the temporary goes) or waits until the file is saved.
    const DeferredInterrupts deferred;
    throwIfInterrupted();
    if (m_tempName.empty()) {
      linkUnnamed();
    }
    // Close before the rename: a late write error must stop the file from replacing the old
    // one. EINTR from close still closes the descriptor, and the data is already synced.
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR) {
      failSave(errno);
    }
    if (::rename(m_tempName.c_str(), m_name.c_str()) != 0) {
      failSave(errno);
    }
    m_tempName.clear();  // the name now belongs to the saved file
    m_committed = true;
  }
  // Make the rename itself durable.
  if (const int error = syncDirectory(directoryOf(m_name)); error != 0) {
    throw FileError::fromErrno("Cannot save", m_name, error);
  }
}

void OutputFile::linkUnnamed() {
  const std::string procPath = "/proc/self/fd/" + std::to_string(m_fd);
  const std::string prefix = temporaryPrefix(m_name);
  std::random_device device;
  // Another process may have taken a candidate name; a few tries find a free one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + randomSuffix(device);
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      m_tempName = std::move(candidate);
      return;
    }
    if (errno != EEXIST) {
      failSave(errno);
    }
  }
  failSave(EEXIST);
}

void OutputFile::discard() noexcept {
  if (m_fd >= 0) {
    ::close(std::exchange(m_fd, -1));
  }
  if (!m_tempName.empty()) {
    ::unlink(m_tempName.c_str());
    m_tempName.clear();
  }
}

void OutputFile::failSave(int error) {
  discard();
  throw FileError::fromErrno("Cannot save", m_name, error);
}

}  // namespace orbiform
