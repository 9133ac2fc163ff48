#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "system/descriptor.h"

namespace orbiform {

// What an output's name holds, found once from descriptors opened on the name (never opened
// for writing, so nothing waits and no reader sees an end), and so how it is written:
//   newFile, regularFile  made whole beside the name and renamed over it;
//   device, fifo          written into in order, never replaced (a socket can only fail);
//   ownDescriptor         "-", /dev/stdout, /dev/fd/N or a link to one: that descriptor.
// In a folder that others may write, a link that belongs to another user is not followed: it
// is replaced like a file. There, too, a file that is another user's (or is reached through
// such a link) lends the new one nothing, and another user's FIFO, socket or device is
// refused: what went into it would be theirs.
struct OutputTarget {
  enum class Kind { newFile, regularFile, device, fifo, ownDescriptor };

  // Throws FileError ("Cannot create NAME: reason") for what no write could take or must not
  // get: a missing folder, a directory, a file of another user that a sticky folder keeps for
  // them, another user's node in a folder that others may write.
  static OutputTarget of(const std::string& name);
  // The program's own descriptor that a name stands for, itself or through links.
  static std::optional<int> ownDescriptorOf(const std::string& name);

  Kind kind = Kind::newFile;
  std::string shown;  // how messages name it
  // device, fifo: what holds the name (O_PATH); ownDescriptor: not open.
  Descriptor held;
  int ownFd = -1;  // ownDescriptor
  // regularFile: what the new file takes (permission bits, owner, group), or nothing.
  std::optional<struct stat> lends;
};

// The folder a name is made in: "." for a bare name.
std::string folderOf(const std::string& name);

}  // namespace orbiform
