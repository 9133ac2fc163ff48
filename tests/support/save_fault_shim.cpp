// Preloaded into the built program by the save fault tests: makes the N-th call of one kind
// on the save path fail with a chosen errno. Only the save path's own descriptors count (the
// world file, its temporary, its folder), so N picks the same call on every run.
//
//   ORBIFORM_FAULT_CALL    open, directory_open, write, sync_file_range, sync_file_range_wait,
//                          fdatasync, linkat, link, close, rename or fsync
//   ORBIFORM_FAULT_NTH     N, from 1
//   ORBIFORM_FAULT_ERRNO   the errno value the call fails with
//   ORBIFORM_FAULT_REPORT  a file that gets "injected <call>" when the fault fires
//   ORBIFORM_NO_UNNAMED    set: unnamed temporary files are refused with EOPNOTSUPP, as on a
//                          file system without them (not counted as a call)
//   ORBIFORM_NO_NOREPLACE  an errno value: a rename that must not replace is refused with it,
//                          as where the file system or the kernel has no such rename (not
//                          counted; the report gets "refused renameat2")
//
// A failed close still closes, as Linux's does. The counters are the shim's process-wide
// state: an interposed libc function can reach nothing else.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function* real(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

struct Fault {
  const char* call = nullptr;
  long nth = 0;
  int error = 0;
  const char* report = nullptr;
  bool noUnnamed = false;
  int noNoReplace = 0;
};

const Fault& fault() {
  static const Fault chosen = [] {
    Fault f;
    f.call = std::getenv("ORBIFORM_FAULT_CALL");
    const char* nth = std::getenv("ORBIFORM_FAULT_NTH");
    const char* error = std::getenv("ORBIFORM_FAULT_ERRNO");
    f.nth = nth != nullptr ? std::atol(nth) : 0;
    f.error = error != nullptr ? std::atoi(error) : 0;
    f.report = std::getenv("ORBIFORM_FAULT_REPORT");
    f.noUnnamed = std::getenv("ORBIFORM_NO_UNNAMED") != nullptr;
    const char* noNoReplace = std::getenv("ORBIFORM_NO_NOREPLACE");
    f.noNoReplace = noNoReplace != nullptr ? std::atoi(noNoReplace) : 0;
    return f;
  }();
  return chosen;
}

// The save path's descriptors: 1 for a file, 2 for a folder.
std::array<unsigned char, 1024>& tracked() {
  static std::array<unsigned char, 1024> kinds{};
  return kinds;
}

bool isTracked(int fd) {
  return fd >= 0 && static_cast<std::size_t>(fd) < tracked().size() &&
         tracked()[static_cast<std::size_t>(fd)] != 0;
}

void track(int fd, unsigned char kind) {
  if (fd >= 0 && static_cast<std::size_t>(fd) < tracked().size()) {
    tracked()[static_cast<std::size_t>(fd)] = kind;
  }
}

// Adds "WHAT CALL" to the report, if one is asked for.
void report(const char* what, const char* call) {
  const Fault& f = fault();
  if (f.report == nullptr) {
    return;
  }
  const int fd =
      real<int(const char*, int, ...)>("open")(f.report, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd >= 0) {
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %s\n", what, call);
    real<ssize_t(int, const void*, size_t)>("write")(fd, line, static_cast<size_t>(length));
    real<int(int)>("close")(fd);
  }
}

// Counts a call of `call`; true (with errno set) when it is the one to fail.
bool failsNow(const char* call) {
  static long count = 0;
  const Fault& f = fault();
  if (f.call == nullptr || std::strcmp(f.call, call) != 0 || ++count != f.nth) {
    return false;
  }
  report("injected", call);
  errno = f.error;
  return true;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
    va_end(arguments);
  }
  unsigned char kind = 0;
  const char* call = nullptr;
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    if (fault().noUnnamed) {
      errno = EOPNOTSUPP;
      return -1;
    }
    kind = 1;
    call = "open";
  } else if ((flags & O_DIRECTORY) != 0) {
    kind = 2;
    call = "directory_open";
  } else if ((flags & O_CREAT) != 0 && std::strstr(path, "DAZAZOVO.WLD") != nullptr) {
    kind = 1;
    call = "open";
  }
  if (call != nullptr && failsNow(call)) {
    return -1;
  }
  const int fd = real<int(const char*, int, ...)>("open")(path, flags, mode);
  track(fd, kind);
  return fd;
}

ssize_t write(int fd, const void* data, size_t size) {
  if (isTracked(fd) && failsNow("write")) {
    return -1;
  }
  return real<ssize_t(int, const void*, size_t)>("write")(fd, data, size);
}

int sync_file_range(int fd, off_t offset, off_t size, unsigned int flags) {
  if (isTracked(fd)) {
    if (failsNow("sync_file_range")) {
      return -1;
    }
    if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0 && failsNow("sync_file_range_wait")) {
      return -1;
    }
  }
  return real<int(int, off_t, off_t, unsigned int)>("sync_file_range")(fd, offset, size, flags);
}

int fdatasync(int fd) {
  if (isTracked(fd) && failsNow("fdatasync")) {
    return -1;
  }
  return real<int(int)>("fdatasync")(fd);
}

int fsync(int fd) {
  if (isTracked(fd) && failsNow("fsync")) {
    return -1;
  }
  return real<int(int)>("fsync")(fd);
}

int close(int fd) {
  const bool counted = isTracked(fd);
  track(fd, 0);
  const int result = real<int(int)>("close")(fd);
  if (counted && failsNow("close")) {
    return -1;
  }
  return result;
}

int linkat(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  if (failsNow("linkat")) {
    return -1;
  }
  return real<int(int, const char*, int, const char*, int)>("linkat")(fromDirectory, from,
                                                                      toDirectory, to, flags);
}

int link(const char* from, const char* to) {
  if (failsNow("link")) {
    return -1;
  }
  return real<int(const char*, const char*)>("link")(from, to);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned int flags) {
  if ((flags & RENAME_NOREPLACE) != 0 && fault().noNoReplace != 0) {
    report("refused", "renameat2");
    errno = fault().noNoReplace;
    return -1;
  }
  return real<int(int, const char*, int, const char*, unsigned int)>("renameat2")(
      fromDirectory, from, toDirectory, to, flags);
}

int rename(const char* from, const char* to) {
  if (failsNow("rename")) {
    return -1;
  }
  return real<int(const char*, const char*)>("rename")(from, to);
}

}  // extern "C"
