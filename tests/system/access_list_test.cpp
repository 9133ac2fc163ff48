// Reading an access ACL's bytes, which decide whether anyone else may write a module's way:
// only a whole list of known entries is read, and a writer hidden behind the mask is none.
#include "system/access_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbiform {
namespace {

using Bytes = std::vector<unsigned char>;

// The four bytes ahead of the entries: the version in the first and zeros after it, so the default
// reads as a little-endian 2.
Bytes header(unsigned char version = 2) {
  return {version, 0, 0, 0};
}

// One entry: tag, permissions and id, little-endian.
Bytes entry(std::uint16_t tag, std::uint16_t permissions, std::uint32_t id = 0xFFFFFFFF) {
  // Each cast keeps the low eight bits after the shift, so the bytes come out alike whatever the
  // host's byte order: id 65534 (0xFFFE) becomes FE FF 00 00.
  return {static_cast<unsigned char>(tag),         static_cast<unsigned char>(tag >> 8),
          static_cast<unsigned char>(permissions), static_cast<unsigned char>(permissions >> 8),
          static_cast<unsigned char>(id),          static_cast<unsigned char>(id >> 8),
          static_cast<unsigned char>(id >> 16),    static_cast<unsigned char>(id >> 24)};
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

TEST(AccessList, ReadsAWholeListOfKnownEntries) {
  // A four-byte header and three eight-byte entries, 28 bytes in all. The middle entry is checked
  // field by field, since reading it right means stepping over the header and the first entry by
  // their exact sizes.
  const auto entries = parseAccessList(
      joined({header(), entry(AccessEntry::owner, 6), entry(AccessEntry::namedUser, 6, 65534),
              entry(AccessEntry::mask, 4)}));
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 3u);
  EXPECT_EQ((*entries)[1].tag, AccessEntry::namedUser);
  EXPECT_EQ((*entries)[1].permissions, 6);
  EXPECT_EQ((*entries)[1].id, 65534u);
}

TEST(AccessList, RefusesWhatIsNotAWholeList) {
  // The last three rows start with a valid header, so the refusal has to come from what follows:
  // four bytes of an eight-byte entry, one byte too many, or a tag outside the known set.
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"a short header", {2, 0}},
      {"another version", joined({header(1), entry(AccessEntry::owner, 6)})},
      {"half an entry", joined({header(), Bytes{1, 0, 6, 0}})},
      {"an entry and a byte", joined({header(), entry(AccessEntry::owner, 6), Bytes{0}})},
      {"an unknown tag", joined({header(), entry(0x40, 6)})},
  };
  for (const auto& bad : cases) {
    EXPECT_FALSE(parseAccessList(bad.bytes)) << bad.name;
  }
}

TEST(AccessList, OthersMayWriteOnlyWhereAnEntryLetsThemThroughTheMask) {
  // User 1000 owns the file and mode 0644 gives write to the owner alone, so a true result in the
  // table has to come from the list's entries.
  struct stat status {};
  status.st_uid = 1000;
  status.st_mode = S_IFREG | 0644;
  // Write is bit 2, and the mask limits named users and groups: permissions 6 under mask 4 leave
  // 4, which cannot write. The row for others needs no mask, and a named entry for user 1000 is
  // the owner again, not someone else.
  const struct {
    const char* name;
    std::vector<AccessEntry> entries;
    bool othersWrite;
  } cases[] = {
      {"a named user", {{AccessEntry::namedUser, 6, 65534}, {AccessEntry::mask, 6, 0}}, true},
      {"a named group", {{AccessEntry::namedGroup, 2, 100}, {AccessEntry::mask, 7, 0}}, true},
      {"the owning group", {{AccessEntry::owningGroup, 6, 0}, {AccessEntry::mask, 6, 0}}, true},
      {"others", {{AccessEntry::others, 2, 0}}, true},
      {"a writer the mask stops",
       {{AccessEntry::namedUser, 6, 65534}, {AccessEntry::mask, 4, 0}},
       false},
      {"the owner named", {{AccessEntry::namedUser, 6, 1000}, {AccessEntry::mask, 6, 0}}, false},
      {"readers only", {{AccessEntry::namedGroup, 4, 100}, {AccessEntry::mask, 4, 0}}, false},
  };
  for (const auto& list : cases) {
    EXPECT_EQ(othersMayWrite(status, &list.entries), list.othersWrite) << list.name;
  }
  // Without a list, the mode bits: the group counts as others.
  status.st_mode = S_IFREG | 0664;
  EXPECT_TRUE(othersMayWrite(status, nullptr));
  // Dropping the group's write bit leaves only the owner's, which does not count.
  status.st_mode = S_IFREG | 0644;
  EXPECT_FALSE(othersMayWrite(status, nullptr));
}

}  // namespace
}  // namespace orbiform
