// A file is trusted by its owner and mode only where the kernel keeps them: on a file system
// whose server reports them, it is refused with the file system named.
#include "system/trusted_file.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/scratch_folder.h"

namespace orbiform {
namespace {

namespace fs = std::filesystem;

// One row of the table: the lookup handed to TrustedFile::open answers with `magic`, so no such
// file system has to be mounted.
struct Case {
  // Also the source of the test's name, so two rows must still differ once their punctuation has
  // become underscores.
  const char* name;
  long magic;
  const char* shown;  // the file system named in the refusal; empty: trusted
};

// The sign-extended row covers a magic with its top bit set: 0xFF534D42 passed through a 32-bit
// signed integer becomes -11317950, yet must still be told as cifs.
const Case cases[] = {
    {"ext4", EXT4_SUPER_MAGIC, ""},
    {"xfs", XFS_SUPER_MAGIC, ""},
    {"btrfs", BTRFS_SUPER_MAGIC, ""},
    {"tmpfs", TMPFS_MAGIC, ""},
    {"overlayfs", OVERLAYFS_SUPER_MAGIC, ""},
    {"fuse", FUSE_SUPER_MAGIC, "fuse"},
    {"nfs", NFS_SUPER_MAGIC, "nfs"},
    {"smb", SMB_SUPER_MAGIC, "smb"},
    {"cifs", CIFS_SUPER_MAGIC, "cifs"},
    {"smb2", SMB2_SUPER_MAGIC, "smb2"},
    // As a 32-bit long holds the larger magics.
    {"cifs, sign-extended", static_cast<long>(static_cast<std::int32_t>(CIFS_SUPER_MAGIC)), "cifs"},
    {"9p", V9FS_MAGIC, "9p"},
    {"ceph", CEPH_SUPER_MAGIC, "ceph"},
};

class TrustedFileSystems : public ::testing::TestWithParam<Case> {};

TEST_P(TrustedFileSystems, OnlyWhereTheKernelKeepsOwnersAndModes) {
  const Case& c = GetParam();
  testing::ScratchFolder folder;
  // The expected refusals are built from this same string, so they must match the path given to
  // open character for character.
  const std::string file = fs::canonical(folder.path()).string() + "/module.so";
  testing::writeFile(file, "module");
  // Set outright because the umask shapes a new file's mode; with owner and mode equal in each
  // row, only the magic decides the outcome.
  fs::permissions(file, fs::perms(0644));
  const TrustedFile trusted = TrustedFile::open(file, ::geteuid(), [&](int) { return c.magic; });
  if (*c.shown == '\0') {
    EXPECT_GE(trusted.fd(), 0);
    EXPECT_EQ(trusted.refusal(), "");
  } else {
    EXPECT_LT(trusted.fd(), 0);
    EXPECT_EQ(trusted.refusal(), file + " is on a " + c.shown +
                                     " file system, whose owners and modes its server reports");
  }
}

INSTANTIATE_TEST_SUITE_P(EachKind, TrustedFileSystems, ::testing::ValuesIn(cases),
                         [](const auto& instance) {
                           // gtest takes only letters, digits and underscores here: "cifs,
                           // sign-extended" becomes "cifs__sign_extended".
                           std::string name = instance.param.name;
                           for (char& ch : name) {
                             // The cast matters because isalnum is undefined for a negative char.
                             if (!std::isalnum(static_cast<unsigned char>(ch))) {
                               ch = '_';
                             }
                           }
                           return name;
                         });

TEST(TrustedFile, AFileSystemThatCannotBeToldIsNotTrusted) {
  testing::ScratchFolder folder;
  const std::string file = fs::canonical(folder.path()).string() + "/module.so";
  testing::writeFile(file, "module");
  fs::permissions(file, fs::perms(0644));
  const TrustedFile trusted = TrustedFile::open(file, ::geteuid(), [](int) {
    // The lookup fails as a system call does, -1 with errno set; the refusal's closing words are
    // the text for EIO.
    errno = EIO;
    return -1L;
  });
  EXPECT_LT(trusted.fd(), 0);
  EXPECT_EQ(trusted.refusal(), "cannot tell the file system of " + file + ": Input/output error");
}

}  // namespace
}  // namespace orbiform
