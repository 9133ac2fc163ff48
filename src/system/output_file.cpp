#include "system/output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "system/file_error.h"
#include "system/interrupts.h"
#include "system/owned_descriptor.h"
#include "system/writeback_pacer.h"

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

// The program's own descriptor that a name stands for, itself or through links: such a name
// means that descriptor (a redirection of the shell's), never the file behind it, which no
// rename may replace.
std::optional<int> ownDescriptorOf(const std::string& name) {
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
      next = directoryOf(path) + "/" + next;
    }
    path = std::filesystem::path(next).lexically_normal().string();
  }
  return std::nullopt;
}

// Opens what holds the name, not a regular file, to write into it as any writer would: a FIFO
// waits here for its reader, and an interrupt ends the wait.
int openForWritingInto(const std::string& name) {
  for (;;) {
    throwIfInterrupted();
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) {
      return fd;
    }
  }
}

// Waits until a descriptor that was found non-blocking (standard output shared with others)
// takes more bytes; an interrupt ends the wait.
void waitUntilWritable(int fd) {
  pollfd entry{fd, POLLOUT, 0};
  while (::poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) {
      return;  // the write that follows says what is wrong
    }
    throwIfInterrupted();
  }
}

}  // namespace

bool OutputFile::isStandardOutput(const std::string& name) {
  return name == standardOutput || ownDescriptorOf(name) == STDOUT_FILENO;
}

std::string OutputFile::shownName(const std::string& name) {
  return name == standardOutput ? "standard output" : name;
}

void OutputFile::check(const std::string& name) {
  const std::string shown = shownName(name);
  const std::optional<int> own =
      name == standardOutput ? std::optional<int>(STDOUT_FILENO) : ownDescriptorOf(name);
  if (own) {
    const int flags = ::fcntl(*own, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      throw FileError::fromErrno("Cannot create", shown, EBADF);
    }
    return;
  }
  struct stat target {};
  if (::stat(name.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
    if (S_ISDIR(target.st_mode)) {
      throw FileError::fromErrno("Cannot create", shown, EISDIR);
    }
    // A FIFO is not opened: a reader already there would see the end of its input at the
    // close. Whether it may be written is all that can be known before the reader comes.
    if (S_ISFIFO(target.st_mode)) {
      if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) {
        throw FileError::fromErrno("Cannot create", shown, errno);
      }
      return;
    }
    const OwnedDescriptor device(
        ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (device.get() < 0) {
      throw FileError::fromErrno("Cannot create", shown, errno);
    }
    return;
  }
  // Made or replaced: the folder must take a new name, and be opened for its sync.
  const std::string folder = directoryOf(name);
  const OwnedDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) {
    throw FileError::fromErrno("Cannot create", shown, errno);
  }
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    throw FileError::fromErrno("Cannot create", shown, errno);
  }
  if (const int error = replaceError(name, directory.get()); error != 0) {
    throw FileError::fromErrno("Cannot create", shown, error);
  }
}

std::unique_ptr<OutputFile> OutputFile::inPlace(std::string shown, int fd) {
  std::unique_ptr<OutputFile> file(new OutputFile(std::move(shown), -1));
  file->m_fd = fd;
  file->m_inPlace = true;
  file->m_writebackHints = false;  // for the page cache of a file being made, not a device's
  return file;
}

