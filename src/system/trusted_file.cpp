#include "system/trusted_file.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "system/file_error.h"
#include "system/owned_descriptor.h"

namespace orbiform {
namespace {

// The group of the user's own name holding no one else: writable by it means by the user.
bool isPrivateGroupOf(gid_t group, uid_t user) {
  std::array<char, 16384> buffer{};
  passwd account{};
  passwd* foundAccount = nullptr;
  if (::getpwuid_r(user, &account, buffer.data(), buffer.size(), &foundAccount) != 0 ||
      foundAccount == nullptr || account.pw_gid != group) {
    return false;
  }
  std::array<char, 16384> groupBuffer{};
  struct group entry {};
  struct group* foundGroup = nullptr;
  if (::getgrgid_r(group, &entry, groupBuffer.data(), groupBuffer.size(), &foundGroup) != 0 ||
      foundGroup == nullptr || std::string(entry.gr_name) != account.pw_name) {
    return false;
  }
  for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
    if (std::string(*member) != account.pw_name) {
      return false;
    }
  }
  return true;
}

// Why what a descriptor holds is not safe, or empty.
std::string unsafeReason(const struct stat& status, const std::string& path, uid_t user) {
  if (status.st_uid != 0 && status.st_uid != user) {
    return path + " belongs to another user";
  }
  const bool othersWrite = (status.st_mode & S_IWOTH) != 0;
  const bool groupWrites =
      (status.st_mode & S_IWGRP) != 0 && !isPrivateGroupOf(status.st_gid, user);
  if (!othersWrite && !groupWrites) {
    return "";
  }
  // What others put in a sticky folder stays theirs: each entry is checked on its own.
  if (S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX) != 0) {
    return "";
  }
  return path + " is writable by others";
}

}  // namespace

TrustedFile TrustedFile::open(const std::string& path, uid_t user) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    return {-1, "cannot open " + path + ": " + FileError::reasonOf(errno)};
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
    return {-1, real + " is not a regular file"};
  }
  OwnedDescriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string walked = "/";
  for (std::size_t i = 0;; ++i) {
    struct stat status {};
    if (current.get() < 0 || ::fstat(current.get(), &status) != 0) {
      return {-1, "cannot open " + walked + ": " + FileError::reasonOf(errno)};
    }
    if (std::string reason = unsafeReason(status, walked, user); !reason.empty()) {
      return {-1, std::move(reason)};
    }
    if (i == names.size()) {
      if (!S_ISREG(status.st_mode)) {
        return {-1, walked + " is not a regular file"};
      }
      return {current.release(), ""};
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

TrustedFile::~TrustedFile() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

TrustedFile::TrustedFile(TrustedFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_refusal(std::move(other.m_refusal)) {}

TrustedFile& TrustedFile::operator=(TrustedFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
    m_fd = std::exchange(other.m_fd, -1);
    m_refusal = std::move(other.m_refusal);
  }
  return *this;
}

}  // namespace orbiform
