#include "system/trusted_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "system/access_list.h"
#include "system/descriptor.h"
#include "system/file_error.h"

namespace orbiform {
namespace {

// Why what a descriptor holds is not safe, or empty.
std::string unsafeReason(int fd, const struct stat& status, const std::string& path, uid_t user) {
  // Comes before the sticky exception, so a sticky folder of another user is still refused.
  if (status.st_uid != 0 && status.st_uid != user) {
    return path + " belongs to another user";
  }
  // What others put in a sticky folder stays theirs: each entry is checked on its own.
  if (S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) {
    return "";
  }
  const AccessListRead list = readAccessList(fd);
  if (list.error != 0) {
    return "cannot read the access list of " + path + ": " + FileError::reasonOf(list.error);
  }
  if (othersMayWrite(status, list.entries ? &*list.entries : nullptr)) {
    return path + " is writable by others";
  }
  return "";
}

// The name of a file system whose owners and modes its server reports, or nothing.
std::optional<std::string_view> reportedOwnership(long type) {
  // Compared on 32 bits: where f_type is a 32-bit long, the larger magics come negative.
  switch (static_cast<std::uint32_t>(type)) {
    case FUSE_SUPER_MAGIC:  // fuse, fuseblk and virtiofs alike
      return "fuse";
    case NFS_SUPER_MAGIC:
      return "nfs";
    case SMB_SUPER_MAGIC:
      return "smb";
    case CIFS_SUPER_MAGIC:
      return "cifs";
    case SMB2_SUPER_MAGIC:
      return "smb2";
    case V9FS_MAGIC:
      return "9p";
    case CEPH_SUPER_MAGIC:
      return "ceph";
    default:
      return std::nullopt;
  }
}

}  // namespace

long TrustedFile::fileSystemTypeOf(int fd) {
  struct statfs fileSystem {};
  return ::fstatfs(fd, &fileSystem) == 0 ? static_cast<long>(fileSystem.f_type) : -1;
}

TrustedFile TrustedFile::open(const std::string& path, uid_t user, const FileSystemTypeOf& typeOf) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    return {Descriptor(), "cannot open " + path + ": " + FileError::reasonOf(errno)};
  }
  const std::string real = resolved.get();
  // The folders from the root down, then the file itself.
  std::vector<std::string> names;
  for (std::size_t start = 1; start < real.size();) {
    const std::size_t slash = real.find('/', start);
    const std::size_t end = slash == std::string::npos ? real.size() : slash;
    names.push_back(real.substr(start, end - start));
    start = end + 1;
  }
  if (names.empty()) {
    return {Descriptor(), real + " is not a regular file"};
  }
  Descriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string walked = "/";
  for (std::size_t i = 0;; ++i) {
    struct stat status {};
    if (current.get() < 0 || ::fstat(current.get(), &status) != 0) {
      return {Descriptor(), "cannot open " + walked + ": " + FileError::reasonOf(errno)};
    }
    if (i == names.size()) {
      // Before its owner and mode, which would be the server's word.
      errno = 0;
      const long type = typeOf(current.get());
      if (type == -1 && errno != 0) {
        return {Descriptor(),
                "cannot tell the file system of " + walked + ": " + FileError::reasonOf(errno)};
      }
      if (const auto name = reportedOwnership(type)) {
        return {Descriptor(), walked + " is on a " + std::string(*name) +
                                  " file system, whose owners and modes its server reports"};
      }
    }
    if (std::string reason = unsafeReason(current.get(), status, walked, user); !reason.empty()) {
      return {Descriptor(), std::move(reason)};
    }
    if (i == names.size()) {
      if (!S_ISREG(status.st_mode)) {
        return {Descriptor(), walked + " is not a regular file"};
      }
      return {std::move(current), ""};
    }
    walked = (walked == "/" ? "/" : walked + "/") + names[i];
    const bool last = i + 1 == names.size();
    const int flags = last ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                           : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int next = ::openat(current.get(), names[i].c_str(), flags);
    const int error = errno;
    current.reset(next);
    errno = error;
  }
}

}  // namespace orbiform
