/*
 * Runs a built program as a child process and reports its output, errors, exit and peak memory,
 * with helpers that watch such a child from outside through /proc. runProgramIn prepares files and
 * descriptors, forks, sets up the child and executes the program there, then lets a callback act
 * on the running child before reaping it. The waiting helpers suit that callback: they poll the
 * child's state and stop once it has ended. Until wait4 reaps it, the child's pid cannot pass to
 * another process.
 */
#include "support/program_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace orbiform::testing {

namespace fs = std::filesystem;

// True for a zombie, and also when the stat file cannot be read because the process is gone.
bool hasEnded(pid_t child) {
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may itself hold spaces or ')', so the last ')' is
  // the one to count from: in "12 (a) b) S 1" the state letter is two characters after it.
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

namespace {

// Whether the child's descriptor (its /proc/PID/fd entry) is open for writing: one that only
// looks at a name (O_PATH, as the output's classification opens) is not.
bool opensForWriting(const fs::path& fdEntry) {
  std::ifstream info(fdEntry.parent_path().parent_path() / "fdinfo" / fdEntry.filename());
  std::string line;
  while (std::getline(info, line)) {
    if (line.starts_with("flags:")) {
      // The flags are octal: 0100001 masked with O_ACCMODE leaves 1, O_WRONLY, so it counts as
      // writing. An O_PATH descriptor shows access mode 0, the same as O_RDONLY.
      return (std::stoul(line.substr(6), nullptr, 8) & O_ACCMODE) != O_RDONLY;
    }
  }
  return false;
}

bool isWritingIn(pid_t child, const std::string& prefix) {
  std::error_code error;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
    // A descriptor may be closed between the listing and this look at it; its error only passes
    // over that entry.
    std::error_code readError;
    const fs::path target = fs::read_symlink(entry.path(), readError);
    if (!readError && target.string().starts_with(prefix) && opensForWriting(entry.path())) {
      return true;
    }
  }
  return false;
}

}  // namespace

// True when the process is in interruptible sleep inside system call `number`, which is the first
// field of /proc/PID/syscall. Both files describe the first thread only.
bool sleepsIn(pid_t child, long number) {
  const std::string process = "/proc/" + std::to_string(child);
  std::ifstream stat(process + "/stat");
  const std::string status((std::istreambuf_iterator<char>(stat)), {});
  const auto close = status.rfind(')');
  if (close == std::string::npos || close + 2 >= status.size() || status[close + 2] != 'S') {
    return false;
  }
  std::ifstream call(process + "/syscall");
  long current = -1;
  call >> current;
  return current == number;
}

std::string readUntilEnded(int reader, pid_t child) {
  std::string received;
  std::array<char, 65536> bytes{};
  for (;;) {
    pollfd entry{reader, POLLIN, 0};
    // The timeout of 100 ms brings the loop round to hasEnded even when the child writes nothing.
    const bool ready = ::poll(&entry, 1, 100) > 0;
    const ssize_t got = ready ? ::read(reader, bytes.data(), bytes.size()) : 0;
    if (got > 0) {
      received.append(bytes.data(), static_cast<std::size_t>(got));
    } else if (hasEnded(child)) {
      // It may have written its last bytes after the poll found none: ended, it has written
      // all it will.
      for (ssize_t last; (last = ::read(reader, bytes.data(), bytes.size())) > 0;) {
        received.append(bytes.data(), static_cast<std::size_t>(last));
      }
      return received;
    }
  }
}

bool waitUntilWritingIn(pid_t child, const fs::path& directory) {
  // The links in /proc/PID/fd hold resolved paths, so the directory is resolved too. The closing
  // slash keeps /tmp/a from matching a file in /tmp/ab.
  const std::string prefix = fs::canonical(directory).string() + "/";
  while (!isWritingIn(child, prefix)) {
    if (hasEnded(child)) {
      return false;
    }
    ::usleep(200);  // polling a condition, not waiting for a time
  }
  return true;
}

bool waitUntilCatching(pid_t child, int signalNumber) {
  // Signal n is bit n - 1 of the mask: signal 2 gives 0x2, signal 15 gives 0x4000.
  const auto bit = std::uint64_t{1} << (signalNumber - 1);
  for (;;) {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("SigCgt:") && (std::stoull(line.substr(7), nullptr, 16) & bit) != 0) {
        return true;
      }
    }
    if (hasEnded(child)) {
      return false;
    }
    ::usleep(200);
  }
}

bool stopAndWait(pid_t child) {
  ::kill(child, SIGSTOP);
  // Every thread, not only the first: the stop reaches each of them in turn.
  const auto allStopped = [child] {
    std::error_code error;
    // An empty or failed listing must not pass for a stopped process, so at least one thread has
    // to be seen.
    bool any = false;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(child) + "/task", error)) {
      std::ifstream stat(task.path() / "stat");
      std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
      const auto close = text.rfind(')');
      if (close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'T') {
        return false;
      }
      any = true;
    }
    return any && !error;
  };
  while (!allStopped()) {
    if (hasEnded(child)) {
      return false;
    }
    ::usleep(200);  // polling a condition, not waiting for a time
  }
  return true;
}

