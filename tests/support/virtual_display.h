#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>

namespace orbiform::testing {

// A virtual X server on a free display, for as long as the object lives.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ends[2];
    if (::pipe(ends) != 0) {
      throw std::runtime_error("cannot make a pipe");
    }
    m_server = ::fork();
    if (m_server == 0) {
      ::close(ends[0]);
      const int devNull = ::open("/dev/null", O_RDWR);
      ::dup2(devNull, STDIN_FILENO);
      ::dup2(devNull, STDOUT_FILENO);
      ::dup2(devNull, STDERR_FILENO);
      const std::string fd = std::to_string(ends[1]);
      // -noreset: by default the server resets whenever its last client leaves, and drops a
      // connection that comes in meanwhile (between two polls, the program's own).
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    while (::read(ends[0], &c, 1) == 1 && c != '\n') {
      number.push_back(c);
    }
    ::close(ends[0]);
    if (number.empty()) {
      throw std::runtime_error("Xvfb did not start");
    }
    m_name = ":" + number;
  }
  ~VirtualDisplay() {
    ::kill(m_server, SIGTERM);
    ::waitpid(m_server, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return m_name; }

 private:
  pid_t m_server = -1;
  std::string m_name;
};

}  // namespace orbiform::testing
