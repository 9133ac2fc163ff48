#include "system/atomic_file.h"

#include <fcntl.h>
#include <linux/magic.h>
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

#include "system/direct_writes.h"
#include "system/file_error.h"
#include "system/interrupts.h"
#include "system/output_target.h"
#include "system/writeback_pacer.h"

namespace orbiform {
namespace {

// "dir/.NAME." for "dir/NAME": hidden, and plainly the temporary of NAME.
std::string temporaryPrefix(const std::string& name) {
  const auto slash = name.rfind('/');
  const auto baseStart = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, baseStart) + "." + name.substr(baseStart) + ".";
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

#ifndef ORBIFORM_DIRECT_WRITES
#define ORBIFORM_DIRECT_WRITES 0
#endif
constexpr bool directWrites = ORBIFORM_DIRECT_WRITES != 0;

}  // namespace

AtomicFile::AtomicFile(std::string name, Descriptor folder, Existing existing, Named named)
    : m_name(std::move(name)),
      m_existing(existing),
      m_named(std::move(named)),
      m_folder(std::move(folder)) {}

std::unique_ptr<AtomicFile> AtomicFile::create(const std::string& name,
                                               const std::optional<struct stat>& lends,
                                               TemporaryKind kind, Existing existing, Named named) {
  // The folder is opened now, as its sync after the rename will need it: a folder that cannot
  // be read is refused before anything is written, not after the file is replaced.
  const std::string folder = folderOf(name);
  Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.isOpen()) {
    throw FileError::fromErrno("Cannot create", name, errno);
  }
  std::unique_ptr<AtomicFile> file(
      new AtomicFile(name, std::move(folderFd), existing, std::move(named)));
  if (kind == TemporaryKind::unnamedWhereSupported) {
    file->m_file.reset(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (file->m_file.isOpen()) {
      // Commit names the file through /proc; without it, use a named temporary instead.
      struct stat procEntry;
      if (::lstat(("/proc/self/fd/" + std::to_string(file->m_file.get())).c_str(), &procEntry) ==
          0) {
        if (lends) {
          file->keepAttributesOf(*lends);
        }
        return file;
      }
      file->m_file.reset();
    }
    // Any failure falls through to a named temporary: file systems without unnamed files say
    // so in several ways, and where creation cannot work at all, the error of an ordinary
    // create is the one that explains it (a removed folder refuses unnamed files with EPERM,
    // named ones with ENOENT).
  }
  // Created with the mode of any new file (0666 less the umask), like the unnamed one, until
  // it takes the replaced file's.
  const std::string prefix = temporaryPrefix(name);
  std::random_device device;
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    std::string candidate = prefix + randomSuffix(device);
    file->m_file.reset(
        ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file->m_file.isOpen()) {
      file->m_tempName = std::move(candidate);
      if (lends) {
        file->keepAttributesOf(*lends);
      }
      return file;
    }
    error = errno;
  }
  throw FileError::fromErrno("Cannot create", name, error);
}

void AtomicFile::keepAttributesOf(const struct stat& replaced) const {
  // The owner only where the process may give it (root), else the group alone where the user
  // belongs to it; what cannot be kept stays the user's own, as in any new file.
  if (replaced.st_uid != ::geteuid() || replaced.st_gid != ::getegid()) {
    if (::fchown(m_file.get(), replaced.st_uid, replaced.st_gid) != 0 &&
        ::fchown(m_file.get(), static_cast<uid_t>(-1), replaced.st_gid) != 0) {
      // Neither could be given: the file is the user's, as a new one would be.
    }
  }
  // After the owner, which may clear bits. A file system without modes keeps its own.
  if (::fchmod(m_file.get(), replaced.st_mode & 0777) != 0) {
    // Where modes cannot be set the file has the mode of a new file, as before.
  }
}

AtomicFile::~AtomicFile() {
  discard();
}

