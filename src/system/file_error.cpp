#include "system/file_error.h"

#include <cstring>
#include <string>
#include <string_view>

namespace orbiform {

FileError FileError::fromErrno(std::string_view action, std::string_view file, int error) {
  std::string message{action};
  message += ' ';
  message += file;
  message += ": ";
  message += reasonOf(error);
  return FileError{message};
}

std::string FileError::reasonOf(int error) {
  // One thread only, so strerror's shared buffer is safe here.
  return std::strerror(error);
}

}  // namespace orbiform
