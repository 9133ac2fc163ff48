// Preloaded into wld by its tests: the first time the program goes back to the start of a
// regular file it has read from (a second read), the file is rewritten in place with the bytes
// of another, as `cp new old` would do meanwhile.
//
//   ORBIFORM_REWRITE_WITH  the file whose bytes the input gets
//
// Write descriptors and everything else pass through untouched.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <typename Function>
Function* real(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

// Copies `from` over the file that `fd` reads, through a descriptor of its own.
void rewrite(int fd, const char* from) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  if (length <= 0) {
    return;
  }
  path[length] = '\0';
  const int in = ::open(from, O_RDONLY);
  const int out = ::open(path, O_WRONLY | O_TRUNC);
  char bytes[1 << 16];
  ssize_t got = 0;
  while (in >= 0 && out >= 0 &&
         (got = real<ssize_t(int, void*, size_t)>("read")(in, bytes, sizeof bytes)) > 0) {
    if (::write(out, bytes, static_cast<size_t>(got)) != got) {
      break;
    }
  }
  ::close(in);
  ::close(out);
}

}  // namespace

bool& readFrom() {
  static bool any = false;
  return any;
}

bool readsAFile(int fd) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
         (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
}

extern "C" ssize_t read(int fd, void* bytes, size_t size) {
  if (!readFrom() && readsAFile(fd)) {
    readFrom() = true;
  }
  return real<ssize_t(int, void*, size_t)>("read")(fd, bytes, size);
}

extern "C" off_t lseek(int fd, off_t offset, int whence) {
  static bool done = false;
  const char* from = std::getenv("ORBIFORM_REWRITE_WITH");
  if (!done && readFrom() && from != nullptr && whence == SEEK_SET && readsAFile(fd)) {
    done = true;
    rewrite(fd, from);
  }
  return real<off_t(int, off_t, int)>("lseek")(fd, offset, whence);
}