// Waits until the signal is pending neither for the process nor for its first thread. A signal not
// sent yet is not pending either, so send it before the call.
bool waitUntilDelivered(pid_t child, int signalNumber) {
  const auto bit = std::uint64_t{1} << (signalNumber - 1);
  for (;;) {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    bool pending = false;
    while (std::getline(status, line)) {
      if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:")) {
        pending = pending || (std::stoull(line.substr(7), nullptr, 16) & bit) != 0;
      }
    }
    // Asked before `pending` is trusted: the status of a child that is gone has no mask lines and
    // would look like a delivered signal.
    if (hasEnded(child)) {
      return false;
    }
    if (!pending) {
      return true;
    }
    ::usleep(200);
  }
}

ProgramRun runProgramIn(const fs::path& directory, const ProgramOptions& options) {
  // Input, output and errors go through files: no pipe can fill up and stall either side.
  char inputName[] = "/tmp/orbiform-io-XXXXXX";
  const int inputFd = ::mkstemp(inputName);
  char outputName[] = "/tmp/orbiform-io-XXXXXX";
  const int outputFd = ::mkstemp(outputName);
  char errorName[] = "/tmp/orbiform-io-XXXXXX";
  const int errorFd = ::mkstemp(errorName);
  if (inputFd < 0 || outputFd < 0 || errorFd < 0) {
    throw std::runtime_error("cannot make the program's input and output files");
  }
  writeFile(inputName, options.input);
  // An input that stays open is a pipe holding the answers, its writing end kept by the runner.
  int inputPipe[2] = {-1, -1};
  if (options.inputStaysOpen) {
    // Written before the fork, when nothing reads yet, so the answers must fit in the pipe's
    // buffer. With a writing end still open, a read past the last answer blocks instead of finding
    // the end of input.
    if (::pipe(inputPipe) != 0 ||
        ::write(inputPipe[1], options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size())) {
      throw std::runtime_error("cannot make the program's input pipe");
    }
  }

  // The unprivileged user may not reach the build tree: it runs a copy from the temp folder.
  std::string binary = options.program.empty() ? ORBIFORM_BINARY : options.program;
  // Declared out here so that the folder lives until the child has been waited for.
  std::optional<ScratchFolder> binaryCopy;
  if (options.asNobody) {
    binaryCopy.emplace();
    fs::permissions(binaryCopy->path(), fs::perms(0755));
    const fs::path copy = binaryCopy->path() / fs::path(binary).filename();
    fs::copy_file(binary, copy);
    binary = copy.string();
  }

  const std::vector<std::string>& arguments = options.arguments;
  const pid_t child = ::fork();
  if (child == 0) {
    ::lseek(inputFd, 0, SEEK_SET);
    ::dup2(options.inputStaysOpen ? inputPipe[0] : inputFd, STDIN_FILENO);
    ::dup2(outputFd, STDOUT_FILENO);
    ::dup2(errorFd, STDERR_FILENO);
    // Status 127 marks a child that could not be set up or executed, as in a shell.
    if (::chdir(directory.c_str()) != 0) {
      ::_exit(127);
    }
    if (options.fileSizeLimit) {
      const auto limit = static_cast<rlim_t>(*options.fileSizeLimit);
      const rlimit fileSize{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    // Only root can change user; otherwise the program runs as the current one. The group goes
    // first, since after setuid the process may no longer change it.
    if (options.asNobody && ::geteuid() == 0) {
      constexpr uid_t nobody = 65534;
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
        ::_exit(127);
      }
    }
    if (!options.withDisplay) {
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
    }
    if (options.inChild) {
      options.inChild();
    }
    // Set last, so these values win over the removed display variables and over whatever inChild
    // put in the environment.
    for (const auto& [name, value] : options.environment) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{binary.data()};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  // Runs before the wait, so a child that ends meanwhile stays a zombie, which hasEnded
  // recognises.
  if (options.whileRunning) {
    options.whileRunning(child);
  }
  int status = 0;
  struct rusage usage {};
  // A signal to the runner can interrupt the wait, which is then taken up again. The usage is that
  // of this child, not of earlier ones.
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  for (const int fd : inputPipe) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  ProgramRun run;
  run.output = readFile(outputName);
  run.errors = readFile(errorName);
  // Linux gives ru_maxrss in KiB, so it needs no conversion.
  run.peakKiB = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    run.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signalNumber = WTERMSIG(status);
  }
  for (const char* name : {inputName, outputName, errorName}) {
    ::unlink(name);
  }
  ::close(inputFd);
  ::close(outputFd);
  ::close(errorFd);
  return run;
}

}  // namespace orbiform::testing
