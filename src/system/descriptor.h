#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <utility>

#include "system/interrupts.h"

namespace orbiform {

// An open descriptor, closed when it goes unless it was handed on; moved, the new owner closes
// it.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) noexcept : m_fd(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return m_fd; }
  bool isOpen() const { return m_fd >= 0; }
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1) noexcept {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    m_fd = fd;
  }
  // Closes it now: 0, or the errno value a late write error gives. Never made again: EINTR
  // still closes the descriptor, and counts as closed.
  int close() noexcept { return ::close(release()) != 0 && errno != EINTR ? errno : 0; }

 private:
  int m_fd = -1;
};

// What a call broken off by a signal (-1 with EINTR) does next: made again; or, once an
// interrupt has come, the run ends (endRun: Interrupted) or the call fails with EINTR (stop:
// for what may not throw, as putting a terminal back).
enum class OnInterrupt { retry, endRun, stop };

// Makes a system call until no signal breaks it off before it did anything, and returns what
// it returned last.
template <typename Call>
auto retryInterrupted(Call call, OnInterrupt onInterrupt = OnInterrupt::retry) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) {
      return result;
    }
    if (onInterrupt == OnInterrupt::endRun) {
      throwIfInterrupted();
    } else if (onInterrupt == OnInterrupt::stop && interruptPending()) {
      errno = EINTR;
      return result;
    }
  }
}

// Writes every byte at the descriptor's offset: 0, or the errno value of the failure (ENOSPC
// where a write makes no progress). A descriptor found non-blocking (shared with others) is
// waited for while full. With endRun an interrupt is looked for before every write too: a
// pipe's write that one breaks off after some bytes returns their count, not EINTR.
int writeAll(int fd, std::span<const char> bytes, OnInterrupt onInterrupt = OnInterrupt::retry);
// Writes every byte from `offset` on, as writeAll.
int writeAllAt(int fd, std::span<const char> bytes, std::uint64_t offset);
// Reads exactly bytes.size() bytes from `offset` on: 0, or the errno value of the failure (EIO
// where the file ends first).
int readAllAt(int fd, std::span<char> bytes, std::uint64_t offset);

}  // namespace orbiform
