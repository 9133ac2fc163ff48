#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "system/descriptor.h"

namespace orbiform {

// A file whose code the program may run, opened for reading only once the way to it has been
// found safe: the file and every folder from the root down to it belong to root or to the
// user, and no one else may write to them: not its group, not others, and not anyone an access
// ACL names. A folder that others may write to counts as safe when it is sticky (as /tmp is):
// no one else may then rename or remove what its owner put there, and that is checked in turn.
//
// The way is walked one folder at a time from descriptors, never by name again, so what is
// checked is what is opened; links are resolved first and the place they lead to is checked.
//
// Owners and modes mean that only where the kernel keeps them. A file on a file system whose
// server reports them (FUSE, virtiofs, NFS, SMB, 9p, Ceph) may show another user's file as
// root's, so such a file is never trusted.
class TrustedFile {
 public:
  // The magic number of the file system that holds fd (statfs's f_type), or -1 and errno.
  using FileSystemTypeOf = std::function<long(int fd)>;
  static long fileSystemTypeOf(int fd);

  // Never throws: a file that is missing or not safe gives a refusal. `typeOf` tells the file
  // system (a test's stands in for one it cannot mount).
  static TrustedFile open(const std::string& path, uid_t user,
                          const FileSystemTypeOf& typeOf = &fileSystemTypeOf);

  // The file opened for reading, or -1 when refused.
  int fd() const { return m_file.get(); }
  // Why the file may not be trusted, as "/tmp/x is writable by others"; empty when it may.
  const std::string& refusal() const { return m_refusal; }

 private:
  TrustedFile(Descriptor file, std::string refusal)
      : m_file(std::move(file)), m_refusal(std::move(refusal)) {}

  Descriptor m_file;
  std::string m_refusal;
};

}  // namespace orbiform
