#include "system/process_setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace orbiform {

std::optional<ClosedAtStart> prepareProcess() {
  ClosedAtStart closed;
  // In ascending order: each open takes the lowest free number, the one that is missing.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = ::open("/dev/null", O_RDWR);
      if (opened != fd) {
        return std::nullopt;
      }
      closed.output = closed.output || fd == STDOUT_FILENO;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return closed;
}

}  // namespace orbiform
