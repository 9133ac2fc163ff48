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
  // The writer's thread forms these too: strerror's shared buffer would not be safe.
  char reason[256];
  return ::strerror_r(error, reason, sizeof reason);
}

}  // namespace orbiform
