#include "system/descriptor.h"

#include <poll.h>

namespace orbiform {
namespace {

// Waits until a full non-blocking descriptor takes more bytes: 0, or the errno value of the
// wait's failure.
int waitUntilWritable(int fd, OnInterrupt onInterrupt) {
  pollfd entry{fd, POLLOUT, 0};
  return retryInterrupted([&] { return ::poll(&entry, 1, -1); }, onInterrupt) < 0 ? errno : 0;
}

// Moves every byte of `bytes` from `offset` on by pread or pwrite: 0, or the errno value of
// the failure (`noProgress` where a call moves nothing).
template <typename Byte, typename Call>
int allAt(std::span<Byte> bytes, std::uint64_t offset, int noProgress, Call call) {
  while (!bytes.empty()) {
    const ssize_t moved = retryInterrupted([&] { return call(bytes, static_cast<off_t>(offset)); });
    if (moved <= 0) {
      return moved == 0 ? noProgress : errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(moved));
    offset += static_cast<std::uint64_t>(moved);
  }
  return 0;
}

}  // namespace

int writeAll(int fd, std::span<const char> bytes, OnInterrupt onInterrupt) {
  while (!bytes.empty()) {
    if (onInterrupt == OnInterrupt::endRun) {
      throwIfInterrupted();
    }
    const ssize_t written =
        retryInterrupted([&] { return ::write(fd, bytes.data(), bytes.size()); }, onInterrupt);
    if (written < 0 && errno == EAGAIN) {
      if (const int error = waitUntilWritable(fd, onInterrupt); error != 0) {
        return error;
      }
      continue;
    }
    if (written <= 0) {
      return written == 0 ? ENOSPC : errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

int writeAllAt(int fd, std::span<const char> bytes, std::uint64_t offset) {
  return allAt(bytes, offset, ENOSPC, [&](std::span<const char> left, off_t at) {
    return ::pwrite(fd, left.data(), left.size(), at);
  });
}

int readAllAt(int fd, std::span<char> bytes, std::uint64_t offset) {
  return allAt(bytes, offset, EIO, [&](std::span<char> left, off_t at) {
    return ::pread(fd, left.data(), left.size(), at);
  });
}

}  // namespace orbiform
