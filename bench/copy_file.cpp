// The limit the run is measured against: the same bytes copied into a new file in the same
// directory and saved the way the world file is saved (unnamed temporary file, write loop,
// data sync, link, close, rename, directory sync), with a plain loop and nothing else.
//
// copy_file SOURCE TARGET [BUFFER_BYTES]; prints the seconds taken.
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

std::string directoryOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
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
  if (argc < 3) {
    std::fprintf(stderr, "usage: copy_file SOURCE TARGET [BUFFER_BYTES]\n");
    return 2;
  }
  const std::string source = argv[1];
  const std::string target = argv[2];
  const std::size_t bufferSize = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1u << 18;
  const auto buffer = std::make_unique_for_overwrite<char[]>(bufferSize);

  const auto start = std::chrono::steady_clock::now();
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    fail("cannot open", source);
  }
  const std::string directory = directoryOf(target);
  const int out = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (out < 0) {
    fail("cannot create in", directory);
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
    writeAll(out, buffer.get(), static_cast<std::size_t>(got), target);
  }
  ::close(in);
  if (::fdatasync(out) != 0) {
    fail("cannot sync", target);
  }
  const std::string procPath = "/proc/self/fd/" + std::to_string(out);
  const std::string tempName = target + ".copying";
  if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, tempName.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    fail("cannot link", tempName);
  }
  if (::close(out) != 0) {
    fail("cannot close", target);
  }
  if (::rename(tempName.c_str(), target.c_str()) != 0) {
    fail("cannot rename", tempName);
  }
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) {
    fail("cannot sync", directory);
  }
  ::close(dir);
  const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", taken.count());
  return 0;
}
