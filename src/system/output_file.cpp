#include "system/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "system/atomic_file.h"
#include "system/file_error.h"
#include "system/in_place_file.h"
#include "system/output_target.h"

namespace orbiform {
namespace {

// A descriptor of its own for one of the program's, sharing the redirection's offset: closing
// it at the end leaves the one it stands for open. Refused where it cannot be written.
Descriptor duplicateForWriting(const OutputTarget& target) {
  Descriptor fd(::fcntl(target.ownFd, F_DUPFD_CLOEXEC, 0));
  const int flags = fd.isOpen() ? ::fcntl(fd.get(), F_GETFL) : -1;
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
    throw FileError::fromErrno("Cannot create", target.shown, fd.isOpen() ? EBADF : errno);
  }
  return fd;
}

// Opens what the target holds, as found, for writing into it as any writer would: a FIFO
// waits here for its reader, and an interrupt ends the wait. Without /proc, by its name.
Descriptor openHeld(const OutputTarget& target, const std::string& name, int moreFlags) {
  const std::string held = "/proc/self/fd/" + std::to_string(target.held.get());
  const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | moreFlags;
  throwIfInterrupted();
  Descriptor fd(retryInterrupted([&] { return ::open(held.c_str(), flags); }, OnInterrupt::endRun));
  if (!fd.isOpen() && errno == ENOENT) {
    fd.reset(retryInterrupted([&] { return ::open(name.c_str(), flags); }, OnInterrupt::endRun));
  }
  if (!fd.isOpen()) {
    throw FileError::fromErrno("Cannot create", target.shown, errno);
  }
  return fd;
}

// A name to keep is refused when anything is there: a link too, whatever it leads to.
void refuseWhatIsKept(const OutputTarget& target, const std::string& name,
                      OutputFile::Existing existing) {
  struct stat status {};
  if (existing == OutputFile::Existing::keep && target.kind != OutputTarget::Kind::ownDescriptor &&
      ::lstat(name.c_str(), &status) == 0) {
    throw FileError::fromErrno("Cannot create", target.shown, EEXIST);
  }
}

// Made or replaced: the folder must take a new name, and be opened for its sync.
void checkFolder(const OutputTarget& target, const std::string& name) {
  const std::string folder = folderOf(name);
  const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.isOpen() || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw FileError::fromErrno("Cannot create", target.shown, errno);
  }
}

}  // namespace

bool OutputFile::isStandardOutput(const std::string& name) {
  return OutputTarget::ownDescriptorOf(name) == STDOUT_FILENO;
}

std::string OutputFile::shownName(const std::string& name) {
  return name == standardOutput ? "standard output" : name;
}

std::string OutputFile::numberedName(const std::string& name, unsigned number) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = name.rfind('.');
  // A dot that starts the name (".hidden") or lies in a folder's name is no extension's.
  if (dot == std::string::npos || dot <= base) {
    dot = name.size();
  }
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "-%03u", number);
  return name.substr(0, dot) + digits.data() + name.substr(dot);
}

std::string OutputFile::firstFreeNumberedName(const std::string& name) {
  for (unsigned number = 1; number <= lastNumber; ++number) {
    std::string candidate = numberedName(name, number);
    struct stat status {};
    if (::lstat(candidate.c_str(), &status) != 0 && errno == ENOENT) {
      return candidate;
    }
  }
  return numberedName(name, lastNumber + 1);
}

void OutputFile::check(const std::string& name, Existing existing) {
  const OutputTarget target = OutputTarget::of(name);
  refuseWhatIsKept(target, name, existing);
  if (existing == Existing::numbered && target.kind != OutputTarget::Kind::ownDescriptor) {
    checkFolder(target, name);
    return;
  }
  switch (target.kind) {
    case OutputTarget::Kind::ownDescriptor: {
      const int flags = ::fcntl(target.ownFd, F_GETFL);
      if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
        throw FileError::fromErrno("Cannot create", target.shown, EBADF);
      }
      return;
    }
    case OutputTarget::Kind::fifo:
      // Not opened: a reader already there would see the end of its input at the close.
      // Whether it may be written is all that can be known before the reader comes.
      if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
        throw FileError::fromErrno("Cannot create", target.shown, errno);
      }
      return;
    case OutputTarget::Kind::device:
      openHeld(target, name, O_NONBLOCK);
      return;
    case OutputTarget::Kind::newFile:
    case OutputTarget::Kind::regularFile:
      checkFolder(target, name);
      return;
  }
}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& name, TemporaryKind kind,
                                               Existing existing, Named named) {
  const OutputTarget target = OutputTarget::of(name);
  refuseWhatIsKept(target, name, existing);
  // A numbered file is a new one whatever the name itself holds: it lends nothing.
  if (existing == Existing::numbered && target.kind != OutputTarget::Kind::ownDescriptor) {
    return AtomicFile::create(name, std::nullopt, kind, existing, std::move(named));
  }
  switch (target.kind) {
    case OutputTarget::Kind::ownDescriptor:
      return std::make_unique<InPlaceFile>(target.shown, duplicateForWriting(target));
    case OutputTarget::Kind::fifo:
    case OutputTarget::Kind::device:
      return std::make_unique<InPlaceFile>(target.shown, openHeld(target, name, 0));
    case OutputTarget::Kind::newFile:
    case OutputTarget::Kind::regularFile:
      break;
  }
  return AtomicFile::create(name, target.lends, kind, existing);
}

}  // namespace orbiform
