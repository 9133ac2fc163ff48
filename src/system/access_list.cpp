/*
 * Finds out whether a file can be written by others than its owner when it may carry an access
 * ACL. readAccessList fetches the raw attribute and has parseAccessList turn it into entries,
 * which othersMayWrite then weighs together with the file's status. Absent entries mean either no
 * ACL or a failed read, so the error has to be looked at before the mode bits are relied on.
 */
#include "system/access_list.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string>

namespace orbiform {
namespace {

constexpr std::uint32_t listVersion = 2;
constexpr std::size_t headerSize = 4;
// Two bytes of tag, two of permissions and four of id.
constexpr std::size_t entrySize = 8;
// The largest value an extended attribute may have.
constexpr std::size_t largestList = 65536;
constexpr const char* attributeName = "system.posix_acl_access";

std::uint32_t littleEndian(std::span<const unsigned char> bytes) {
  std::uint32_t value = 0;
  // Starts at the last byte, the most significant: 02 00 00 00 gives 2 whatever the host's byte
  // order.
  for (std::size_t i = bytes.size(); i-- > 0;) {
    value = (value << 8) | bytes[i];
  }
  return value;
}

bool knownTag(std::uint16_t tag) {
  switch (tag) {
    case AccessEntry::owner:
    case AccessEntry::namedUser:
    case AccessEntry::owningGroup:
    case AccessEntry::namedGroup:
    case AccessEntry::mask:
    case AccessEntry::others:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<std::vector<AccessEntry>> parseAccessList(std::span<const unsigned char> bytes) {
  // The length is tested first, since the subtraction would wrap below 4 bytes. 28 bytes hold
  // three entries, 30 are refused, and a bare header gives an empty list.
  if (bytes.size() < headerSize || (bytes.size() - headerSize) % entrySize != 0 ||
      littleEndian(bytes.first(headerSize)) != listVersion) {
    return std::nullopt;
  }
  std::vector<AccessEntry> entries;
  entries.reserve((bytes.size() - headerSize) / entrySize);
  for (std::size_t at = headerSize; at < bytes.size(); at += entrySize) {
    const auto entry = bytes.subspan(at, entrySize);
    AccessEntry parsed;
    parsed.tag = static_cast<std::uint16_t>(littleEndian(entry.first(2)));
    parsed.permissions = static_cast<std::uint16_t>(littleEndian(entry.subspan(2, 2)));
    parsed.id = littleEndian(entry.subspan(4, 4));
    if (!knownTag(parsed.tag)) {
      return std::nullopt;
    }
    entries.push_back(parsed);
  }
  return entries;
}

bool othersMayWrite(const struct stat& status, const std::vector<AccessEntry>* entries) {
  if (entries == nullptr || entries->empty()) {
    return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  }
  bool maskLetsWrite = true;  // a list without named entries has no mask
  bool groupClassWrites = false;
  bool othersWrite = false;
  for (const AccessEntry& entry : *entries) {
    const bool writes = (entry.permissions & AccessEntry::write) != 0;
    switch (entry.tag) {
      case AccessEntry::mask:
        // Only noted here and applied after the loop, so the order of the entries does not matter.
        maskLetsWrite = writes;
        break;
      case AccessEntry::namedUser:
        groupClassWrites = groupClassWrites || (writes && entry.id != status.st_uid);
        break;
      case AccessEntry::owningGroup:
      case AccessEntry::namedGroup:
        groupClassWrites = groupClassWrites || writes;
        break;
      case AccessEntry::others:
        othersWrite = writes;
        break;
      // The owner's own entry ends up here and changes nothing.
      default:
        break;
    }
  }
  // The mask does not limit others. A named user with write permission under a read-only mask does
  // not count, but others with write permission do.
  return othersWrite || (groupClassWrites && maskLetsWrite);
}

AccessListRead readAccessList(int fd) {
  // Room for the largest value, so one call is enough and the size need not be asked first.
  std::vector<unsigned char> bytes(largestList);
  ssize_t size = ::fgetxattr(fd, attributeName, bytes.data(), bytes.size());
  if (size < 0 && errno == EBADF) {
    // An O_PATH descriptor takes no attribute calls; its entry in /proc does.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    size = ::getxattr(path.c_str(), attributeName, bytes.data(), bytes.size());
  }
  if (size < 0) {
    // errno comes from whichever call ran last. Having no ACL is an ordinary answer, not an error.
    if (errno == ENODATA || errno == EOPNOTSUPP) {
      return {};
    }
    return {std::nullopt, errno};
  }
  // Only the bytes received are parsed; an empty value lacks the header and ends as EINVAL.
  auto entries = parseAccessList(std::span(bytes).first(static_cast<std::size_t>(size)));
  if (!entries) {
    return {std::nullopt, EINVAL};
  }
  return {std::move(entries), 0};
}

}  // namespace orbiform
