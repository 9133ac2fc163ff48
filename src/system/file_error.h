#pragma once

#include <stdexcept>
#include <string>

namespace orbiform {

// A file that a user can meet failing: the message names the file and the system's reason,
// as in "Cannot create DAZAZOVO.WLD: Permission denied".
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;

  // "<action> <file>: <strerror(error)>"
  static FileError fromErrno(std::string_view action, std::string_view file, int error);
  // The system's reason for an errno value, as the messages give it: "Input/output error".
  static std::string reasonOf(int error);
};

}  // namespace orbiform
