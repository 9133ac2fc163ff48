#include "system/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <random>
#include <string_view>
#include <utility>

#include "system/file_error.h"
#include "system/interrupts.h"

namespace orbiform {
namespace {

std::string directoryOf(const std::string& name) {
  const auto slash = name.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : name.substr(0, slash);
}

// "dir/.NAME." for "dir/NAME": hidden, and plainly the temporary of NAME.
std::string temporaryPrefix(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto baseStart = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, baseStart) + "." + name.substr(baseStart) + ".";
}

// A call that an interrupt broke off before it did anything is made again.
template <typename Call>
int retryingInterrupted(Call call) {
  int result;
  do {
    result = call();
  } while (result != 0 && errno == EINTR);
  return result;
}

std::string randomSuffix(std::random_device& device) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string suffix(6, ' ');
  for (char& c : suffix) {
    c = alphabet[pick(device)];
  }
  return suffix;
}

// 0, or the errno value that the rename at the end would meet: a directory under the name,
// or a file that the sticky directory keeps for its owner.
int replaceError(const std::string& name, int directoryFd) {
  struct stat existing {};
  if (::lstat(name.c_str(), &existing) != 0) {
    return 0;  // nothing there yet, or nothing that the rename could not replace
  }
  if (S_ISDIR(existing.st_mode)) {
    return EISDIR;
  }
  struct stat directory {};
  const uid_t user = ::geteuid();
  if (::fstat(directoryFd, &directory) == 0 && (directory.st_mode & S_ISVTX) != 0 && user != 0 &&
      existing.st_uid != user && directory.st_uid != user) {
    return EPERM;
  }
  return 0;
}

// Whether a file's size on this file system bounds the room it takes. Where data may be
// compressed or shared (btrfs, zfs, bcachefs, f2fs, ntfs3), or the real store is out of sight
// (overlays, network and FUSE file systems), it bounds nothing and no run is refused.
bool sizeBoundsRoom(long fileSystemType) {
  constexpr long exfatMagic = 0x2011BAB0;
  constexpr long jfsMagic = 0x3153464A;
  switch (fileSystemType) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case exfatMagic:
    case jfsMagic:
      return true;
    default:
      return false;
  }
}

// "61.2 GB": decimal units, one decimal.
std::string sizeText(std::uint64_t bytes) {
  constexpr std::string_view units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1000.0 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  std::array<char, 32> text{};
  const auto end = unit == 0 ? std::to_chars(text.data(), text.data() + text.size(), bytes).ptr
                             : std::to_chars(text.data(), text.data() + text.size(), value,
                                             std::chars_format::fixed, 1)
                                   .ptr;
  return std::string(text.data(), end) + " " + std::string(units[unit]);
}

// Closes a descriptor on every path out of create until the file owns it.
class DescriptorGuard {
 public:
  explicit DescriptorGuard(int fd) : m_fd(fd) {}
  ~DescriptorGuard() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

}  // namespace

OutputFile::OutputFile(std::string name, int directoryFd)
    : m_name(std::move(name)), m_directoryFd(directoryFd) {}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& name, TemporaryKind kind) {
  // The directory is opened now, as its sync after the rename will need it: a folder that
  // cannot be read is refused before anything is written, not after the file is replaced.
  DescriptorGuard directory(::open(directoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int directoryFd = directory.release();
  if (directoryFd < 0) {
    throw FileError::fromErrno("Cannot create", name, errno);
  }
  std::unique_ptr<OutputFile> file(new OutputFile(name, directoryFd));
  if (const int error = replaceError(name, directoryFd); error != 0) {
    throw FileError::fromErrno("Cannot create", name, error);
  }
  if (kind == TemporaryKind::unnamedWhereSupported) {
    file->m_fd = ::open(directoryOf(name).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file->m_fd >= 0) {
      // Commit names the file through /proc; without it, use a named temporary instead.
      struct stat procEntry;
      if (::lstat(("/proc/self/fd/" + std::to_string(file->m_fd)).c_str(), &procEntry) == 0) {
        return file;
      }
      ::close(std::exchange(file->m_fd, -1));
    }
    // Any failure falls through to a named temporary: file systems without unnamed files say
    // so in several ways, and where creation cannot work at all, the error of an ordinary
    // create is the one that explains it (a removed directory refuses unnamed files with
    // EPERM, named ones with ENOENT).
  }
  // Created with the mode of any new file (0666 less the umask), like the unnamed one.
  const std::string prefix = temporaryPrefix(name);
  std::random_device device;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::string candidate = prefix + randomSuffix(device);
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file->m_fd = fd;
      file->m_tempName = std::move(candidate);
      return file;
    }
    error = errno;
  }
  throw FileError::fromErrno("Cannot create", name, error);
}

OutputFile::~OutputFile() {
  discard();
  if (m_directoryFd >= 0) {
    ::close(m_directoryFd);
  }
}

