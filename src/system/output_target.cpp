#include "system/output_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "system/access_list.h"
#include "system/file_error.h"

namespace orbiform {
namespace {

constexpr std::string_view standardOutputName = "-";

// The descriptor a path names by the system's own names for them: /dev/stdout, /dev/fd/N,
// /proc/self/fd/N.
std::optional<int> descriptorPath(const std::string& path) {
  if (path == "/dev/stdin" || path == "/dev/stdout" || path == "/dev/stderr") {
    return path == "/dev/stdin" ? 0 : path == "/dev/stdout" ? 1 : 2;
  }
  const std::string prefixes[] = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                  "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const std::string& prefix : prefixes) {
    if (!path.starts_with(prefix) || path.size() == prefix.size() ||
        path.size() - prefix.size() > 9) {
      continue;
    }
    int fd = 0;
    const char* end = path.data() + path.size();
    const auto [at, error] = std::from_chars(path.data() + prefix.size(), end, fd);
    if (error == std::errc{} && at == end) {
      return fd;
    }
  }
  return std::nullopt;
}

[[noreturn]] void refuse(const std::string& shown, int error) {
  throw FileError::fromErrno("Cannot create", shown, error);
}

struct stat statusOf(const Descriptor& held, const std::string& shown) {
  struct stat status {};
  if (::fstat(held.get(), &status) != 0) {
    refuse(shown, errno);
  }
  return status;
}

// Whether anyone but the folder's owner may make and remove names in it. An access list that
// cannot be read counts as letting them.
bool othersMayWriteIn(const Descriptor& folder, const struct stat& status) {
  const AccessListRead list = readAccessList(folder.get());
  return list.error != 0 || othersMayWrite(status, list.entries ? &*list.entries : nullptr);
}

// EPERM where the rename at the end would meet a name that a sticky folder keeps for the user
// it belongs to.
int stickyRefusal(const struct stat& folder, const struct stat& entry) {
  const uid_t user = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && user != 0 && entry.st_uid != user &&
                 folder.st_uid != user
             ? EPERM
             : 0;
}

// What a name holds that is neither a file, a folder nor a link, as messages name it.
std::string nodeKind(const struct stat& status) {
  return S_ISFIFO(status.st_mode) ? "FIFO" : S_ISSOCK(status.st_mode) ? "socket" : "device";
}

}  // namespace

std::string folderOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::optional<int> OutputTarget::ownDescriptorOf(const std::string& name) {
  if (name == standardOutputName) {
    return STDOUT_FILENO;
  }
  // Such a name means that descriptor (a redirection of the shell's), never the file behind
  // it, which no rename may replace.
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    if (const auto fd = descriptorPath(path)) {
      return fd;
    }
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) == target.size()) {
      return std::nullopt;  // not a link
    }
    std::string next(target.data(), static_cast<std::size_t>(length));
    if (next[0] != '/') {
      next = folderOf(path) + "/" + next;
    }
    path = std::filesystem::path(next).lexically_normal().string();
  }
  return std::nullopt;
}

OutputTarget OutputTarget::of(const std::string& name) {
  OutputTarget target;
  target.shown = name == standardOutputName ? "standard output" : name;
  if (const auto own = ownDescriptorOf(name)) {
    target.kind = Kind::ownDescriptor;
    target.ownFd = *own;
    return target;
  }
  // Not O_DIRECTORY: only the file's own opens count as the save's (the fault tests count them).
  const Descriptor folder(::open(folderOf(name).c_str(), O_PATH | O_CLOEXEC));
  if (!folder.isOpen()) {
    refuse(name, errno);
  }
  const struct stat folderStatus = statusOf(folder, name);
  if (!S_ISDIR(folderStatus.st_mode)) {
    refuse(name, ENOTDIR);
  }
  Descriptor entry(::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!entry.isOpen()) {
    if (errno != ENOENT) {
      refuse(name, errno);
    }
    return target;  // a new file
  }
  const struct stat entryStatus = statusOf(entry, name);
  const uid_t user = ::geteuid();
  const bool sharedFolder = othersMayWriteIn(folder, folderStatus);
  const bool foreignEntry = sharedFolder && entryStatus.st_uid != user;
  struct stat status = entryStatus;
  if (S_ISLNK(entryStatus.st_mode) && !foreignEntry) {
    // A link that leads nowhere (missing, a loop, out of reach) is replaced as a new file.
    entry.reset(::open(name.c_str(), O_PATH | O_CLOEXEC));
    if (entry.isOpen()) {
      status = statusOf(entry, name);
    }
  }
  if (S_ISDIR(status.st_mode)) {
    refuse(name, EISDIR);
  }
  if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) {
    if (const int error = stickyRefusal(folderStatus, entryStatus); error != 0) {
      refuse(name, error);
    }
    target.kind = S_ISREG(status.st_mode) ? Kind::regularFile : Kind::newFile;
    if (target.kind == Kind::regularFile && !(sharedFolder && status.st_uid != user)) {
      target.lends = status;
    }
    return target;
  }
  // Another user's reader or device: what went into it would be theirs. Refused without an
  // open for writing, which a FIFO would hold until a reader comes.
  if (foreignEntry) {
    throw FileError("Cannot create " + name + ": another user's " + nodeKind(status) +
                    " in a folder that others may write");
  }
  target.kind = S_ISFIFO(status.st_mode) ? Kind::fifo : Kind::device;
  target.held = std::move(entry);
  return target;
}

}  // namespace orbiform
