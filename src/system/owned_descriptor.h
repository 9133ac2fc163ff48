#pragma once

#include <unistd.h>

#include <utility>

namespace orbiform {

// An open descriptor, closed when it goes unless it was handed on.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int fd) : m_fd(fd) {}
  ~OwnedDescriptor() { closeHeld(); }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd) {
    closeHeld();
    m_fd = fd;
  }

 private:
  void closeHeld() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }

  int m_fd;
};

}  // namespace orbiform