void OutputFile::expectAtLeast(std::uint64_t bytes) {
  assert(m_fd >= 0 && !m_committed);
  struct statfs fileSystem {};
  struct statvfs space {};
  if (::fstatfs(m_fd, &fileSystem) != 0 || !sizeBoundsRoom(fileSystem.f_type) ||
      ::fstatvfs(m_fd, &space) != 0) {
    return;
  }
  const auto unit = static_cast<std::uint64_t>(space.f_frsize);
  const auto blocks = static_cast<std::uint64_t>(space.f_bavail);
  const std::uint64_t free = unit != 0 && blocks > UINT64_MAX / unit ? UINT64_MAX : blocks * unit;
  if (bytes > free) {
    discard();
    throw FileError("Cannot write " + m_name + ": " + FileError::reasonOf(ENOSPC) +
                    " (needs at least " + sizeText(bytes) + ", " + sizeText(free) + " free)");
  }
}

void OutputFile::write(std::span<const char> bytes) {
  assert(m_fd >= 0 && !m_committed);
  const char* data = bytes.data();
  std::size_t remaining = bytes.size();
  while (remaining > 0) {
    const ssize_t written = ::write(m_fd, data, remaining);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError::fromErrno("Cannot write", m_name, errno);
    }
    if (written == 0) {
      // No progress on a regular file: there is no room left.
      throw FileError::fromErrno("Cannot write", m_name, ENOSPC);
    }
    data += written;
    remaining -= static_cast<std::size_t>(written);
    m_written += written;
  }
  pushWriteback();
}

void OutputFile::pushWriteback() {
  constexpr off_t startStep = off_t{1} << 20;
  constexpr off_t waitDistance = off_t{16} << 20;
  if (m_writebackHints && m_written - m_writebackStarted >= startStep) {
    syncRange(m_writebackStarted, m_written, SYNC_FILE_RANGE_WRITE);
    m_writebackStarted = m_written;
  }
  if (m_writebackHints && m_writebackStarted - m_writebackWaited >= waitDistance + startStep) {
    const off_t until = m_writebackStarted - waitDistance;
    syncRange(m_writebackWaited, until,
              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    m_writebackWaited = until;
  }
}

void OutputFile::syncRange(off_t from, off_t until, unsigned int flags) {
  if (retryingInterrupted([&] { return ::sync_file_range(m_fd, from, until - from, flags); }) ==
      0) {
    return;
  }
  const int error = errno;
  // The hints are only hints where the file system cannot take them: commit's sync does it
  // all. Any other error is the kernel's one report of lost data, and fails the file.
  if (error == ENOSYS || error == EINVAL || error == ESPIPE || error == EOPNOTSUPP) {
    m_writebackHints = false;
    return;
  }
  throw FileError::fromErrno("Cannot write", m_name, error);
}

void OutputFile::commit() {
  assert(m_fd >= 0 && !m_committed);
  if (retryingInterrupted([&] { return ::fdatasync(m_fd); }) != 0) {
    failSave(errno);
  }
  {
    // From here to the rename the file is named whole or not at all: an interrupt either
    // came before (the run ends and the temporary goes) or waits until the file is saved.
    const DeferredInterrupts deferred;
    throwIfInterrupted();
    if (m_tempName.empty()) {
      linkUnnamed();
    }
    // Close before the rename: a late write error must stop the file from replacing the old
    // one. close is never repeated: EINTR still closes the descriptor, and the data is
    // already synced.
    if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR) {
      failSave(errno);
    }
    if (::rename(m_tempName.c_str(), m_name.c_str()) != 0) {
      failSave(errno);
    }
    m_tempName.clear();  // the name now belongs to the saved file
    m_committed = true;
  }
  // Make the rename itself durable. EINVAL: directories cannot be synced there.
  const int synced = retryingInterrupted([&] { return ::fsync(m_directoryFd); });
  const int error = synced != 0 && errno != EINVAL ? errno : 0;
  ::close(std::exchange(m_directoryFd, -1));
  if (error != 0) {
    throw FileError(m_name +
                    " is in place but may not survive a power cut: " + FileError::reasonOf(error));
  }
}

void OutputFile::linkUnnamed() {
  const std::string procPath = "/proc/self/fd/" + std::to_string(m_fd);
  const std::string prefix = temporaryPrefix(m_name);
  std::random_device device;
  // Another process may have taken a candidate name; a few tries find a free one.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + randomSuffix(device);
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      m_tempName = std::move(candidate);
      return;
    }
    if (errno != EEXIST) {
      failSave(errno);
    }
  }
  failSave(EEXIST);
}

void OutputFile::discard() noexcept {
  if (m_fd >= 0) {
    ::close(std::exchange(m_fd, -1));
  }
  if (!m_tempName.empty()) {
    ::unlink(m_tempName.c_str());
    m_tempName.clear();
  }
}

void OutputFile::failSave(int error) {
  discard();
  throw FileError::fromErrno("Cannot save", m_name, error);
}

}  // namespace orbiform
