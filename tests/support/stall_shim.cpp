// Preloaded into the built programs by the interrupt and fault tests: holds the program still
// at one chosen call, so that a signal or a fault can come while it is there, and lets it go
// on once the test says so.
//
//   WLD_STALL_AT      input: the second read of the file WLD_STALL_INPUT names (the text
//                       begun); spill: the first read back of a temporary file in TMPDIR;
//                       pass: the first read back of a second temporary file (a later pass);
//                       save: the first write to a file in the folder WLD_STALL_SAVE;
//                       commit: the first sync of such a file, before it is named;
//                       landed: the first sync of a folder (a saved file's rename is made
//                       durable); report: the first flush of standard output (stdio's
//                       own writes do not come through here)
//   WLD_STALL_INPUT   the input's path, for input
//   WLD_STALL_SAVE    the folder saved in, for save
//   WLD_STALL_DIR     the call, once held, makes the file "held" here, then waits for "go"
//
// The call itself is then made as asked. A shim of libc's calls keeps its counters in
// process-wide state: nothing else can reach them.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

template <typename Function>
Function* real(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

std::string linkOf(int fd) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

const char* setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool isSpill(int fd) {
  const std::string folder = setting("TMPDIR");
  return !folder.empty() && linkOf(fd).starts_with(folder + "/");
}

std::atomic<bool> held{false};
std::atomic<int> inputReads{0};
std::atomic<ino_t> firstSpill{0};

// Says it is held, then waits for the test; a signal that breaks off the sleep changes
// nothing here.
void hold() {
  if (held.exchange(true)) {
    return;
  }
  const std::string folder = setting("WLD_STALL_DIR");
  ::close(::open((folder + "/held").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const std::string go = folder + "/go";
  const int saved = errno;
  while (::access(go.c_str(), F_OK) != 0) {
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  errno = saved;
}

void onSpill(int fd, bool readBack) {
  struct stat status {};
  if (!isSpill(fd) || ::fstat(fd, &status) != 0) {
    return;
  }
  ino_t none = 0;
  firstSpill.compare_exchange_strong(none, status.st_ino);
  if (!readBack) {
    return;
  }
  const bool second = firstSpill.load() != status.st_ino;
  const std::string at = setting("WLD_STALL_AT");
  if ((at == "spill" && !second) || (at == "pass" && second)) {
    hold();
  }
}

void onWrite(int fd) {
  const std::string folder = setting("WLD_STALL_SAVE");
  const std::string at = setting("WLD_STALL_AT");
  if (at == "save" && !folder.empty() && linkOf(fd).starts_with(folder + "/")) {
    hold();
  }
}

void onSync(int fd) {
  struct stat status {};
  if (std::strcmp(setting("WLD_STALL_AT"), "landed") == 0 && ::fstat(fd, &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    hold();
  }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
  onWrite(fd);
  return real<ssize_t(int, const void*, size_t)>("write")(fd, data, size);
}

ssize_t read(int fd, void* data, size_t size) {
  if (std::strcmp(setting("WLD_STALL_AT"), "input") == 0 &&
      linkOf(fd) == setting("WLD_STALL_INPUT") && ++inputReads == 2) {
    hold();
  }
  return real<ssize_t(int, void*, size_t)>("read")(fd, data, size);
}

ssize_t pread(int fd, void* data, size_t size, off_t offset) {
  onSpill(fd, true);
  return real<ssize_t(int, void*, size_t, off_t)>("pread")(fd, data, size, offset);
}

ssize_t pread64(int fd, void* data, size_t size, off_t offset) {
  onSpill(fd, true);
  return real<ssize_t(int, void*, size_t, off_t)>("pread64")(fd, data, size, offset);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  onSpill(fd, false);
  onWrite(fd);
  return real<ssize_t(int, const void*, size_t, off_t)>("pwrite")(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  onSpill(fd, false);
  onWrite(fd);
  return real<ssize_t(int, const void*, size_t, off_t)>("pwrite64")(fd, data, size, offset);
}

int fflush(FILE* stream) {
  if (stream == stdout && std::strcmp(setting("WLD_STALL_AT"), "report") == 0) {
    hold();
  }
  return real<int(FILE*)>("fflush")(stream);
}

int fdatasync(int fd) {
  const std::string folder = setting("WLD_STALL_SAVE");
  if (std::strcmp(setting("WLD_STALL_AT"), "commit") == 0 && !folder.empty() &&
      linkOf(fd).starts_with(folder + "/")) {
    hold();
  }
  return real<int(int)>("fdatasync")(fd);
}

int fsync(int fd) {
  onSync(fd);
  return real<int(int)>("fsync")(fd);
}

}  // extern "C"
