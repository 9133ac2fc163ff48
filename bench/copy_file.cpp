// The limit the run is measured against: the bytes' own cost. The file is copied into a new
// file in the same directory with a plain write loop and one data sync, nothing else: the
// unnamed temporary, the rename and the directory sync are the run's price, not the disk's.
// With --replace the copy goes to TARGET.new and is renamed over an existing TARGET, so that
// freeing the old file's blocks is paid by the copy as by a run that replaces its file.
//
// copy_file [--replace] SOURCE TARGET [BUFFER_BYTES]; prints the seconds taken.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

[[noreturn]] void fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "copy_file: %s %s: %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("cannot write", name);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool replace = argc > 1 && std::strcmp(argv[1], "--replace") == 0;
  first += replace ? 1 : 0;
  if (argc - first < 2) {
    std::fprintf(stderr, "usage: copy_file [--replace] SOURCE TARGET [BUFFER_BYTES]\n");
    return 2;
  }
  const std::string source = argv[first];
  const std::string target = argv[first + 1];
  const std::size_t bufferSize =
      argc - first > 2 ? std::strtoul(argv[first + 2], nullptr, 10) : 1u << 18;
  const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
  const std::string written = replace ? target + ".new" : target;

  const auto start = std::chrono::steady_clock::now();
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    fail("cannot open", source);
  }
  const int out = ::open(written.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    fail("cannot create", written);
  }
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), bufferSize);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("cannot read", source);
    }
    if (got == 0) {
      break;
    }
    writeAll(out, buffer.get(), static_cast<std::size_t>(got), written);
  }
  ::close(in);
  if (::fdatasync(out) != 0) {
    fail("cannot sync", written);
  }
  if (::close(out) != 0) {
    fail("cannot close", written);
  }
  if (replace && ::rename(written.c_str(), target.c_str()) != 0) {
    fail("cannot rename", written);
  }
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", taken.count());
  return 0;
}