void OutputFile::keepAttributesOf(const struct stat& replaced) const {
  // The owner only where the process may give it (root), else the group alone where the user
  // belongs to it; what cannot be kept stays the user's own, as in any new file.
  if (replaced.st_uid != ::geteuid() || replaced.st_gid != ::getegid()) {
    if (::fchown(m_fd, replaced.st_uid, replaced.st_gid) != 0 &&
        ::fchown(m_fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
      // Neither could be given: the file is the user's, as a new one would be.
    }
  }
  // After the owner, which may clear bits. A file system without modes keeps its own.
  if (::fchmod(m_fd, replaced.st_mode & 0777) != 0) {
    // Where modes cannot be set the file has the mode of a new file, as before.
  }
}

OutputFile::OutputFile(std::string name, int directoryFd)
    : m_name(std::move(name)), m_directoryFd(directoryFd) {}

std::unique_ptr<OutputFile> OutputFile::create(const std::string& name, TemporaryKind kind) {
  const std::optional<int> own =
      name == standardOutput ? std::optional<int>(STDOUT_FILENO) : ownDescriptorOf(name);
  if (own) {
    // A descriptor of its own, sharing the redirection's offset: closing it at the end leaves
    // the one it stands for open.
    const int fd = ::fcntl(*own, F_DUPFD_CLOEXEC, 0);
    const int flags = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      const int error = fd < 0 ? errno : EBADF;
      if (fd >= 0) {
        ::close(fd);
      }
      throw FileError::fromErrno("Cannot create", shownName(name), error);
    }
    return inPlace(shownName(name), fd);
  }
  // What the name shows, links followed: a regular file is replaced (a link to one included,
  // which the rename replaces, never writing through it); anything else is written into.
  std::optional<struct stat> replaced;
  struct stat target {};
  if (::stat(name.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode)) {
      throw FileError::fromErrno("Cannot create", name, EISDIR);
    }
    if (S_ISREG(target.st_mode)) {
      replaced = target;
    } else {
      OwnedDescriptor held(openForWritingInto(name));
      if (held.get() < 0) {
        throw FileError::fromErrno("Cannot create", name, errno);
      }
      if (::fstat(held.get(), &target) != 0) {
        throw FileError::fromErrno("Cannot create", name, errno);
      }
      if (!S_ISREG(target.st_mode)) {
        return inPlace(name, held.release());
      }
      replaced = target;  // a regular file came in its place meanwhile
    }
  }
  // The directory is opened now, as its sync after the rename will need it: a folder that
  // cannot be read is refused before anything is written, not after the file is replaced.
  OwnedDescriptor directory(::open(directoryOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
        if (replaced) {
          file->keepAttributesOf(*replaced);
        }
        return file;
      }
      ::close(std::exchange(file->m_fd, -1));
    }
    // Any failure falls through to a named temporary: file systems without unnamed files say
    // so in several ways, and where creation cannot work at all, the error of an ordinary
    // create is the one that explains it (a removed directory refuses unnamed files with
    // EPERM, named ones with ENOENT).
  }
  // Created with the mode of any new file (0666 less the umask), like the unnamed one, until
  // it takes the replaced file's.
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
      if (replaced) {
        file->keepAttributesOf(*replaced);
      }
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
  if (m_inPlace) {
    return;  // a device's or a pipe's room is not a file system's
  }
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
    // A pipe's write that an interrupt breaks off after some bytes returns their count, not
    // EINTR: the interrupt is looked for before every write.
    if (m_inPlace) {
      throwIfInterrupted();
    }
    const ssize_t written = ::write(m_fd, data, remaining);
    if (written < 0) {
      if (errno == EINTR) {
        throwIfInterrupted();  // a pipe's slow reader must not hold an interrupted run
        continue;
      }
      if (errno == EAGAIN && m_inPlace) {
        waitUntilWritable(m_fd);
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

void OutputFile::rewrite(std::uint64_t offset, std::span<const char> bytes) {
  assert(m_fd >= 0 && !m_committed && !m_inPlace);
  assert(offset + bytes.size() <= static_cast<std::uint64_t>(m_written));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written =
        ::pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw FileError::fromErrno("Cannot write", m_name, errno);
    }
    if (written == 0) {
      throw FileError::fromErrno("Cannot write", m_name, ENOSPC);
    }
    done += static_cast<std::size_t>(written);
  }
}

void OutputFile::pushWriteback() {
  constexpr off_t startStep = WritebackPacer::startStep;
  constexpr off_t waitDistance = WritebackPacer::waitDistance;
  if (!m_writebackHints) {
    return;
  }
  // The calls go to a thread of their own once the file is large enough to need them; where
  // none can start, they are made here.
  if (!m_pacer && !m_pacerUnavailable && m_written >= startStep) {
    m_pacer = WritebackPacer::start(m_fd);
    m_pacerUnavailable = !m_pacer;
  }
  if (m_pacer) {
    if (const int error = m_pacer->advance(m_written); error != 0) {
      throw FileError::fromErrno("Cannot write", m_name, error);
    }
    return;
  }
  if (m_written - m_writebackStarted >= startStep) {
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
  if (m_inPlace) {
    commitInPlace();
    return;
  }
  if (m_pacer) {
    // What the writeback reported before the sync, which would not report it again.
    const int error = m_pacer->finish();
    m_pacer.reset();
    if (error != 0) {
      discard();
      throw FileError::fromErrno("Cannot write", m_name, error);
    }
  }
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

void OutputFile::commitInPlace() {
  // A pipe or a terminal cannot be synced (EINVAL), nor some devices (EROFS): nothing is lost
  // by that. Any other error is the device's report of lost bytes.
  if (retryingInterrupted([&] { return ::fdatasync(m_fd); }) != 0 && errno != EINVAL &&
      errno != EROFS) {
    failSave(errno);
  }
  if (::close(std::exchange(m_fd, -1)) != 0 && errno != EINTR) {
    failSave(errno);
  }
  m_committed = true;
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
  m_pacer.reset();  // its calls name the descriptor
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
