#include "system/in_place_file.h"

#include <fcntl.h>

#include <cassert>

#include "system/file_error.h"

namespace orbiform {

namespace {}  // namespace

InPlaceFile::InPlaceFile(std::string shown, Descriptor file)
    : m_shown(std::move(shown)), m_file(std::move(file)) {
  // A pipe grows to hold a chunk of lines, where the system lets it: a chunk then goes in one
  // wait for the reader rather than eight. Never made smaller. Anything but a pipe refuses
  // (EBADF), as does a limit below the size (EPERM): the pipe then stays as it was.
  const int size = ::fcntl(m_file.get(), F_GETPIPE_SZ);
  if (size > 0 && size < pipeBytes) {
    (void)::fcntl(m_file.get(), F_SETPIPE_SZ, pipeBytes);
  }
}

void InPlaceFile::write(std::span<const char> bytes) {
  assert(m_file.isOpen());
  // A pipe's slow reader must not hold an interrupted run.
  if (const int error = writeAll(m_file.get(), bytes, OnInterrupt::endRun); error != 0) {
    throw FileError::fromErrno("Cannot write", m_shown, error);
  }
}

void InPlaceFile::commit() {
  assert(m_file.isOpen());
  // A pipe or a terminal cannot be synced (EINVAL), nor some devices (EROFS): nothing is lost
  // by that. Any other error is the device's report of lost bytes.
  int error = retryInterrupted([&] { return ::fdatasync(m_file.get()); }) != 0 ? errno : 0;
  if (error == EINVAL || error == EROFS) {
    error = 0;
  }
  const int closed = m_file.close();
  if (error != 0 || closed != 0) {
    throw FileError::fromErrno("Cannot save", m_shown, error != 0 ? error : closed);
  }
}

}  // namespace orbiform