void AtomicFile::expectAtLeast(std::uint64_t bytes) {
  assert(m_file.isOpen() && !m_committed);
  struct statfs fileSystem {};
  struct statvfs space {};
  if (::fstatfs(m_file.get(), &fileSystem) != 0 || !sizeBoundsRoom(fileSystem.f_type) ||
      ::fstatvfs(m_file.get(), &space) != 0) {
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

void AtomicFile::write(std::span<const char> bytes) {
  assert(m_file.isOpen() && !m_committed);
  if (!m_direct && directWrites && m_written == 0) {
    m_direct = DirectWrites::start(m_file.get());
  }
  if (m_direct) {
    if (const int error = m_direct->write(bytes); error != 0) {
      throw FileError::fromErrno("Cannot write", m_name, error);
    }
    m_written += static_cast<off_t>(bytes.size());
    return;
  }
  if (const int error = writeAll(m_file.get(), bytes); error != 0) {
    throw FileError::fromErrno("Cannot write", m_name, error);
  }
  m_written += static_cast<off_t>(bytes.size());
  // The writeback calls go to a thread of their own once the file is large enough to need
  // them.
  if (!m_pacer && m_written >= WritebackPacer::startStep) {
    m_pacer = WritebackPacer::start(m_file.get());
  }
  if (m_pacer) {
    if (const int error = m_pacer->advance(m_written); error != 0) {
      throw FileError::fromErrno("Cannot write", m_name, error);
    }
  }
}

void AtomicFile::endDirectWrites() {
  if (!m_direct) {
    return;
  }
  const int error = m_direct->finish();
  m_direct.reset();
  if (error != 0) {
    discard();
    throw FileError::fromErrno("Cannot write", m_name, error);
  }
}

void AtomicFile::rewrite(std::uint64_t offset, std::span<const char> bytes) {
  assert(m_file.isOpen() && !m_committed);
  // Bytes still gathered for a block would be written over the rewrite.
  endDirectWrites();
  assert(offset + bytes.size() <= static_cast<std::uint64_t>(m_written));
  if (const int error = writeAllAt(m_file.get(), bytes, offset); error != 0) {
    throw FileError::fromErrno("Cannot write", m_name, error);
  }
}

Descriptor AtomicFile::reader() const {
  // Written past the page cache, the last bytes wait in a block, and a descriptor that shares
  // the file's flags reads only in whole aligned blocks: none.
  if (directWrites) {
    return {};
  }
  // Opened read-write for this: the file's own bytes are cheaper to read back than to make
  // again. A descriptor that cannot be had only costs that.
  return Descriptor(::fcntl(m_file.get(), F_DUPFD_CLOEXEC, 0));
}

void AtomicFile::commit() {
  assert(m_file.isOpen() && !m_committed);
  endDirectWrites();
  if (m_pacer) {
    // What the writeback reported before the sync, which would not report it again.
    const int error = m_pacer->finish();
    m_pacer.reset();
    if (error != 0) {
      discard();
      throw FileError::fromErrno("Cannot write", m_name, error);
    }
  }
  if (retryInterrupted([&] { return ::fdatasync(m_file.get()); }) != 0) {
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
    // Closed before the rename: a late write error must stop the file from replacing the old
    // one.
    if (const int error = m_file.close(); error != 0) {
      failSave(error);
    }
    if (!takeName()) {
      failSave(errno);
    }
    m_tempName.clear();  // the name now belongs to the saved file
    m_committed = true;
  }
  // Make the rename itself durable. EINVAL: folders cannot be synced there.
  const int synced = retryInterrupted([&] { return ::fsync(m_folder.get()); });
  const int error = synced != 0 && errno != EINVAL ? errno : 0;
  m_folder.reset();
  if (error != 0) {
    throw FileError(m_name +
                    " is in place but may not survive a power cut: " + FileError::reasonOf(error));
  }
}

bool AtomicFile::takeName() {
  switch (m_existing) {
    case Existing::replace:
      return ::rename(m_tempName.c_str(), m_name.c_str()) == 0;
    case Existing::keep:
      return takeFreeName(m_name);
    case Existing::numbered:
      break;
  }
  // The first number free now: a name another program took meanwhile is passed over.
  for (unsigned number = 1; number <= lastNumber; ++number) {
    std::string candidate = numberedName(m_name, number);
    if (takeFreeName(candidate)) {
      m_name = std::move(candidate);
      if (m_named) {
        m_named(m_name);
      }
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

bool AtomicFile::takeFreeName(const std::string& name) const {
  // Whatever holds the name is kept: a rename that never replaces, or where the file system
  // has none, a link, which never does either, and the temporary name gone.
  if (::renameat2(AT_FDCWD, m_tempName.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return false;
  }
  if (::link(m_tempName.c_str(), name.c_str()) != 0) {
    return false;
  }
  ::unlink(m_tempName.c_str());
  return true;
}

void AtomicFile::linkUnnamed() {
  const std::string procPath = "/proc/self/fd/" + std::to_string(m_file.get());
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

void AtomicFile::discard() noexcept {
  m_direct.reset();  // its writes name the descriptor
  m_pacer.reset();   // its calls name the descriptor
  m_file.reset();
  if (!m_tempName.empty()) {
    ::unlink(m_tempName.c_str());
    m_tempName.clear();
  }
}

void AtomicFile::failSave(int error) {
  discard();
  throw FileError::fromErrno("Cannot save", m_name, error);
}

}  // namespace orbiform
