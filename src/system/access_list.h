#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orbiform {

// One entry of a POSIX access ACL, as the kernel keeps it in the `system.posix_acl_access`
// attribute: whom it names (tag and id) and what it lets them do.
struct AccessEntry {
  enum Tag : std::uint16_t {
    owner = 0x01,
    namedUser = 0x02,
    owningGroup = 0x04,
    namedGroup = 0x08,
    mask = 0x10,
    others = 0x20,
  };
  static constexpr std::uint16_t write = 0x02;

  std::uint16_t tag = 0;
  std::uint16_t permissions = 0;
  std::uint32_t id = 0;
};

// The entries of the attribute's bytes (version 2, little-endian), or none when they are not
// a whole list of known entries: a size that is not the header and whole entries, another
// version, an unknown tag.
std::optional<std::vector<AccessEntry>> parseAccessList(std::span<const unsigned char> bytes);

// Whether anyone but the owner of what `status` describes may write it: its group or others by
// the mode bits or, where it has an access ACL (`entries`), a named user other than the owner,
// a group or others, the group class only through the mask. A group counts as others: who
// belongs to it cannot be known for sure where accounts come from a directory service.
bool othersMayWrite(const struct stat& status, const std::vector<AccessEntry>* entries);

// The access ACL of what `fd` holds (an O_PATH descriptor too): none where it has only its
// mode bits, or its file system keeps no ACLs. An errno value where it cannot be read or is
// not well formed (EINVAL).
struct AccessListRead {
  std::optional<std::vector<AccessEntry>> entries;
  int error = 0;
};
AccessListRead readAccessList(int fd);

}  // namespace orbiform
